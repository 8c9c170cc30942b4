#pragma once

#include "base/DateTime.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTimeEdit;

namespace vexlor::desktop {

class NullableDateEdit;

// What the journal filter dialogs ("Фильтр") share whatever their filter: the fields and their captions,
// the rules that load a field and take it back, and the "OK" / "Отмена" row under the fields.
class FilterDialog : public QDialog {
    Q_OBJECT
protected:
    FilterDialog(QWidget* parent, const char* objectName);

    // A date edit with its time picker.
    struct DateTimePair {
        NullableDateEdit* date = nullptr;
        QTimeEdit* time = nullptr;
    };
    // A check box of a group and the bit of the filter's set it stands for.
    struct Check {
        const char* name;
        const char* caption;
        int bit;
    };

    // The fields: the caption is their accessible name and, laid out with AddCaptioned, their label.
    QLineEdit* MakeEdit(const char* name, const char* caption);
    QListWidget* MakeCheckList(const char* name, const char* caption);
    DateTimePair MakeDateTime(const char* name, const char* caption);
    // A titled group holding a "с..." and a "по..." pair.
    QGroupBox* MakeRangeGroup(const char* name, const char* title, const DateTimePair& from,
                              const DateTimePair& to);
    // A check box made, with its bit.
    using CheckBits = std::vector<std::pair<QCheckBox*, int>>;
    // A titled group of check boxes, one under the other; `made` gets them.
    QGroupBox* MakeCheckGroup(const char* name, const char* title, std::initializer_list<Check> checks,
                              CheckBits& made);

    // A field with its caption above it: the caption at `row`, the field in the row below.
    void AddCaptioned(QGridLayout* grid, QWidget* field, int row, int column, int columnSpan = 1);
    // The fields above the "OK" / "Отмена" row.
    void LayOut(QGridLayout* fields);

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
    static void LoadText(QLineEdit* edit, const std::string& text);
    static std::string TakeText(const QLineEdit* edit);
    // A box is checked when its bit is in the set; the set taken back holds the bits of the checked ones.
    static void LoadBits(const CheckBits& checks, int set);
    static int TakeBits(const CheckBits& checks);
};

// The filter dialog D over filters of type Filter, offering Values: each field is bound to its member of
// the filter as it is made, so that loading the filter and taking it back name every field once.
template <class D, class Filter, class Values> class BoundFilterDialog : public FilterDialog {
public:
    // Shows the dialog modally; on "OK" writes its values into the filter and gives true.
    static bool Execute(QWidget* parent, Filter& filter, const Values& values) {
        D dialog(parent, filter, values);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        filter = dialog.Taken();
        return true;
    }

    // The filter as the fields hold it.
    Filter Taken() const {
        Filter filter;
        for (const auto& take : m_take)
            take(filter);
        return filter;
    }

protected:
    using FilterDialog::FilterDialog;

    // A date and time field: its name after "de" and "tp", its caption, the time of the filter it holds.
    struct TimeField {
        const char* name;
        const char* caption;
        TDateTime Filter::*member;
    };

    QLineEdit* Edit(const char* name, const char* caption, std::string Filter::*member) {
        QLineEdit* edit = MakeEdit(name, caption);
        Bind([=](const Filter& filter) { LoadText(edit, filter.*member); },
             [=](Filter& filter) { filter.*member = TakeText(edit); });
        return edit;
    }
    QListWidget* CheckList(const char* name, const char* caption, const std::vector<std::string>& offered,
                           std::vector<std::string> Filter::*member) {
        QListWidget* list = MakeCheckList(name, caption);
        Bind([=](const Filter& filter) { LoadCheckList(list, offered, filter.*member); },
             [=](Filter& filter) { filter.*member = CheckedValues(list); });
        return list;
    }
    QGroupBox* TimeRange(const char* name, const char* title, TimeField from, TimeField to) {
        const DateTimePair fromPair = TimeOf(from);
        const DateTimePair toPair = TimeOf(to);
        return MakeRangeGroup(name, title, fromPair, toPair);
    }
    // A group of check boxes for the bits of one set of the filter.
    QGroupBox* Checks(const char* name, const char* title, std::initializer_list<Check> checks,
                      int Filter::*member) {
        CheckBits made;
        QGroupBox* group = MakeCheckGroup(name, title, checks, made);
        Bind([=](const Filter& filter) { LoadBits(made, filter.*member); },
             [=](Filter& filter) { filter.*member = TakeBits(made); });
        return group;
    }

    // Shows the filter in the fields.
    void Load(const Filter& filter) const {
        for (const auto& load : m_load)
            load(filter);
    }

private:
    DateTimePair TimeOf(const TimeField& field) {
        const DateTimePair pair = MakeDateTime(field.name, field.caption);
        Bind([pair, member = field.member](const Filter& filter) { LoadDateTime(pair, filter.*member); },
             [pair, member = field.member](Filter& filter) { filter.*member = TakeDateTime(pair); });
        return pair;
    }
    void Bind(std::function<void(const Filter&)> load, std::function<void(Filter&)> take) {
        m_load.push_back(std::move(load));
        m_take.push_back(std::move(take));
    }

    std::vector<std::function<void(const Filter&)>> m_load;
    std::vector<std::function<void(Filter&)>> m_take;
};

} // namespace vexlor::desktop
