#include "desktop/reception/NotificationSettingsDialog.h"

#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vexlor::desktop {
namespace {

QLineEdit* DigitsEdit(QWidget* parent, const char* name, const QString& caption) {
    auto* edit = Named(new QLineEdit(parent), name, caption);
    // Only the digits 0-9 (and deleting) are accepted; any other key is dropped.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

// The text of an edit as a number, or the previous value when it holds none.
std::int32_t NumberOr(const QLineEdit* edit, std::int32_t previous) {
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : previous;
}

} // namespace

NotificationSettingsDialog::NotificationSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Параметры уведомления");
    Named(this, "formPopupTune", windowTitle());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    m_flash = Named(new QCheckBox("Мерцание на панели задач", this), "chkFlashOnToolBar",
                    "Мерцание на панели задач");
    m_sound = Named(new QCheckBox("Звуковое уведомление", this), "chkSoundNotify", "Звуковое уведомление");
    m_popup = Named(new QCheckBox("Всплывающее окно", this), "chkUsePopup", "Всплывающее окно");
    layout->addWidget(m_flash);
    layout->addWidget(m_sound);
    layout->addWidget(m_popup);

    auto* form = new QFormLayout;
    m_wait = Named(new QSpinBox(this), "edPopupWaitTimer", "Закрывать окно сообщения спустя (сек.):");
    m_wait->setRange(1, 600);
    m_wait->setWrapping(true);
    form->addRow("Закрывать окно сообщения спустя (сек.):", m_wait);
    m_position = Named(new QComboBox(this), "cbPopupPos", "Позиция на экране:");
    m_position->addItems(
        {"Левый верхний угол", "Правый верхний угол", "Левый нижний угол", "Правый нижний угол"});
    form->addRow("Позиция на экране:", m_position);
    m_appearance = Named(new QComboBox(this), "cbPopupDirect", "Появление окна:");
    m_appearance->addItems({"Без анимации", "Вертикально", "Горизонтально"});
    form->addRow("Появление окна:", m_appearance);
    m_width = DigitsEdit(this, "edPopupWidth", "Ширина:");
    form->addRow("Ширина:", m_width);
    m_height = DigitsEdit(this, "edPopupHeight", "Высота:");
    form->addRow("Высота:", m_height);
    m_offset = DigitsEdit(this, "edPopupOffset", "Смещение по Х:");
    form->addRow("Смещение по Х:", m_offset);
    layout->addLayout(form);

    // Replies that refuse further messages, after the popup's rows (the form stays the layout's item 3).
    auto* stopList = Named(new QGroupBox("Стоп-лист", this), "gbStopList");
    auto* stopLayout = new QFormLayout(stopList);
    m_stopList =
        Named(new QCheckBox("Стоп-лист по ответам", this), "chkStopListByReplies", "Стоп-лист по ответам");
    m_stopList->setToolTip("Ответ, состоящий только из слова отписки, вносит номер отправителя в стоп-лист; "
                           "слово подписки убирает его оттуда");
    stopLayout->addRow(m_stopList);
    m_optOut = Named(new QLineEdit(this), "edStopListOptOut", "Слова отписки (через запятую):");
    stopLayout->addRow("Слова отписки (через запятую):", m_optOut);
    m_optIn = Named(new QLineEdit(this), "edStopListOptIn", "Слова подписки (через запятую):");
    stopLayout->addRow("Слова подписки (через запятую):", m_optIn);
    // The default keywords show whole.
    const int words =
        m_optOut->fontMetrics().horizontalAdvance(QString::fromUtf8(NotifyParams{}.StopListOptOutWords));
    for (QLineEdit* edit : {m_optOut, m_optIn})
        edit->setMinimumWidth(words + 4 * m_optOut->fontMetrics().averageCharWidth());
    layout->addWidget(stopList);
    // The command is the administrator's: the program splits it into arguments and runs no shell.
    auto* commandRow = new QFormLayout;
    m_command = Named(new QLineEdit(this), "edRunOnReceive", "Выполнять при получении СМС:");
    m_command->setMinimumWidth(260);
    m_command->setPlaceholderText("/usr/local/bin/sms-hook --crm");
    m_command->setToolTip("Команда получает СМС в формате JSON на стандартный ввод и в переменных SMS_FROM, "
                          "SMS_TEXT, SMS_TIME, SMS_IMEI, SMS_PARTS; оболочка не запускается.");
    commandRow->addRow("Выполнять при получении СМС:", m_command);
    layout->addLayout(commandRow);

    AddOkCancelRow(*this, *layout); // Escape does what "Отмена" does
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Toggled rather than clicked: a screen reader's toggle action changes the box without a click.
    connect(m_popup, &QCheckBox::toggled, this, &NotificationSettingsDialog::UpdatePopupControls);
}

void NotificationSettingsDialog::Fill(const NotifyParams& params) {
    m_flash->setChecked(params.FlashOnToolBar);
    m_sound->setChecked(params.SoundNotify);
    m_popup->setChecked(params.UsePopup);
    m_wait->setValue(params.PopupWaitTimer);
    // The two lists hold their items in the order of the enumerations.
    m_position->setCurrentIndex(static_cast<int>(params.PopupPos));
    m_appearance->setCurrentIndex(static_cast<int>(params.PopupDirect));
    m_width->setText(QString::number(params.PopupWidth));
    m_height->setText(QString::number(params.PopupHeight));
    m_offset->setText(QString::number(params.PopupOffset));
    m_stopList->setChecked(params.StopListByReplies);
    m_optOut->setText(QString::fromStdString(params.StopListOptOutWords));
    m_optIn->setText(QString::fromStdString(params.StopListOptInWords));
    m_command->setText(ToQt(params.RunOnReceive));
    UpdatePopupControls();
}

void NotificationSettingsDialog::UpdatePopupControls() {
    const bool on = m_popup->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_wait, m_position, m_appearance, m_width, m_height, m_offset}) {
        control->setEnabled(on);
        // The caption of the row follows its field.
        if (auto* form = qobject_cast<QFormLayout*>(layout()->itemAt(3)->layout()))
            if (QWidget* label = form->labelForField(control))
                label->setEnabled(on);
    }
}

NotifyParams NotificationSettingsDialog::Result(const NotifyParams& previous) const {
    NotifyParams params = previous;
    params.FlashOnToolBar = m_flash->isChecked();
    params.SoundNotify = m_sound->isChecked();
    params.UsePopup = m_popup->isChecked();
    params.StopListByReplies = m_stopList->isChecked();
    params.StopListOptOutWords = m_optOut->text().toStdString();
    params.StopListOptInWords = m_optIn->text().toStdString();
    params.RunOnReceive = ToUtf8(m_command->text().trimmed());
    if (!params.UsePopup)
        return params;
    params.PopupWaitTimer = m_wait->value();
    params.PopupPos = static_cast<PopupCorner>(m_position->currentIndex());
    params.PopupDirect = static_cast<PopupAppearance>(m_appearance->currentIndex());
    params.PopupWidth = NumberOr(m_width, previous.PopupWidth);
    params.PopupHeight = NumberOr(m_height, previous.PopupHeight);
    params.PopupOffset = NumberOr(m_offset, previous.PopupOffset);
    return params;
}

bool NotificationSettingsDialog::Edit(QWidget* parent, NotifyParams& params) {
    NotificationSettingsDialog dialog(parent);
    dialog.Fill(params);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    params = dialog.Result(params);
    return true;
}

} // namespace vexlor::desktop
