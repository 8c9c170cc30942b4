#include "desktop/app/Application.h"

#include "base/ExceptionLog.h"
#include "base/SystemErrorText.h"
#include "base/Version.h"
#include "desktop/app/QtText.h"
#include "desktop/app/UiThread.h"
#include "store/StoreError.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <system_error>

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

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // However the event loop has ended, no box is shown for a worker after it.
    connect(this, &QCoreApplication::aboutToQuit, this, [] { StopAnswering(); });
    LoadQtTranslation(QtTranslationsFolder());
}

QString Application::QtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool Application::LoadQtTranslation(const QString& folder) {
    removeTranslator(&m_qtTranslation);
    // The program's own texts are Russian whatever LANG says, so Qt's are too.
    if (!m_qtTranslation.load(QStringLiteral("qtbase_ru"), folder)) {
        const QByteArray file = (folder + "/qtbase_ru.qm").toUtf8();
        std::fprintf(stderr,
                     "Не найден перевод Qt на русский язык (%s): стандартные кнопки и диалоги будут на "
                     "английском. Его дает пакет qt6-translations-l10n.\n",
                     file.constData());
        return false;
    }
    installTranslator(&m_qtTranslation);
    return true;
}

bool Application::event(QEvent* event) {
    if (event->type() != QEvent::Quit)
        return QApplication::event(event);
    // The last window was closed or QApplication::quit was called: Qt closes the windows and ends every
    // event loop. A worker's question, waiting or to come, is answered Cancel from now on, so that each
    // worker finishes without the interface and the windows that wait for theirs can go.
    StopAnswering();
    const bool handled = QApplication::event(event);
    // A window refused to close and the program goes on.
    if (!event->isAccepted())
        ResumeAnswering();
    return handled;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
    }
    return false;
}

void Application::ReportError(const std::string& message) {
    ReportError(message, message);
}

void Application::ReportError(const std::string& message, const std::string& shown) {
    // The stack belongs to the throwing thread; the log and the box belong to the user-interface thread.
    const std::string entry = ExceptionEntryText(message, CapturedThrowStack());
    const QString caption = ToQt(kApplicationTitle);
    const QString text = ToQt(ErrorBoxText(shown));
    const auto report = [entry, caption, text] {
        ProgramExceptionLog().WriteLog(entry);
        ShowErrorBox(caption, text);
    };
    if (QThread::currentThread() == qApp->thread())
        report();
    else
        QueueOn(qApp, report);
}

void Application::ReportCurrentException() {
    try {
        throw;
    } catch (const StoreError& error) {
        // SQLite's message and the statement go to the log; the box says it in the user's words.
        ReportError(error.what(), StoreErrorText(error));
    } catch (const std::system_error& error) {
        // The code's text in the user's words in the box; the log keeps the system's own.
        ReportError(error.what(), SystemErrorMessage(error));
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
