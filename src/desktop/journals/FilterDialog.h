#pragma once

#include "base/DateTime.h"

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTimeEdit;

namespace vexlor::desktop {

class NullableDateEdit;

// What the journal filter dialogs ("Фильтр") share: their fields with captions (text edits, check lists,
// date-time pairs) and the rules that load them from a filter and take them back, the "OK" / "Отмена"
// row, and Execute.
class FilterDialog : public QDialog {
    Q_OBJECT
protected:
    FilterDialog(QWidget* parent, const char* objectName);

    // Shows a dialog of type D over the filter modally; on "OK" writes its values into the filter and
    // gives true.
    template <class D, class Filter, class Values>
    static bool Execute(QWidget* parent, Filter& filter, const Values& values) {
        D dialog(parent, filter, values);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        filter = dialog.Taken();
        return true;
    }

    // The fields: the caption is their accessible name and, laid out with AddCaptioned, their label.
    QLineEdit* MakeEdit(const char* name, const char* caption);
    QListWidget* MakeCheckList(const char* name, const char* caption);
    // A date edit with its time picker.
    struct DateTimePair {
        NullableDateEdit* date = nullptr;
        QTimeEdit* time = nullptr;
    };
    DateTimePair MakeDateTime(const char* name, const char* caption);
    // A titled group holding a "с..." and a "по..." pair.
    QGroupBox* MakeRangeGroup(const char* name, const char* title, const DateTimePair& from,
                              const DateTimePair& to);

    // A field with its caption above it: the caption at `row`, the field in the row below.
    void AddCaptioned(QGridLayout* grid, QWidget* field, int row, int column, int columnSpan = 1);
    // The fields above the "OK" / "Отмена" row.
    void LayOut(QGridLayout* fields);

    static void LoadText(QLineEdit* edit, const std::string& text);
    static std::string TakeText(const QLineEdit* edit);
    // The list holds the offered values; a value of the filter is checked when an item equal to it,
    // letter case ignored, exists. Values that are no longer offered are dropped.
    static void LoadCheckList(QListWidget* list, const std::vector<std::string>& offered,
                              const std::vector<std::string>& selected);
    // The checked items in the order of the list.
    static std::vector<std::string> CheckedValues(const QListWidget* list);
    // A set time shows its date and its time of day; an unset one an empty date and 00:00:00.
    static void LoadDateTime(const DateTimePair& pair, TDateTime value);
    // The date plus the time of day when a date is there, else 0.
    static TDateTime TakeDateTime(const DateTimePair& pair);
};

} // namespace vexlor::desktop
