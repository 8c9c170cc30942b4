/*
 * Packs the listing's zone, start time and IMEI into one ReceptionContext and forwards them to the
 * store.
 */
#include "reception/StoreIntake.h"

namespace vexlor {

void ReceivedStoreIntake::ImportStoredMessages(const std::string& listing, int timeZone, TDateTime startTime,
                                               const std::string& imei) {
    m_store.ImportStoredMessages(listing, ReceptionContext{timeZone, startTime, imei});
}

} // namespace vexlor
