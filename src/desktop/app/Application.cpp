#include "desktop/app/Application.h"

#include "base/ExceptionLog.h"
#include "base/Version.h"

#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace vexlor::desktop {

namespace {

Application::ErrorBox& ErrorBoxOverride() {
    static Application::ErrorBox box;
    return box;
}

void ShowErrorBox(const QString& caption, const QString& text) {
    if (ErrorBoxOverride()) {
        ErrorBoxOverride()(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("errorBox");
    box.setTextFormat(Qt::PlainText); // an error names files, lists and modem answers
    box.exec();
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
    }
    return false;
}

void Application::ReportError(const std::string& message) {
    // The stack belongs to the throwing thread; the log and the box belong to the user-interface thread.
    const std::string entry = ExceptionEntryText(message, CapturedThrowStack());
    const QString caption = QString::fromUtf8(kApplicationTitle);
    const QString text = QString::fromStdString(ErrorBoxText(message));
    const auto report = [entry, caption, text] {
        ProgramExceptionLog().WriteLog(entry);
        ShowErrorBox(caption, text);
    };
    if (QThread::currentThread() == qApp->thread())
        report();
    else
        QMetaObject::invokeMethod(qApp, report, Qt::QueuedConnection);
}

void Application::ReportCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        ReportError(error.what());
    } catch (...) {
        ReportError("Неизвестная ошибка");
    }
}

void Application::SetErrorBox(ErrorBox box) {
    ErrorBoxOverride() = std::move(box);
}

} // namespace vexlor::desktop
