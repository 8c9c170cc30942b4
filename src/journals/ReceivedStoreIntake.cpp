#include "journals/ReceivedStoreIntake.h"

#include "base/FillIn.h"

namespace vexlor {

IntakeResult ReceivedStoreIntake::TakeStoredMessage(const std::string& pduLine,
                                                    const IntakeContext& context) {
    TSMSDeliver sms;
    const int code = DeliverResultCode(ParseReceivedSMS(pduLine, CurrentLocalYear(), sms));
    if (code != 0) {
        // 4: not an SMS-DELIVER (a status report kept by the modem), which is not a received message.
        if (code != 4 && m_log) {
            m_log(FillIn("Read SMS parse error: %d\r", {code}));
        }
        return IntakeResult::Unreadable;
    }
    return m_store.StoreReceivedSMS(sms, ReceptionContext{context.timeZone, context.startTime, context.imei})
               ? IntakeResult::Stored
               : IntakeResult::AlreadyStored;
}

} // namespace vexlor
