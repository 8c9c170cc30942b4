#pragma once

#include "base/Settings.h"
#include "mailing/MailingRun.h"

#include <QGroupBox>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QSpinBox;
class QTimeEdit;

namespace vexlor::desktop {

// "Расписание" of the mailing window: "Начать в:" (an optional start time for this run), the quiet hours
// and the daily limit of SMS from one modem. The two settings go straight into the main window's settings,
// as the window's other fields do; the start time is the window's own and starts unchecked.
// objectName "gbSchedule".
class MailingScheduleBox : public QGroupBox {
public:
    MailingScheduleBox(AppSettings& settings, QWidget* parent);

    // Fills the fields from the settings; "Начать в:" off, its time the next whole hour of `now`.
    void Load(TDateTime now);
    // During a run the fields show what it goes by and take no edits.
    void SetReadOnly(bool readOnly);
    // The run's rules: the settings and the start time when "Начать в:" is checked.
    void ApplyTo(MailingOptions& options) const;

private:
    void ShowEnabled();

    AppSettings& m_settings;
    QCheckBox* m_startAtOn = nullptr;
    QDateTimeEdit* m_startAt = nullptr;
    QCheckBox* m_quietOn = nullptr;
    QTimeEdit* m_quietFrom = nullptr;
    QLabel* m_quietToLabel = nullptr;
    QTimeEdit* m_quietTo = nullptr;
    QSpinBox* m_dailyLimit = nullptr;
    bool m_readOnly = false;
};

} // namespace vexlor::desktop
