#pragma once

#include "base/DateTime.h"

#include <QString>
#include <string>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QTimeEdit;
class QWidget;

namespace vexlor {

class NullableDateEdit;

// The controls both journal filter dialogs share: text edits, check lists and date-time pairs, with the
// rules that load them from a filter and take them back.
namespace filter_controls {

QString Q(const std::string& text);
QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* caption);
QListWidget* MakeCheckList(QWidget* parent, const char* name, const char* caption);

// A date edit with its time picker.
struct DateTimePair {
    NullableDateEdit* date = nullptr;
    QTimeEdit* time = nullptr;
};
DateTimePair MakeDateTime(QWidget* parent, const char* name, const char* caption);

// The list holds the offered values; a value of the filter is checked when an item equal to it, letter
// case ignored, exists. Values that are no longer offered are dropped.
void LoadCheckList(QListWidget* list, const std::vector<std::string>& offered,
                   const std::vector<std::string>& selected);
// The checked items in the order of the list.
std::vector<std::string> CheckedValues(const QListWidget* list);

// A set time shows its date and its time of day; an unset one an empty date and 00:00:00.
void LoadDateTime(const DateTimePair& pair, TDateTime value);
// The date plus the time of day when a date is there, else 0.
TDateTime TakeDateTime(const DateTimePair& pair);

// A titled group holding a "с..." and a "по..." pair.
QGroupBox* MakeRangeGroup(QWidget* parent, const char* name, const char* title, const DateTimePair& from,
                          const DateTimePair& to);

} // namespace filter_controls
} // namespace vexlor
