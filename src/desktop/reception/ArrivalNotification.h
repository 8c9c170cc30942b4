#pragma once

#include "base/EventCommand.h"
#include "base/Settings.h"
#include "desktop/app/SoundPlayer.h"
#include "journals/ReceivedStore.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

class QWidget;

namespace vexlor::desktop {

class ArrivalPopup;

// NotifyArrival of the main window: the taskbar alert, the new-mail sound and the sliding popup, as the
// notification settings say. Callable from any thread (the reception's worker, a mailing's); the work is
// done on the user-interface thread, where the popup is created.
class ArrivalNotification : public QObject, public ArrivalNotifier {
    Q_OBJECT
public:
    // `params` are the main window's settings, read at every arrival; `window` is the window to flash.
    ArrivalNotification(const NotifyParams& params, QWidget* window, SoundPlayer* sounds = nullptr,
                        QObject* parent = nullptr);

    ~ArrivalNotification() override;
    void NotifyArrival(const std::string& sender, const std::string& text) override;
    // "Выполнять при получении СМС": the command of the settings, handed the stored message and run on a
    // thread of its own (EventCommandRunner); only a command that cannot be started is said, by
    // `cannotStart` on the user-interface thread.
    void ArrivalStored(const ReceivedLogRow& record) override;
    std::function<void(const std::string& text)> cannotStart;

    // Seams for tests: how the window is flashed and where the work area is.
    std::function<void(QWidget*)> alert;
    std::function<QRect()> workArea;

signals:
    void popupShown(vexlor::desktop::ArrivalPopup* popup);

private:
    void Notify(const std::string& sender, const std::string& text);
    void RunCommand(const ReceivedLogRow& record);

    const NotifyParams& m_params;
    QPointer<QWidget> m_window;
    SoundPlayer* m_sounds;
    std::unique_ptr<EventCommandRunner> m_commands; // made at the first command
};

} // namespace vexlor::desktop
