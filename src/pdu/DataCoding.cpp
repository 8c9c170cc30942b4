/*
 * Picks the alphabet of a data coding octet by its high four bits first, then by the lower bits
 * that matter in that group.
 */
#include "pdu/DataCoding.h"

namespace vexlor {

TextAlphabet AlphabetOfDcs(std::uint8_t dcs) {
    const unsigned group = dcs >> 4;
    if (group <= 0x7) {
        if (dcs & 0x20) // compressed
            return TextAlphabet::Unsupported;
        // 0x08 gives 2 here and so Ucs2; 0x04 gives 1, which is 8-bit data and refused.
        switch ((dcs >> 2) & 3) {
        case 0:
            return TextAlphabet::Gsm7bit;
        case 2:
            return TextAlphabet::Ucs2;
        default:
            return TextAlphabet::Unsupported;
        }
    }
    switch (group) {
    case 0xC:
    case 0xD:
        return TextAlphabet::Gsm7bit;
    case 0xE:
        return TextAlphabet::Ucs2;
    case 0xF:
        return (dcs & 0x04) ? TextAlphabet::Unsupported : TextAlphabet::Gsm7bit;
    default:
        return TextAlphabet::Unsupported;
    }
}

} // namespace vexlor
