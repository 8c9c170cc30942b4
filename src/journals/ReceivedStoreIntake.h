#pragma once

#include "journals/ReceivedStore.h"
#include "link/StoredMessageIntake.h"

namespace vexlor {

// Hands the messages read from the modem's memory to the received-message store.
class ReceivedStoreIntake : public StoredMessageIntake {
public:
    ReceivedStoreIntake(ReceivedStore& store, ProgramLog log) : m_store(store), m_log(std::move(log)) {}
    IntakeResult TakeStoredMessage(const std::string& pduLine, const IntakeContext& context) override;

private:
    ReceivedStore& m_store;
    ProgramLog m_log;
};

} // namespace vexlor
