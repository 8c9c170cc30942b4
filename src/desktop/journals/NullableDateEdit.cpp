#include "desktop/journals/NullableDateEdit.h"

#include "desktop/app/Widgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace vexlor::desktop {
namespace {

// The day before any date the operator can mean stands for "no date"; the edit shows it as a blank.
const QDate kNoDate(1900, 1, 1);

// Delete or Backspace over the whole text empties the date.
class EmptyingFilter : public QObject {
public:
    EmptyingFilter(QDateEdit* edit, QObject* parent) : QObject(parent), m_edit(edit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) &&
                (m_edit->date() == kNoDate || m_edit->currentSectionIndex() == 0)) {
                m_edit->setDate(kNoDate);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDateEdit* m_edit;
};

} // namespace

NullableDateEdit::NullableDateEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QDateEdit(this)), m_clear(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_edit->setObjectName("date");
    m_edit->setDisplayFormat("dd.MM.yyyy");
    m_edit->setMinimumDate(kNoDate);
    m_edit->setSpecialValueText(" ");
    m_edit->setCalendarPopup(true);
    m_edit->setDate(kNoDate);
    m_edit->installEventFilter(new EmptyingFilter(m_edit, this));
    Named(m_clear, "clear", "Очистить дату");
    m_clear->setText("×");
    m_clear->setToolTip(m_clear->accessibleName());
    m_clear->setFocusPolicy(Qt::NoFocus);
    connect(m_clear, &QToolButton::clicked, this, [this] { SetDate(std::nullopt); });
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    setFocusProxy(m_edit);
}

std::optional<QDate> NullableDateEdit::Date() const {
    const QDate date = m_edit->date();
    if (date == kNoDate)
        return std::nullopt;
    return date;
}

void NullableDateEdit::SetDate(std::optional<QDate> date) {
    m_edit->setDate(date && date->isValid() && *date > kNoDate ? *date : kNoDate);
}

} // namespace vexlor::desktop
