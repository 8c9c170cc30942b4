#pragma once

#include <QObject>
#include <QString>
#include <utility>

class QPlainTextEdit;

namespace vexlor::desktop {

// Keeps the text of a read-only box the program's alone. Qt's accessibility bridge lets a screen reader
// write into a read-only QPlainTextEdit through its text interface; such a change is undone at once.
// The program changes the text through Change(), which the guard lets through.
class ReadOnlyTextGuard : public QObject {
public:
    explicit ReadOnlyTextGuard(QPlainTextEdit* box);

    template <class ChangeText> void Change(ChangeText&& change) {
        m_changing = true;
        std::forward<ChangeText>(change)();
        m_changing = false;
        Remember();
    }

private:
    void Remember();
    void OnContentsChanged();

    QPlainTextEdit* m_box;
    QString m_text;
    bool m_changing = false;
};

} // namespace vexlor::desktop
