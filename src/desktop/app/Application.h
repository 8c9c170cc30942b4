#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

namespace vexlor::desktop {

// The application object. Every exception that an event handler lets through reaches notify(): it is
// written to the exception log with the stack captured where it was thrown and shown in the error box,
// and the program goes on with the next event. When the application quits, the workers' questions are
// no longer waited for (StopAnswering in UiThread.h).
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    bool event(QEvent* event) override;

    // Logs and shows an error that ended an operation (the current exception when called from a catch).
    // A database error is shown in the user's words (StoreErrorText), its SQLite text only logged.
    static void ReportError(const std::string& message);
    // Logs `message` and shows `shown`.
    static void ReportError(const std::string& message, const std::string& shown);
    static void ReportCurrentException();

    // Tests replace the error box to look at it without a modal loop.
    using ErrorBox = std::function<void(const QString& caption, const QString& text)>;
    static void SetErrorBox(ErrorBox box);
};

} // namespace vexlor::desktop
