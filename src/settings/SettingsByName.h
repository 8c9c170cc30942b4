#pragma once

#include "base/Settings.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vexlor {

// The settings under the names of the settings store, for `smsvexlor-cli config`: each value as text the
// way the store keeps it (numbers in decimal, booleans 0 or 1, enumerations as their numbers).

// A setting name the store does not have, or a value it cannot take; the text is the user's line.
class SettingValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every setting's name, in the store's order.
const std::vector<std::string>& SettingNames();
// The setting's value as text; SettingValueError for an unknown name.
std::string SettingText(const AppSettings& settings, const std::string& name);
// Sets the setting from text: a boolean takes 0, 1, true or false; a number must be a whole number within
// the range the program keeps it in (the pause 0..60, the report wait 1..60, an enumeration its numbers).
// SettingValueError, with nothing changed, for an unknown name or a value it cannot take.
void SetSettingText(AppSettings& settings, const std::string& name, const std::string& value);

} // namespace vexlor
