/*
 * Lays out the form that narrows the send journal. The constructor ties each control to a member
 * of SendLogFilter by a member pointer, so the form is described as data and no code here copies
 * single values. The choices of the check lists come from the caller's values, while the filter is
 * loaded last, once the controls it fills exist.
 */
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
    // Each field is made where it is placed, which is the order the tab key visits them.
    auto* grid = new QGridLayout;
    // Captioned fields start at grid rows 0 and 2 and the groups at row 4; a new field has to keep
    // to that step of two.
    AddCaptioned(grid, Edit("edNumber", "Номер", &F::Number), 0, 0);
    AddCaptioned(grid, Edit("edTextSMS", "Текст СМС", &F::TextSMS), 0, 1, 2);
    AddCaptioned(grid, CheckList("clbNames", "Имя списка", values.Names, &F::Names), 2, 0);
    AddCaptioned(grid, CheckList("clbStartTimes", "Время старта рассылки", values.StartTimes, &F::StartTimes),
                 2, 1);
    AddCaptioned(grid, CheckList("clbIMEIs", "IMEI", values.IMEIs, &F::IMEIs), 2, 2);
    grid->addWidget(TimeRange("gbSendTime", "Время отправки",
                              {"SendFrom", "Время отправки с...", &F::SendFrom},
                              {"SendTo", "Время отправки по...", &F::SendTo}),
                    4, 0);
    grid->addWidget(TimeRange("gbDeliveryTime", "Время доставки",
                              {"DeliveryFrom", "Время доставки с...", &F::DeliveryFrom},
                              {"DeliveryTo", "Время доставки по...", &F::DeliveryTo}),
                    4, 1);
    // The two groups of check boxes share one grid cell, row 4 and column 2, through a row layout
    // of their own.
    auto* checks = new QHBoxLayout;
    // All four boxes are bound to the one member StatusSet, each through its own status constant,
    // so a new status needs a box here.
    checks->addWidget(Checks("gbStatus", "Результат доставки",
                             {{"chkDelivered", "Доставлено", kStatusDelivered},
                              {"chkNotDelivered", "Не доставлено", kStatusFailed},
                              {"chkTempError", "Временная ошибка", kStatusTemporary},
                              {"chkNoReport", "Отчет не получен", kStatusNoReport}},
                             &F::StatusSet));
    checks->addWidget(Checks("gbSendResult", "Результат отправки",
                             {{"chkSuccess", "Успех", kSendSuccess}, {"chkError", "Ошибка", kSendError}},
                             &F::SendResultSet));
    grid->addLayout(checks, 4, 2);
    LayOut(grid);
    Load(filter);
}

} // namespace vexlor::desktop
