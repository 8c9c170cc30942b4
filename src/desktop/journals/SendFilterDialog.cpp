#include "desktop/journals/SendFilterDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexlor {

using namespace filter_controls;

namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, bool checked) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
    check->setObjectName(name);
    check->setAccessibleName(QString::fromUtf8(caption));
    check->setChecked(checked);
    return check;
}

QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

SendFilterDialog::SendFilterDialog(QWidget* parent, const SendLogFilter& filter,
                                   const SendFilterValues& values)
    : QDialog(parent) {
    setObjectName("formFilter");
    setWindowTitle(QString::fromUtf8("Фильтр"));
    setAccessibleName(QString::fromUtf8("Фильтр"));
    setModal(true);

    m_number = MakeEdit(this, "edNumber", "Номер");
    m_text = MakeEdit(this, "edTextSMS", "Текст СМС");
    m_names = MakeCheckList(this, "clbNames", "Имя списка");
    m_startTimes = MakeCheckList(this, "clbStartTimes", "Время старта рассылки");
    m_imeis = MakeCheckList(this, "clbIMEIs", "IMEI");
    m_sendFrom = MakeDateTime(this, "SendFrom", "Время отправки с...");
    m_sendTo = MakeDateTime(this, "SendTo", "Время отправки по...");
    m_deliveryFrom = MakeDateTime(this, "DeliveryFrom", "Время доставки с...");
    m_deliveryTo = MakeDateTime(this, "DeliveryTo", "Время доставки по...");

    auto* status = new QGroupBox(QString::fromUtf8("Результат доставки"), this);
    status->setObjectName("gbStatus");
    status->setAccessibleName(status->title());
    m_delivered = MakeCheck(status, "chkDelivered", "Доставлено", filter.StatusSet & kStatusDelivered);
    m_failed = MakeCheck(status, "chkNotDelivered", "Не доставлено", filter.StatusSet & kStatusFailed);
    m_temporary = MakeCheck(status, "chkTempError", "Временная ошибка", filter.StatusSet & kStatusTemporary);
    m_noReport = MakeCheck(status, "chkNoReport", "Отчет не получен", filter.StatusSet & kStatusNoReport);
    auto* statusLayout = new QVBoxLayout(status);
    for (QCheckBox* check : {m_delivered, m_failed, m_temporary, m_noReport})
        statusLayout->addWidget(check);

    auto* result = new QGroupBox(QString::fromUtf8("Результат отправки"), this);
    result->setObjectName("gbSendResult");
    result->setAccessibleName(result->title());
    m_success = MakeCheck(result, "chkSuccess", "Успех", filter.SendResultSet & kSendSuccess);
    m_error = MakeCheck(result, "chkError", "Ошибка", filter.SendResultSet & kSendError);
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(m_success);
    resultLayout->addWidget(m_error);
    resultLayout->addStretch();

    m_number->setText(Q(filter.Number));
    m_text->setText(Q(filter.TextSMS));
    LoadCheckList(m_names, values.Names, filter.Names);
    LoadCheckList(m_startTimes, values.StartTimes, filter.StartTimes);
    LoadCheckList(m_imeis, values.IMEIs, filter.IMEIs);
    LoadDateTime(m_sendFrom, filter.SendFrom);
    LoadDateTime(m_sendTo, filter.SendTo);
    LoadDateTime(m_deliveryFrom, filter.DeliveryFrom);
    LoadDateTime(m_deliveryTo, filter.DeliveryTo);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setAccessibleName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("btnCancel");
    cancel->setAccessibleName(QString::fromUtf8("Отмена"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(Caption(this, "Номер", m_number), 0, 0);
    grid->addWidget(m_number, 1, 0);
    grid->addWidget(Caption(this, "Текст СМС", m_text), 0, 1, 1, 2);
    grid->addWidget(m_text, 1, 1, 1, 2);
    grid->addWidget(Caption(this, "Имя списка", m_names), 2, 0);
    grid->addWidget(m_names, 3, 0);
    grid->addWidget(Caption(this, "Время старта рассылки", m_startTimes), 2, 1);
    grid->addWidget(m_startTimes, 3, 1);
    grid->addWidget(Caption(this, "IMEI", m_imeis), 2, 2);
    grid->addWidget(m_imeis, 3, 2);
    grid->addWidget(MakeRangeGroup(this, "gbSendTime", "Время отправки", m_sendFrom, m_sendTo), 4, 0);
    grid->addWidget(MakeRangeGroup(this, "gbDeliveryTime", "Время доставки", m_deliveryFrom, m_deliveryTo), 4,
                    1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(status);
    checks->addWidget(result);
    grid->addLayout(checks, 4, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

SendLogFilter SendFilterDialog::Taken() const {
    SendLogFilter filter;
    filter.Number = m_number->text().toStdString();
    filter.TextSMS = m_text->text().toStdString();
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

bool SendFilterDialog::Execute(QWidget* parent, SendLogFilter& filter, const SendFilterValues& values) {
    SendFilterDialog dialog(parent, filter, values);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    filter = dialog.Taken();
    return true;
}

} // namespace vexlor
