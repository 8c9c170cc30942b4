#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vexlor::desktop {

// "База данных": the embedded database or a PostgreSQL server, with "Проверить подключение". The address
// is kept without a password (libpq's ~/.pgpass holds it); a change takes effect at the next start.
// objectName "formDatabase", by which the tests and the accessibility check find it.
class DatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseDialog(QWidget* parent = nullptr);

    // The menu item "База данных...": shows the dialog modally; OK writes into `setting` (empty for the
    // embedded database). True when the setting changed.
    static bool Edit(QWidget* parent, std::string& setting);

    void Fill(const std::string& setting);
    // The setting OK gives, or the reason it cannot be taken (shown in the dialog, nothing closed).
    bool Result(std::string& setting, QString& refusal) const;
    // "Проверить подключение": connects to the address and says how it went.
    void CheckConnection();
    QString CheckText() const;

private:
    void accept() override;
    void UpdateControls();

    QRadioButton* m_embedded = nullptr;
    QRadioButton* m_server = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace vexlor::desktop
