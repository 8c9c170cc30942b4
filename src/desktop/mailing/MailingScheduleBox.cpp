#include "desktop/mailing/MailingScheduleBox.h"

#include "desktop/app/Widgets.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

namespace vexlor::desktop {
namespace {

QTime MinutesToTime(int minutes) {
    return QTime(minutes / 60, minutes % 60);
}

int TimeToMinutes(const QTime& time) {
    return time.hour() * 60 + time.minute();
}

TDateTime ToDateTime(const QDateTime& value) {
    const QDate date = value.date();
    const QTime time = value.time();
    return EncodeDateTime({date.year(), date.month(), date.day(), time.hour(), time.minute(), 0, 0});
}

} // namespace

MailingScheduleBox::MailingScheduleBox(AppSettings& settings, QWidget* parent)
    : QGroupBox("Расписание", parent), m_settings(settings) {
    Named(this, "gbSchedule");
    auto* grid = new QGridLayout(this);

    m_startAtOn = Named(new QCheckBox("Начать в:", this), "chkStartAt", "Начать в:");
    m_startAt = Named(new QDateTimeEdit(this), "edStartAt", "Начать в:");
    m_startAt->setDisplayFormat("dd.MM.yyyy HH:mm");
    m_startAt->setCalendarPopup(true);
    grid->addWidget(m_startAtOn, 0, 0);
    grid->addWidget(m_startAt, 0, 1);

    m_quietOn = Named(new QCheckBox("Тихие часы: не отправлять с", this), "chkQuietHours",
                      "Тихие часы: не отправлять с");
    m_quietFrom = Named(new QTimeEdit(this), "edQuietFrom", "Тихие часы с");
    m_quietTo = Named(new QTimeEdit(this), "edQuietTo", "Тихие часы до");
    for (QTimeEdit* edit : {m_quietFrom, m_quietTo})
        edit->setDisplayFormat("HH:mm");
    m_quietToLabel = Named(new QLabel("до", this), "lblQuietTo", "до");
    auto* quiet = new QHBoxLayout;
    quiet->addWidget(m_quietFrom);
    quiet->addWidget(m_quietToLabel);
    quiet->addWidget(m_quietTo);
    quiet->addStretch(1);
    grid->addWidget(m_quietOn, 1, 0);
    grid->addLayout(quiet, 1, 1);

    const QString limitText = "Не больше СМС в сутки с модема (0 - без ограничения)";
    m_dailyLimit = Named(new QSpinBox(this), "edDailyLimit", limitText);
    m_dailyLimit->setRange(0, kMaxDailySmsLimit);
    grid->addWidget(Named(new QLabel(limitText, this), "lblDailyLimit", limitText), 2, 0);
    grid->addWidget(m_dailyLimit, 2, 1);
    grid->setColumnStretch(1, 1);

    // Every edit goes into the settings at once; a read-only field still takes a value set by a screen
    // reader's value interface, which is undone.
    connect(m_startAtOn, &QCheckBox::toggled, this, [this] {
        if (m_readOnly) {
            const QSignalBlocker quietly(m_startAtOn);
            m_startAtOn->setChecked(!m_startAtOn->isChecked());
        }
        ShowEnabled();
    });
    connect(m_quietOn, &QCheckBox::toggled, this, [this](bool on) {
        if (m_readOnly) {
            const QSignalBlocker quietly(m_quietOn);
            m_quietOn->setChecked(m_settings.QuietHours);
            return;
        }
        m_settings.QuietHours = on;
        ShowEnabled();
    });
    for (const auto& [edit, field] : {std::pair{m_quietFrom, &AppSettings::QuietHoursFrom},
                                      std::pair{m_quietTo, &AppSettings::QuietHoursTo}})
        connect(edit, &QTimeEdit::timeChanged, this, [this, edit, field](const QTime& time) {
            if (m_readOnly) {
                const QSignalBlocker quietly(edit);
                edit->setTime(MinutesToTime(m_settings.*field));
                return;
            }
            m_settings.*field = TimeToMinutes(time);
        });
    connect(m_dailyLimit, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_readOnly) {
            const QSignalBlocker quietly(m_dailyLimit);
            m_dailyLimit->setValue(m_settings.DailySmsLimit);
            return;
        }
        m_settings.DailySmsLimit = value;
    });
}

void MailingScheduleBox::Load(TDateTime now) {
    const QSignalBlocker a(m_startAtOn), b(m_quietOn), c(m_quietFrom), d(m_quietTo), e(m_dailyLimit);
    m_startAtOn->setChecked(false);
    const DateTimeParts parts = DecodeDateTime(now);
    const QDateTime hour(QDate(parts.year, parts.month, parts.day), QTime(parts.hour, 0));
    m_startAt->setDateTime(hour.addSecs(3600));
    m_quietOn->setChecked(m_settings.QuietHours);
    m_quietFrom->setTime(MinutesToTime(m_settings.QuietHoursFrom));
    m_quietTo->setTime(MinutesToTime(m_settings.QuietHoursTo));
    m_dailyLimit->setValue(m_settings.DailySmsLimit);
    ShowEnabled();
}

void MailingScheduleBox::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (QAbstractSpinBox* edit :
         std::initializer_list<QAbstractSpinBox*>{m_startAt, m_quietFrom, m_quietTo, m_dailyLimit})
        edit->setReadOnly(readOnly);
    // A check box has no read-only state; it ignores the mouse and the keyboard instead.
    for (QCheckBox* box : {m_startAtOn, m_quietOn}) {
        box->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
        box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    }
}

void MailingScheduleBox::ShowEnabled() {
    m_startAt->setEnabled(m_startAtOn->isChecked());
    const bool quiet = m_quietOn->isChecked();
    m_quietFrom->setEnabled(quiet);
    m_quietToLabel->setEnabled(quiet);
    m_quietTo->setEnabled(quiet);
}

void MailingScheduleBox::ApplyTo(MailingOptions& options) const {
    if (m_startAtOn->isChecked())
        options.sending.startAt = ToDateTime(m_startAt->dateTime());
}

} // namespace vexlor::desktop
