/*
 * Builds the controls of a journal filter and moves values between them and the filter's plain
 * types. A dialog makes the controls first, loads them from a filter, and later takes the values
 * back with the matching function. The functions keep no state: everything lives in the widgets,
 * which belong to their Qt parents.
 */
#include "desktop/journals/FilterControls.h"

#include "desktop/journals/NullableDateEdit.h"
#include "journals/SqlWhere.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>

namespace vexlor::filter_controls {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* caption) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(QString::fromUtf8(caption));
    return edit;
}

// The selection only marks the current row; what counts as chosen is the check mark of each item.
QListWidget* MakeCheckList(QWidget* parent, const char* name, const char* caption) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(QString::fromUtf8(caption));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Object names are built from a prefix and `name`: "From" gives "deFrom" for the date and "tpFrom"
// for the time.
DateTimePair MakeDateTime(QWidget* parent, const char* name, const char* caption) {
    DateTimePair pair;
    pair.date = new NullableDateEdit(parent);
    pair.date->setObjectName(QString("de") + name);
    pair.date->setAccessibleName(QString::fromUtf8(caption));
    // The inner editor is a widget of its own and needs the caption too.
    pair.date->Editor()->setAccessibleName(QString::fromUtf8(caption));
    pair.time = new QTimeEdit(parent);
    pair.time->setObjectName(QString("tp") + name);
    pair.time->setDisplayFormat("HH:mm:ss");
    pair.time->setAccessibleName(QString::fromUtf8(caption) + QString::fromUtf8(" (время)"));
    return pair;
}

void LoadCheckList(QListWidget* list, const std::vector<std::string>& offered,
                   const std::vector<std::string>& selected) {
    list->clear();
    for (const std::string& value : offered) {
        // Constructing the item with the list as parent appends it and gives the list ownership;
        // clear() deletes the old ones.
        auto* item = new QListWidgetItem(Q(value), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        bool checked = false;
        // With "ABC" and "def" offered and "abc" and "x" selected, only "ABC" is checked, and
        // CheckedValues later gives "ABC", in the offered spelling.
        for (const std::string& wanted : selected)
            if (Q(wanted).compare(item->text(), Qt::CaseInsensitive) == 0)
                checked = true;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads the check marks and ignores the selection; with nothing checked the result is empty.
std::vector<std::string> CheckedValues(const QListWidget* list) {
    std::vector<std::string> values;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            values.push_back(list->item(i)->text().toStdString());
    return values;
}

void LoadDateTime(const DateTimePair& pair, TDateTime value) {
    if (!IsTimeSet(value)) {
        // Both controls are reset, so nothing of a previously loaded filter stays visible.
        pair.date->SetDate(std::nullopt);
        pair.time->setTime(QTime(0, 0, 0));
        return;
    }
    const DateTimeParts parts = DecodeDateTime(value);
    pair.date->SetDate(QDate(parts.year, parts.month, parts.day));
    pair.time->setTime(QTime(parts.hour, parts.minute, parts.second));
}

TDateTime TakeDateTime(const DateTimePair& pair) {
    const std::optional<QDate> date = pair.date->Date();
    // Without a date the time picker is ignored: an empty date with 12:30:00 still gives 0, the
    // unset time.
    if (!date)
        return 0;
    const QTime time = pair.time->time();
    // The last part is passed as 0, so the result holds nothing finer than the second shown.
    return EncodeDateTime(
        {date->year(), date->month(), date->day(), time.hour(), time.minute(), time.second(), 0});
}

// Takes over controls that MakeDateTime has already made, so both pairs must exist before the
// call.
QGroupBox* MakeRangeGroup(QWidget* parent, const char* name, const char* title, const DateTimePair& from,
                          const DateTimePair& to) {
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    group->setObjectName(name);
    group->setAccessibleName(QString::fromUtf8(title));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QString::fromUtf8("с..."), group), 0, 0);
    grid->addWidget(from.date, 0, 1);
    grid->addWidget(from.time, 0, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("по..."), group), 1, 0);
    grid->addWidget(to.date, 1, 1);
    grid->addWidget(to.time, 1, 2);
    // Spare width goes to the date column; labels and time pickers keep their size.
    grid->setColumnStretch(1, 1);
    // The four controls were made under another parent; from here they live, hide and are
    // destroyed with the group.
    from.date->setParent(group);
    from.time->setParent(group);
    to.date->setParent(group);
    to.time->setParent(group);
    return group;
}

} // namespace vexlor::filter_controls
