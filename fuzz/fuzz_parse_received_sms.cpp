// Any text given as an SMS-DELIVER PDU: a result code 0-14, never a crash.
#include "FuzzInput.h"
#include "pdu/DeliverParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string pdu = PduTextFromFuzzInput(data, size);
    vexlor::TSMSDeliver sms;
    const int result = vexlor::DeliverResultCode(vexlor::ParseReceivedSMS(pdu, 2026, sms));
    if (result < 0 || result > 14)
        std::abort();
    return 0;
}
