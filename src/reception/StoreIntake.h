#pragma once

#include "journals/ReceivedStore.h"
#include "link/StoredMessageIntake.h"

namespace vexlor {

// Hands the modem's SIM listing of a preparation to the received-message store.
class ReceivedStoreIntake : public StoredMessageIntake {
public:
    explicit ReceivedStoreIntake(ReceivedStore& store) : m_store(store) {}
    void ImportStoredMessages(const std::string& listing, int timeZone, TDateTime startTime,
                              const std::string& imei) override;

private:
    ReceivedStore& m_store;
};

} // namespace vexlor
