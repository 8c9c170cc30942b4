#include "desktop/journals/ReceivedFilterDialog.h"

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

QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

ReceivedFilterDialog::ReceivedFilterDialog(QWidget* parent, const ReceivedLogFilter& filter,
                                           const ReceivedFilterValues& values)
    : QDialog(parent) {
    setObjectName("formFilterReadSMSReport");
    setWindowTitle(QString::fromUtf8("Фильтр"));
    setAccessibleName(QString::fromUtf8("Фильтр"));
    setModal(true);

    m_number = MakeEdit(this, "edNumber", "Номер");
    m_sca = MakeEdit(this, "edSCA", "Номер СЦ");
    m_text = MakeEdit(this, "edTextSMS", "Текст СМС");
    m_startTimes = MakeCheckList(this, "clbStartTimes", "Время старта приема");
    m_imeis = MakeCheckList(this, "clbIMEIs", "IMEI");
    m_receivedFrom = MakeDateTime(this, "ReceivedFrom", "Время получения с...");
    m_receivedTo = MakeDateTime(this, "ReceivedTo", "Время получения по...");
    m_scFrom = MakeDateTime(this, "SCFrom", "Время получения СЦ с...");
    m_scTo = MakeDateTime(this, "SCTo", "Время получения СЦ по...");

    m_number->setText(Q(filter.Number));
    m_sca->setText(Q(filter.SCA));
    m_text->setText(Q(filter.TextSMS));
    LoadCheckList(m_startTimes, values.StartTimes, filter.StartTimes);
    LoadCheckList(m_imeis, values.IMEIs, filter.IMEIs);
    LoadDateTime(m_receivedFrom, filter.ReceivedFrom);
    LoadDateTime(m_receivedTo, filter.ReceivedTo);
    LoadDateTime(m_scFrom, filter.SCFrom);
    LoadDateTime(m_scTo, filter.SCTo);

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
    grid->addWidget(Caption(this, "Номер СЦ", m_sca), 0, 1);
    grid->addWidget(m_sca, 1, 1);
    grid->addWidget(Caption(this, "Текст СМС", m_text), 2, 0, 1, 2);
    grid->addWidget(m_text, 3, 0, 1, 2);
    grid->addWidget(MakeRangeGroup(this, "gbReceiveTime", "Время получения", m_receivedFrom, m_receivedTo), 4,
                    0);
    grid->addWidget(MakeRangeGroup(this, "gbReceiveTimeSC", "Время получения СЦ", m_scFrom, m_scTo), 4, 1);
    grid->addWidget(Caption(this, "Время старта приема", m_startTimes), 5, 0);
    grid->addWidget(m_startTimes, 6, 0);
    grid->addWidget(Caption(this, "IMEI", m_imeis), 5, 1);
    grid->addWidget(m_imeis, 6, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

ReceivedLogFilter ReceivedFilterDialog::Taken() const {
    ReceivedLogFilter filter;
    filter.Number = m_number->text().toStdString();
    filter.SCA = m_sca->text().toStdString();
    filter.TextSMS = m_text->text().toStdString();
    filter.StartTimes = CheckedValues(m_startTimes);
    filter.IMEIs = CheckedValues(m_imeis);
    filter.ReceivedFrom = TakeDateTime(m_receivedFrom);
    filter.ReceivedTo = TakeDateTime(m_receivedTo);
    filter.SCFrom = TakeDateTime(m_scFrom);
    filter.SCTo = TakeDateTime(m_scTo);
    return filter;
}

bool ReceivedFilterDialog::Execute(QWidget* parent, ReceivedLogFilter& filter,
                                   const ReceivedFilterValues& values) {
    ReceivedFilterDialog dialog(parent, filter, values);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    filter = dialog.Taken();
    return true;
}

} // namespace vexlor
