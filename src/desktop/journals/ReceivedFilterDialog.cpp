/*
 * Builds the dialog in which the operator narrows the received journal. Each control is made
 * together with a pointer to the filter member it stands for, so the constructor copies no single
 * values itself. The choices of the two check lists come ready in `values`, and nothing here reads
 * the database.
 */
#include "desktop/journals/ReceivedFilterDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

namespace vexlor::desktop {

ReceivedFilterDialog::ReceivedFilterDialog(QWidget* parent, const ReceivedLogFilter& filter,
                                           const ReceivedFilterValues& values)
    : ReceivedFilterDialogBase(parent, "formFilterReadSMSReport") {
    using F = ReceivedLogFilter;
    // Made in the order the tab key visits them: the lists before the times they stand under.
    QLineEdit* number = Edit("edNumber", "Номер", &F::Number);
    QLineEdit* sca = Edit("edSCA", "Номер СЦ", &F::SCA);
    QLineEdit* text = Edit("edTextSMS", "Текст СМС", &F::TextSMS);
    QListWidget* startTimes =
        CheckList("clbStartTimes", "Время старта приема", values.StartTimes, &F::StartTimes);
    QListWidget* imeis = CheckList("clbIMEIs", "IMEI", values.IMEIs, &F::IMEIs);
    QGroupBox* receiveTime = TimeRange("gbReceiveTime", "Время получения",
                                       {"ReceivedFrom", "Время получения с...", &F::ReceivedFrom},
                                       {"ReceivedTo", "Время получения по...", &F::ReceivedTo});
    QGroupBox* receiveTimeSC =
        TimeRange("gbReceiveTimeSC", "Время получения СЦ", {"SCFrom", "Время получения СЦ с...", &F::SCFrom},
                  {"SCTo", "Время получения СЦ по...", &F::SCTo});
    // Comes once all the controls are made, since the filter's values need a control to go into.
    Load(filter);

    auto* grid = new QGridLayout;
    // Placement does not follow the order of making: the time ranges take row 4 and the lists row
    // 5, though the lists were made first.
    AddCaptioned(grid, number, 0, 0);
    AddCaptioned(grid, sca, 0, 1);
    AddCaptioned(grid, text, 2, 0, 2);
    grid->addWidget(receiveTime, 4, 0);
    grid->addWidget(receiveTimeSC, 4, 1);
    AddCaptioned(grid, startTimes, 5, 0);
    AddCaptioned(grid, imeis, 5, 1);
    LayOut(grid);
}

} // namespace vexlor::desktop
