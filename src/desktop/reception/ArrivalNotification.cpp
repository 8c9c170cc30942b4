#include "desktop/reception/ArrivalNotification.h"

#include "desktop/app/UiThread.h"
#include "desktop/reception/ArrivalPopup.h"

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
