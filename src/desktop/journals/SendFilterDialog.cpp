#include "desktop/journals/SendFilterDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>

namespace vexlor::desktop {

SendFilterDialog::SendFilterDialog(QWidget* parent, const SendLogFilter& filter,
                                   const SendFilterValues& values)
    : SendFilterDialogBase(parent, "formFilter") {
    using F = SendLogFilter;
    // Made in the order the tab key visits them.
    QLineEdit* number = Edit("edNumber", "Номер", &F::Number);
    QLineEdit* text = Edit("edTextSMS", "Текст СМС", &F::TextSMS);
    QListWidget* names = CheckList("clbNames", "Имя списка", values.Names, &F::Names);
    QListWidget* startTimes =
        CheckList("clbStartTimes", "Время старта рассылки", values.StartTimes, &F::StartTimes);
    QListWidget* imeis = CheckList("clbIMEIs", "IMEI", values.IMEIs, &F::IMEIs);
    QGroupBox* sendTime =
        TimeRange("gbSendTime", "Время отправки", {"SendFrom", "Время отправки с...", &F::SendFrom},
                  {"SendTo", "Время отправки по...", &F::SendTo});
    QGroupBox* deliveryTime = TimeRange("gbDeliveryTime", "Время доставки",
                                        {"DeliveryFrom", "Время доставки с...", &F::DeliveryFrom},
                                        {"DeliveryTo", "Время доставки по...", &F::DeliveryTo});
    QGroupBox* status = Checks("gbStatus", "Результат доставки",
                               {{"chkDelivered", "Доставлено", kStatusDelivered},
                                {"chkNotDelivered", "Не доставлено", kStatusFailed},
                                {"chkTempError", "Временная ошибка", kStatusTemporary},
                                {"chkNoReport", "Отчет не получен", kStatusNoReport}},
                               &F::StatusSet);
    QGroupBox* result = Checks("gbSendResult", "Результат отправки",
                               {{"chkSuccess", "Успех", kSendSuccess}, {"chkError", "Ошибка", kSendError}},
                               &F::SendResultSet);
    Load(filter);

    auto* grid = new QGridLayout;
    AddCaptioned(grid, number, 0, 0);
    AddCaptioned(grid, text, 0, 1, 2);
    AddCaptioned(grid, names, 2, 0);
    AddCaptioned(grid, startTimes, 2, 1);
    AddCaptioned(grid, imeis, 2, 2);
    grid->addWidget(sendTime, 4, 0);
    grid->addWidget(deliveryTime, 4, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(status);
    checks->addWidget(result);
    grid->addLayout(checks, 4, 2);
    LayOut(grid);
}

} // namespace vexlor::desktop
