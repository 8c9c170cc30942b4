#include "desktop/journals/NullableDateEdit.h"

#include "desktop/app/Widgets.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <optional>

namespace vexlor::desktop {
namespace {

// The day before any date the operator can mean stands for "no date"; the edit shows it as a blank.
const QDate kNoDate(1900, 1, 1);

// Delete or Backspace over the whole text empties the date. A digit typed into the blank starts a date:
// the blank has no sections to type into, so the edit first takes today's date and the digits replace it
// section by section from the day on. Eight digits typed so (separators between them allowed) are taken
// as the whole date at once: section by section a 29 February or a 31st would be cut to fit the month
// and year still standing in the other sections.
class EmptyingFilter : public QObject {
public:
    EmptyingFilter(QDateEdit* edit, QObject* parent) : QObject(parent), m_edit(edit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            m_typed.reset();
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) &&
            (m_edit->date() == kNoDate || m_edit->currentSectionIndex() == 0)) {
            m_edit->setDate(kNoDate);
            m_typed.reset();
            return true;
        }
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            if (m_edit->date() == kNoDate) {
                m_edit->setDate(QDate::currentDate());
                m_edit->setCurrentSection(QDateTimeEdit::DaySection);
                m_edit->setSelectedSection(QDateTimeEdit::DaySection);
                m_typed = QString();
            }
            if (m_typed) {
                *m_typed += QChar(u'0' + (key - Qt::Key_0));
                if (m_typed->size() == 8) {
                    const QDate typed = QDate::fromString(*m_typed, "ddMMyyyy");
                    m_typed.reset();
                    if (typed.isValid() && typed > kNoDate) {
                        m_edit->setDate(typed);
                        return true;
                    }
                }
            }
        } else if (key != Qt::Key_Period && key != Qt::Key_Comma && key != Qt::Key_Slash) {
            m_typed.reset();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDateEdit* m_edit;
    // The digits typed since the blank was left, while the typing goes on.
    std::optional<QString> m_typed;
};

// The calendar of a blank field opens at the current month, not at the blank's own date far back.
class TodayCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void showEvent(QShowEvent* event) override {
        if (selectedDate() == kNoDate) {
            const QDate today = QDate::currentDate();
            setCurrentPage(today.year(), today.month());
        }
        QCalendarWidget::showEvent(event);
    }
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
    m_edit->setCalendarWidget(new TodayCalendar(m_edit));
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
