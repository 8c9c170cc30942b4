#include "desktop/journals/SendFilterDialog.h"

#include "desktop/app/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace vexlor::desktop {
namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, bool checked) {
    auto* check = Named(new QCheckBox(caption, parent), name, caption);
    check->setChecked(checked);
    return check;
}

} // namespace

SendFilterDialog::SendFilterDialog(QWidget* parent, const SendLogFilter& filter,
                                   const SendFilterValues& values)
    : FilterDialog(parent, "formFilter") {
    m_number = MakeEdit("edNumber", "Номер");
    m_text = MakeEdit("edTextSMS", "Текст СМС");
    m_names = MakeCheckList("clbNames", "Имя списка");
    m_startTimes = MakeCheckList("clbStartTimes", "Время старта рассылки");
    m_imeis = MakeCheckList("clbIMEIs", "IMEI");
    m_sendFrom = MakeDateTime("SendFrom", "Время отправки с...");
    m_sendTo = MakeDateTime("SendTo", "Время отправки по...");
    m_deliveryFrom = MakeDateTime("DeliveryFrom", "Время доставки с...");
    m_deliveryTo = MakeDateTime("DeliveryTo", "Время доставки по...");

    auto* status = Named(new QGroupBox("Результат доставки", this), "gbStatus", "Результат доставки");
    m_delivered = MakeCheck(status, "chkDelivered", "Доставлено", filter.StatusSet & kStatusDelivered);
    m_failed = MakeCheck(status, "chkNotDelivered", "Не доставлено", filter.StatusSet & kStatusFailed);
    m_temporary = MakeCheck(status, "chkTempError", "Временная ошибка", filter.StatusSet & kStatusTemporary);
    m_noReport = MakeCheck(status, "chkNoReport", "Отчет не получен", filter.StatusSet & kStatusNoReport);
    auto* statusLayout = new QVBoxLayout(status);
    for (QCheckBox* check : {m_delivered, m_failed, m_temporary, m_noReport})
        statusLayout->addWidget(check);

    auto* result = Named(new QGroupBox("Результат отправки", this), "gbSendResult", "Результат отправки");
    m_success = MakeCheck(result, "chkSuccess", "Успех", filter.SendResultSet & kSendSuccess);
    m_error = MakeCheck(result, "chkError", "Ошибка", filter.SendResultSet & kSendError);
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(m_success);
    resultLayout->addWidget(m_error);
    resultLayout->addStretch();

    LoadText(m_number, filter.Number);
    LoadText(m_text, filter.TextSMS);
    LoadCheckList(m_names, values.Names, filter.Names);
    LoadCheckList(m_startTimes, values.StartTimes, filter.StartTimes);
    LoadCheckList(m_imeis, values.IMEIs, filter.IMEIs);
    LoadDateTime(m_sendFrom, filter.SendFrom);
    LoadDateTime(m_sendTo, filter.SendTo);
    LoadDateTime(m_deliveryFrom, filter.DeliveryFrom);
    LoadDateTime(m_deliveryTo, filter.DeliveryTo);

    auto* grid = new QGridLayout;
    AddCaptioned(grid, m_number, 0, 0);
    AddCaptioned(grid, m_text, 0, 1, 2);
    AddCaptioned(grid, m_names, 2, 0);
    AddCaptioned(grid, m_startTimes, 2, 1);
    AddCaptioned(grid, m_imeis, 2, 2);
    grid->addWidget(MakeRangeGroup("gbSendTime", "Время отправки", m_sendFrom, m_sendTo), 4, 0);
    grid->addWidget(MakeRangeGroup("gbDeliveryTime", "Время доставки", m_deliveryFrom, m_deliveryTo), 4, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(status);
    checks->addWidget(result);
    grid->addLayout(checks, 4, 2);
    LayOut(grid);
}

SendLogFilter SendFilterDialog::Taken() const {
    SendLogFilter filter;
    filter.Number = TakeText(m_number);
    filter.TextSMS = TakeText(m_text);
    filter.Names = CheckedValues(m_names);
    filter.StartTimes = CheckedValues(m_startTimes);
    filter.IMEIs = CheckedValues(m_imeis);
    filter.SendFrom = TakeDateTime(m_sendFrom);
    filter.SendTo = TakeDateTime(m_sendTo);
    filter.DeliveryFrom = TakeDateTime(m_deliveryFrom);
    filter.DeliveryTo = TakeDateTime(m_deliveryTo);
    filter.StatusSet =
        (m_delivered->isChecked() ? kStatusDelivered : 0) | (m_failed->isChecked() ? kStatusFailed : 0) |
        (m_temporary->isChecked() ? kStatusTemporary : 0) | (m_noReport->isChecked() ? kStatusNoReport : 0);
    filter.SendResultSet =
        (m_success->isChecked() ? kSendSuccess : 0) | (m_error->isChecked() ? kSendError : 0);
    return filter;
}

} // namespace vexlor::desktop
