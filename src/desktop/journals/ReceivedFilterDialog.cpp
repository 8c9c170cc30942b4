#include "desktop/journals/ReceivedFilterDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

namespace vexlor::desktop {

ReceivedFilterDialog::ReceivedFilterDialog(QWidget* parent, const ReceivedLogFilter& filter,
                                           const ReceivedFilterValues& values)
    : FilterDialog(parent, "formFilterReadSMSReport") {
    m_number = MakeEdit("edNumber", "Номер");
    m_sca = MakeEdit("edSCA", "Номер СЦ");
    m_text = MakeEdit("edTextSMS", "Текст СМС");
    m_startTimes = MakeCheckList("clbStartTimes", "Время старта приема");
    m_imeis = MakeCheckList("clbIMEIs", "IMEI");
    m_receivedFrom = MakeDateTime("ReceivedFrom", "Время получения с...");
    m_receivedTo = MakeDateTime("ReceivedTo", "Время получения по...");
    m_scFrom = MakeDateTime("SCFrom", "Время получения СЦ с...");
    m_scTo = MakeDateTime("SCTo", "Время получения СЦ по...");

    LoadText(m_number, filter.Number);
    LoadText(m_sca, filter.SCA);
    LoadText(m_text, filter.TextSMS);
    LoadCheckList(m_startTimes, values.StartTimes, filter.StartTimes);
    LoadCheckList(m_imeis, values.IMEIs, filter.IMEIs);
    LoadDateTime(m_receivedFrom, filter.ReceivedFrom);
    LoadDateTime(m_receivedTo, filter.ReceivedTo);
    LoadDateTime(m_scFrom, filter.SCFrom);
    LoadDateTime(m_scTo, filter.SCTo);

    // The fields were made in the order the tab key visits them; here they are placed.
    auto* grid = new QGridLayout;
    AddCaptioned(grid, m_number, 0, 0);
    AddCaptioned(grid, m_sca, 0, 1);
    AddCaptioned(grid, m_text, 2, 0, 2);
    grid->addWidget(MakeRangeGroup("gbReceiveTime", "Время получения", m_receivedFrom, m_receivedTo), 4, 0);
    grid->addWidget(MakeRangeGroup("gbReceiveTimeSC", "Время получения СЦ", m_scFrom, m_scTo), 4, 1);
    AddCaptioned(grid, m_startTimes, 5, 0);
    AddCaptioned(grid, m_imeis, 5, 1);
    LayOut(grid);
}

ReceivedLogFilter ReceivedFilterDialog::Taken() const {
    ReceivedLogFilter filter;
    filter.Number = TakeText(m_number);
    filter.SCA = TakeText(m_sca);
    filter.TextSMS = TakeText(m_text);
    filter.StartTimes = CheckedValues(m_startTimes);
    filter.IMEIs = CheckedValues(m_imeis);
    filter.ReceivedFrom = TakeDateTime(m_receivedFrom);
    filter.ReceivedTo = TakeDateTime(m_receivedTo);
    filter.SCFrom = TakeDateTime(m_scFrom);
    filter.SCTo = TakeDateTime(m_scTo);
    return filter;
}

} // namespace vexlor::desktop
