#pragma once

#include <QDate>
#include <QWidget>
#include <optional>

class QDateEdit;
class QToolButton;

namespace vexlor::desktop {

// A date edit that can hold no date: it then shows empty. A calendar drops down from it, and the button
// beside it empties it again.
class NullableDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget* parent = nullptr);

    std::optional<QDate> Date() const;
    void SetDate(std::optional<QDate> date);
    bool IsNull() const { return !Date().has_value(); }

    QDateEdit* Editor() const { return m_edit; }
    QToolButton* ClearButton() const { return m_clear; }

private:
    QDateEdit* m_edit;
    QToolButton* m_clear;
};

} // namespace vexlor::desktop
