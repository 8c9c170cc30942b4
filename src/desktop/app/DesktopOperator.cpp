/*
 * Turns the program's messages and questions into modal message boxes. ShowMessage and Ask both
 * pass through OnUiThread, which throws on any other thread instead of queueing the call, and both
 * prepare their text with BoxText. Each box runs its own nested event loop, so the caller waits
 * for the answer while other events are still handled.
 */
#include "desktop/app/DesktopOperator.h"

#include "desktop/app/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>
#include <stdexcept>

namespace vexlor::desktop {

namespace {

// The program's texts mark a line break with a lone carriage return; the box breaks lines at line feeds.
QString BoxText(const std::string& text) {
    QString result = ToQt(text);
    // Pairs go first: if the lone returns were replaced before them, "a\r\nb" would become
    // "a\n\nb", with an empty line between.
    result.replace("\r\n", "\n");
    result.replace('\r', '\n');
    return result;
}

// A box belongs to the interface thread; workers reach this operator through a QueuedOperator.
template <typename Action> void OnUiThread(Action&& action) {
    // Checked before a widget is made. The action then runs within this call, which lets the
    // callers' lambdas capture their locals by reference.
    if (QThread::currentThread() != qApp->thread())
        throw std::logic_error("the desktop operator was called off the interface thread");
    action();
}

} // namespace

QMessageBox::Icon DesktopOperator::ToBoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    // Reached only by a value outside the four named ones; such a box has no icon.
    return QMessageBox::NoIcon;
}

void DesktopOperator::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    OnUiThread([&] {
        // m_parent is a QPointer, so it is null before SetParent and again once the window is
        // destroyed; the box is then a window of its own.
        QMessageBox box(ToBoxIcon(icon), ToQt(caption), BoxText(text), QMessageBox::Ok, m_parent);
        box.setObjectName("messageBox");
        box.setTextFormat(Qt::PlainText); // texts carry list names, file names and modem answers
        box.exec();
    });
}

Answer DesktopOperator::Ask(const Question& question) {
    Answer answer = Answer::Cancel;
    OnUiThread([&] {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (question.buttons == QuestionButtons::YesNoCancel)
            buttons |= QMessageBox::Cancel;
        QMessageBox box(ToBoxIcon(question.icon), ToQt(question.caption), BoxText(question.text), buttons,
                        m_parent);
        box.setObjectName("questionBox");
        box.setTextFormat(Qt::PlainText);
        switch (question.defaultAnswer) {
        case Answer::Yes:
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case Answer::No:
            box.setDefaultButton(QMessageBox::No);
            break;
        case Answer::Cancel:
            // A two-button question has no Cancel button to preselect, so a default of Cancel
            // falls on No.
            box.setDefaultButton(question.buttons == QuestionButtons::YesNoCancel ? QMessageBox::Cancel
                                                                                  : QMessageBox::No);
            break;
        }
        // Escape or closing the window counts as pressing No here, so the caller gets Answer::No.
        if (question.buttons == QuestionButtons::YesNo)
            box.setEscapeButton(QMessageBox::No);
        // The standard buttons keep their roles (Enter, Escape); only their words change.
        const auto name = [&box](QMessageBox::StandardButton button, const std::string& caption) {
            // An empty caption leaves Qt's own word on the button. button() gives null for a
            // button the box lacks, as for Cancel in a two-button question.
            if (!caption.empty() && box.button(button) != nullptr)
                box.button(button)->setText(ToQt(caption));
        };
        name(QMessageBox::Yes, question.buttonCaptions.yes);
        name(QMessageBox::No, question.buttonCaptions.no);
        name(QMessageBox::Cancel, question.buttonCaptions.cancel);
        switch (box.exec()) {
        case QMessageBox::Yes:
            answer = Answer::Yes;
            break;
        case QMessageBox::No:
            answer = Answer::No;
            break;
        // Cancel, and any result other than Yes or No, counts as Cancel.
        default:
            answer = Answer::Cancel;
            break;
        }
    });
    return answer;
}

} // namespace vexlor::desktop
