#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The small coding routines every PDU rests on. PDUs travel as hex text, two upper-case digits per
// octet; readers accept either case. Message text is UTF-8.
namespace vexlor {

// Value of a string of hex digits; a non-hex character counts as 0 without stopping the scan.
std::uint32_t HexToInt(std::string_view hex);

// True when the text can go out in the GSM 7-bit default alphabet: every character is ASCII and has a
// place in the default alphabet or its extension table. The empty text gives true.
bool IsLatinOnly(std::string_view text);

// Septets the text takes in 7-bit coding; an extension-table character counts two (escape + code).
// Only meaningful for a text that passes IsLatinOnly.
std::size_t Gsm7SeptetCount(std::string_view text);

// Packs a text that passes IsLatinOnly into septets, in hex form.
std::string Encode7bit(std::string_view text);

// Unpacks `septets` septets (0-255) from the hex form into UTF-8. False when the hex form is too short;
// `text` then holds what was decoded so far.
bool Decode7bitText(std::string_view hex, unsigned septets, std::string& text);

// As above, but the text starts `skipSeptets` septets into the packed stream (after a user-data header
// and its fill bits). An escape followed by its code counts two septets and gives one character.
bool Decode7bitText(std::string_view hex, unsigned skipSeptets, unsigned septets, std::string& text);

// UTF-8 text as UCS2 hex (four digits per UTF-16 unit, big-endian, no byte-order mark).
std::string EncodeUCS2(std::string_view text);

// UCS2 hex to UTF-8; an incomplete last group is ignored, a lone surrogate becomes "?".
std::string DecodeUCS2(std::string_view hex);

} // namespace vexlor
