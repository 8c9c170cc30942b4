#include "desktop/store/DatabaseDialog.h"

#include "desktop/app/QtText.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexlor::desktop {

DatabaseDialog::DatabaseDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("formDatabase");
    setWindowTitle("База данных");
    auto* layout = new QVBoxLayout(this);
    m_embedded = new QRadioButton("Встроенная база данных", this);
    m_embedded->setObjectName("rbEmbedded");
    layout->addWidget(m_embedded);
    auto* file = new QLabel(ToQt(DatabaseFile().string()), this);
    file->setObjectName("lblFile");
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);
    m_server = new QRadioButton("Сервер PostgreSQL", this);
    m_server->setObjectName("rbServer");
    layout->addWidget(m_server);
    m_address = new QLineEdit(this);
    m_address->setObjectName("edAddress");
    m_address->setPlaceholderText("postgresql://user@host:5432/dbname");
    m_address->setAccessibleName("Адрес сервера");
    layout->addWidget(m_address);
    auto* hint = new QLabel("Пароль в адресе не хранится: укажите его в файле ~/.pgpass.", this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_check = new QPushButton("Проверить подключение", this);
    m_check->setObjectName("btnCheck");
    layout->addWidget(m_check, 0, Qt::AlignLeft);
    m_status = new QLabel(this);
    m_status->setObjectName("lblStatus");
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText("Отмена");
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &DatabaseDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_server, &QRadioButton::toggled, this, &DatabaseDialog::UpdateControls);
    connect(m_check, &QPushButton::clicked, this, &DatabaseDialog::CheckConnection);
    connect(m_address, &QLineEdit::textChanged, m_status, &QLabel::clear);
    m_embedded->setChecked(true);
    UpdateControls();
}

bool DatabaseDialog::Edit(QWidget* parent, std::string& setting) {
    DatabaseDialog dialog(parent);
    dialog.Fill(setting);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    std::string chosen;
    QString refusal;
    if (!dialog.Result(chosen, refusal) || chosen == setting)
        return false;
    setting = chosen;
    return true;
}

void DatabaseDialog::Fill(const std::string& setting) {
    m_address->setText(ToQt(setting));
    (setting.empty() ? m_embedded : m_server)->setChecked(true);
    m_status->clear();
    UpdateControls();
}

bool DatabaseDialog::Result(std::string& setting, QString& refusal) const {
    if (m_embedded->isChecked()) {
        setting.clear();
        return true;
    }
    const std::string address = ToUtf8(m_address->text().trimmed());
    if (address.empty()) {
        refusal = "Укажите адрес сервера.";
        return false;
    }
    if (!Database::IsServerAddress(address)) {
        refusal = "Адрес сервера начинается с postgresql://";
        return false;
    }
    if (AddressHoldsPassword(address)) {
        refusal = "Пароль в адресе не сохраняется: укажите его в файле ~/.pgpass.";
        return false;
    }
    setting = address;
    return true;
}

void DatabaseDialog::CheckConnection() {
    std::string address;
    QString refusal;
    if (!Result(address, refusal) || address.empty()) {
        m_status->setText(refusal);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text;
    try {
        Database db = Database::Connect(address);
        text = "Подключение установлено.";
    } catch (const StoreError& error) {
        text = "Нет подключения: " + ToQt(error.Message());
    }
    QApplication::restoreOverrideCursor();
    m_status->setText(text);
}

QString DatabaseDialog::CheckText() const {
    return m_status->text();
}

void DatabaseDialog::accept() {
    std::string setting;
    QString refusal;
    if (!Result(setting, refusal)) {
        m_status->setText(refusal);
        return;
    }
    QDialog::accept();
}

void DatabaseDialog::UpdateControls() {
    const bool server = m_server->isChecked();
    m_address->setEnabled(server);
    m_check->setEnabled(server);
}

} // namespace vexlor::desktop
