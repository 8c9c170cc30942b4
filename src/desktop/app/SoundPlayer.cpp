/*
 * Plays named sounds through a single libcanberra context, made on first use and kept until the
 * program ends, and falls back to the application's beep.
 */
#include "desktop/app/SoundPlayer.h"

#include <QApplication>
#include <canberra.h>

namespace vexlor::desktop {
namespace {

class CanberraPlayer : public SoundPlayer {
public:
    CanberraPlayer() {
        if (ca_context_create(&m_context) != CA_SUCCESS)
            m_context = nullptr;
        else
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "SMS Vexlor", nullptr);
    }
    ~CanberraPlayer() override {
        if (m_context != nullptr)
            ca_context_destroy(m_context);
    }
    // The destructor destroys the context, so a copy would destroy it a second time.
    CanberraPlayer(const CanberraPlayer&) = delete;
    CanberraPlayer& operator=(const CanberraPlayer&) = delete;

    void Play(const std::string& eventId) override {
        // ca_context_play returns as soon as the sound is queued with the sound server.
        const int result = m_context != nullptr
                               ? ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventId.c_str(), nullptr)
                               : CA_ERROR_NOTAVAILABLE;
        // A missing context has been turned into an error code above, so both kinds of failure end
        // in the same beep.
        if (result != CA_SUCCESS)
            QApplication::beep();
    }

private:
    ca_context* m_context = nullptr;
};

} // namespace

SoundPlayer& DesktopSoundPlayer() {
    // Built by the first call, not at program start.
    static CanberraPlayer player;
    return player;
}

} // namespace vexlor::desktop
