#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexlor {

// One SMS-SUBMIT that fits into one SMS. `number` holds digits only (international form without "+").
std::string ShortSMSTextToPDU(const std::string& number, const std::string& text, bool is7bit, bool report);

// One part of a concatenated SMS-SUBMIT; partIndex counts from 0.
std::string LongSMSTextToPDU(const std::string& number, const std::string& partText, int partIndex,
                             bool is7bit, std::uint16_t reference, int partCount, bool report);

// The octet count that follows "AT+CMGS=": the PDU without its SMSC field.
int CmgsLength(const std::string& pdu);

inline constexpr int kMaxParts = 255;

struct OutgoingPart {
    std::string text;
    std::string pdu;
    int cmgsLength = 0;
};

// How a mailing sends one message: coding, single or concatenated, reference, the part texts and PDUs.
struct OutgoingMessage {
    bool is7bit = true;
    bool concatenated = false;
    std::uint16_t reference = 0;
    int partCount = 0;               // the parts a complete send takes, also when it is over kMaxParts
    std::vector<OutgoingPart> parts; // empty when partCount > kMaxParts
};

// Draws a concatenation reference uniformly from 0..upper.
using ReferenceSource = std::function<std::uint16_t(std::uint16_t upper)>;

// Plans one message; `reference` is drawn only for a concatenated message (0-65535 for 7-bit,
// 0-255 for UCS2). A text that would need more than kMaxParts parts gets no parts.
OutgoingMessage PlanOutgoingMessage(const std::string& number, const std::string& text, bool report,
                                    const ReferenceSource& reference);

// The program's reference source: a generator seeded from the clock once per process.
std::uint16_t RandomReference(std::uint16_t upper);

} // namespace vexlor
