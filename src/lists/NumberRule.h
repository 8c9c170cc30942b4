#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexlor {

// How numbers of a list are read. A Russian operator writes a mobile number as 8XXXXXXXXXX (the domestic
// trunk prefix) just as often as +7XXXXXXXXXX; the network routes only the international form.
struct NumberOptions {
    // "Номера вида 8XXXXXXXXXX считать российскими": an 11-digit number that starts with 8 is stored
    // with 7 instead.
    bool trunkEightIsRussian = true;
};

// The rule for a number cell of a list: an optional "+" followed by 1 to 20 decimal digits; blanks
// (spaces and tabs) around it do not count. Between the digits the usual separators may stand: spaces,
// "-", "." and one pair of brackets around a group of digits, as in "+7 (916) 123-45-67" or
// "8 916 123 45 67". A separator must sit between digits (a bracket may also follow the "+" or start the
// number); anything a mailing could not send to, such as "-5", "0x1F", "$ABC" or "7--900", fails, and so
// does an empty cell.
bool IsValidListNumber(std::string_view text);

// The form a valid number is stored and sent in: the separators and blanks dropped, the "+" kept, and,
// under the option, 8XXXXXXXXXX (with or without "+") turned into 7XXXXXXXXXX. Nothing for a number that
// fails the rule above.
std::optional<std::string> NormalisedListNumber(std::string_view text, const NumberOptions& options);

} // namespace vexlor
