#include "desktop/reception/ArrivalNotification.h"

#include "base/TextTrim.h"
#include "base/TrafficLog.h"
#include "desktop/app/UiThread.h"
#include "desktop/reception/ArrivalPopup.h"
#include "journals/JournalEvents.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace vexlor::desktop {

ArrivalNotification::ArrivalNotification(const NotifyParams& params, QWidget* window, SoundPlayer* sounds,
                                         QObject* parent)
    : QObject(parent), m_params(params), m_window(window),
      m_sounds(sounds != nullptr ? sounds : &DesktopSoundPlayer()) {
    // Flashes the taskbar entry until the window comes to the foreground.
    alert = [](QWidget* w) { QApplication::alert(w, 0); };
    workArea = [] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    };
}

// Ends the command still running: the program does not wait for it to quit.
ArrivalNotification::~ArrivalNotification() = default;

void ArrivalNotification::ArrivalStored(const ReceivedLogRow& record) {
    if (QThread::currentThread() == thread()) {
        RunCommand(record);
        return;
    }
    QueueOn(this, [this, record] { RunCommand(record); });
}

void ArrivalNotification::RunCommand(const ReceivedLogRow& record) {
    if (TrimBlanks(m_params.RunOnReceive).empty())
        return;
    std::vector<std::string> argv;
    try {
        argv = SplitCommandLine(m_params.RunOnReceive);
    } catch (const EventCommandLineError& error) {
        if (cannotStart)
            cannotStart(error.what());
        return;
    }
    if (!m_commands) {
        EventCommandRunner::Options options;
        options.waitAtEnd = false;
        options.log = [](const std::string& line) { AddLog(line + "\r", LogKind::PR_R); };
        // The runner ends with this object, so it never posts to one that is gone.
        options.cannotStart = [this](const std::string& text) {
            QueueOn(this, [this, text] {
                if (cannotStart)
                    cannotStart(text);
            });
        };
        m_commands = std::make_unique<EventCommandRunner>(std::move(options));
    }
    m_commands->Post(ReceiveEventJob(argv, record));
}

void ArrivalNotification::NotifyArrival(const std::string& sender, const std::string& text) {
    if (QThread::currentThread() == thread()) {
        Notify(sender, text);
        return;
    }
    // The caller goes on at once; nothing of the notification waits for the operator.
    QueueOn(this, [this, sender, text] { Notify(sender, text); });
}

void ArrivalNotification::Notify(const std::string& sender, const std::string& text) {
    if (m_params.FlashOnToolBar && alert && !m_window.isNull())
        alert(m_window.data());
    if (m_params.SoundNotify)
        m_sounds->Play(kArrivalSound);
    if (!m_params.UsePopup)
        return;
    ArrivalPopup* popup = nullptr;
    try {
        popup = new ArrivalPopup(sender, text, m_params);
        popup->ShowAt(workArea());
    } catch (...) {
        // A popup that could not be made is dropped; the message is stored all the same.
        delete popup;
        return;
    }
    emit popupShown(popup);
}

} // namespace vexlor::desktop
