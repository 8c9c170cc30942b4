/*
 * Decides how one text is sent and builds the hex PDUs for it. PlanOutgoingMessage fixes one
 * coding for the whole text, measures the text in that coding's units, then builds a single PDU or
 * has Split cut the text and builds a PDU per piece under one shared reference. Split takes the
 * counting as a function, so one loop serves septets and UTF-16 units alike. RandomReference
 * matches the reference source's signature and shares one generator across the process.
 */
#include "base/Utf8.h"
#include "pdu/GsmText.h"
#include "pdu/SubmitBuilder.h"

#include <chrono>
#include <mutex>
#include <random>
#include <string_view>

namespace vexlor {
namespace {

// 160 septets of 7 bits fill 140 octets, as do 70 UTF-16 units.
constexpr std::size_t kSingle7bitSeptets = 160;
// The concatenation header costs 8 septets here and 3 units (6 octets) in UCS2: 160 - 8 = 152, 70
// - 3 = 67.
constexpr std::size_t kPart7bitSeptets = 152;
constexpr std::size_t kSingleUcs2Units = 70;
constexpr std::size_t kPartUcs2Units = 67;

// Cuts the text into pieces of at most `limit` units; a character whose units would cross the limit
// (an escaped 7-bit character, a surrogate pair) starts the next piece instead.
template <typename NextCharacter>
std::vector<std::string_view> Split(std::string_view text, std::size_t limit, NextCharacter next) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t used = 0;
    // The step function must move pos forward, or the loop does not end.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t characterStart = pos;
        const std::size_t units = next(text, pos);
        // With 151 septets used and limit 152, "{" costs 2 and makes 153, so this piece closes at
        // 151 and "{" opens the next.
        if (used + units > limit) {
            pieces.push_back(text.substr(start, characterStart - start));
            start = characterStart;
            used = 0;
        }
        used += units;
    }
    // An empty text still gives one, empty, piece.
    if (start < text.size() || pieces.empty())
        pieces.push_back(text.substr(start));
    // The pieces are views into the text, which has to outlive them.
    return pieces;
}

// One byte is one character here, because only ASCII text is sent as 7-bit.
std::size_t NextSeptets(std::string_view text, std::size_t& pos) {
    return Gsm7SeptetCount(text.substr(pos++, 1));
}

std::size_t NextUtf16Units(std::string_view text, std::size_t& pos) {
    return Utf16Units(NextCodePoint(text, pos));
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();)
        units += NextUtf16Units(text, pos);
    return units;
}

} // namespace

OutgoingMessage PlanOutgoingMessage(const std::string& number, const std::string& text, bool report,
                                    const ReferenceSource& reference) {
    OutgoingMessage message;
    message.is7bit = IsLatinOnly(text);
    const bool fitsOne =
        message.is7bit ? Gsm7SeptetCount(text) <= kSingle7bitSeptets : Utf16Length(text) <= kSingleUcs2Units;
    if (fitsOne) {
        message.partCount = 1;
        std::string pdu = ShortSMSTextToPDU(number, text, message.is7bit, report);
        // Measured before pdu is moved into the part.
        const int length = CmgsLength(pdu);
        message.parts.push_back({text, std::move(pdu), length});
        return message;
    }

    message.concatenated = true;
    const std::vector<std::string_view> pieces = message.is7bit ? Split(text, kPart7bitSeptets, NextSeptets)
                                                                : Split(text, kPartUcs2Units, NextUtf16Units);
    message.partCount = static_cast<int>(pieces.size());
    // Returns before a reference is drawn; the header has one octet for the part count.
    if (message.partCount > kMaxParts)
        return message;
    // The range follows the header LongSMSTextToPDU writes: two reference octets for 7-bit, one
    // for UCS2.
    message.reference = reference(message.is7bit ? 0xFFFF : 0xFF);
    for (int index = 0; index < message.partCount; ++index) {
        std::string partText(pieces[static_cast<std::size_t>(index)]);
        std::string pdu = LongSMSTextToPDU(number, partText, index, message.is7bit, message.reference,
                                           message.partCount, report);
        const int length = CmgsLength(pdu);
        message.parts.push_back({std::move(partText), std::move(pdu), length});
    }
    return message;
}

std::uint16_t RandomReference(std::uint16_t upper) {
    static std::mutex guard;
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<unsigned> distribution(0, upper);
    // The generator's state changes with each draw, so draws from several threads must take turns.
    const std::lock_guard lock(guard);
    return static_cast<std::uint16_t>(distribution(generator));
}

} // namespace vexlor
