#pragma once

#include <cstdint>

namespace vexlor {

enum class TextAlphabet { Gsm7bit, Ucs2, Unsupported };

// The alphabet of a TP-DCS value by its coding group (TS 23.038): general data coding and automatic
// deletion groups by bits 3-2, message-waiting groups 1100/1101 as 7-bit and 1110 as UCS2, the
// data coding/message class group by bit 2. Compressed text, 8-bit data and reserved codings are
// Unsupported.
TextAlphabet AlphabetOfDcs(std::uint8_t dcs);

} // namespace vexlor
