#pragma once

#include "base/Settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vexlor::desktop {

// "Параметры уведомления": edits the notification settings of the main window.
// objectName "formPopupTune", by which the tests and the accessibility check find it.
class NotificationSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit NotificationSettingsDialog(QWidget* parent = nullptr);

    // The menu item "Параметры уведомления...": shows the dialog modally; OK writes into `params`.
    static bool Edit(QWidget* parent, NotifyParams& params);

    void Fill(const NotifyParams& params);
    // What OK makes of `previous`: the switches and the stop list's reply settings always, the popup values
    // only while "Всплывающее окно" is checked, and a size or offset field without a number keeps its
    // previous value; the command always.
    NotifyParams Result(const NotifyParams& previous) const;

private:
    void UpdatePopupControls();

    QCheckBox* m_flash = nullptr;
    QCheckBox* m_sound = nullptr;
    QCheckBox* m_popup = nullptr;
    QSpinBox* m_wait = nullptr;
    QComboBox* m_position = nullptr;
    QComboBox* m_appearance = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_offset = nullptr;
    QLineEdit* m_command = nullptr; // "Выполнять при получении СМС"
    QCheckBox* m_stopList = nullptr;
    QLineEdit* m_optOut = nullptr;
    QLineEdit* m_optIn = nullptr;
};

} // namespace vexlor::desktop
