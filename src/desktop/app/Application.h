#pragma once

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <functional>
#include <string>

namespace vexlor::desktop {

// The application object. Every exception that an event handler lets through reaches notify(): it is
// written to the exception log with the stack captured where it was thrown and shown in the error box,
// and the program goes on with the next event. When the application quits, the workers' questions are
// no longer waited for (StopAnswering in UiThread.h). Qt's standard buttons and dialogs speak Russian,
// like the program's own texts, whatever the locale.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Loads Qt's Russian texts (qtbase_ru.qm) from `folder`, Qt's translations folder by default. When
    // the file is missing, says so on the standard error and the standard texts stay English.
    bool LoadQtTranslation(const QString& folder);
    static QString QtTranslationsFolder();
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

private:
    QTranslator m_qtTranslation;
};

} // namespace vexlor::desktop
