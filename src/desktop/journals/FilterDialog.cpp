/*
 * Gives journal filter dialogs their common parts: factories for named controls, a layout with the
 * OK and cancel row, and pairs of functions that load a value into controls and take it back. A
 * dialog makes its controls, places them in a grid and hands that grid to LayOut. Loading and
 * taking mirror each other, with the widgets as the only store between them. Text crosses between
 * UTF-8 and QString on the way.
 */
#include "desktop/journals/FilterDialog.h"

#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/journals/NullableDateEdit.h"
#include "journals/SqlWhere.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vexlor::desktop {

FilterDialog::FilterDialog(QWidget* parent, const char* objectName) : QDialog(parent) {
    Named(this, objectName, "Фильтр");
    // The title is read back from the accessible name, so the two cannot differ; Named must
    // therefore run first.
    setWindowTitle(accessibleName());
    setModal(true);
}

QLineEdit* FilterDialog::MakeEdit(const char* name, const char* caption) {
    return Named(new QLineEdit(this), name, caption);
}

QListWidget* FilterDialog::MakeCheckList(const char* name, const char* caption) {
    auto* list = Named(new QListWidget(this), name, caption);
    // Selection is separate from the check marks, which alone decide what CheckedValues returns.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

FilterDialog::DateTimePair FilterDialog::MakeDateTime(const char* name, const char* caption) {
    DateTimePair pair;
    // The temporary string lives until the end of the statement, and Named copies the characters
    // into a QString before that.
    pair.date = Named(new NullableDateEdit(this), ("de" + std::string(name)).c_str(), caption);
    // Named reaches only the outer widget, so the inner editor gets the caption separately.
    pair.date->Editor()->setAccessibleName(caption);
    pair.time = Named(new QTimeEdit(this), ("tp" + std::string(name)).c_str(), caption + QString(" (время)"));
    pair.time->setDisplayFormat("HH:mm:ss");
    return pair;
}

// Expects pairs that already exist, lays them out as two rows of label, date and time, and returns
// the group for the caller to place.
QGroupBox* FilterDialog::MakeRangeGroup(const char* name, const char* title, const DateTimePair& from,
                                        const DateTimePair& to) {
    auto* group = Named(new QGroupBox(title, this), name, title);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("с...", group), 0, 0);
    grid->addWidget(from.date, 0, 1);
    grid->addWidget(from.time, 0, 2);
    grid->addWidget(new QLabel("по...", group), 1, 0);
    grid->addWidget(to.date, 1, 1);
    grid->addWidget(to.time, 1, 2);
    grid->setColumnStretch(1, 1);
    // The group becomes the owner of the controls, which were made as children of the dialog.
    from.date->setParent(group);
    from.time->setParent(group);
    to.date->setParent(group);
    to.time->setParent(group);
    return group;
}

// Appends to `made` without clearing it, so several groups can fill one list that LoadBits and
// TakeBits then handle together.
QGroupBox* FilterDialog::MakeCheckGroup(const char* name, const char* title,
                                        std::initializer_list<Check> checks, CheckBits& made) {
    auto* group = Named(new QGroupBox(title, this), name, title);
    auto* layout = new QVBoxLayout(group);
    for (const Check& check : checks) {
        auto* box = Named(new QCheckBox(check.caption, group), check.name, check.caption);
        layout->addWidget(box);
        made.emplace_back(box, check.bit);
    }
    // The stretch takes the spare height, which keeps the boxes together at the top.
    layout->addStretch();
    return group;
}

// Uses two grid rows: a field added at row 0 has its label in row 0 and itself in row 1, so the
// next one below starts at row 2. The label text is the accessible name, which must be set before
// this call.
void FilterDialog::AddCaptioned(QGridLayout* grid, QWidget* field, int row, int column, int columnSpan) {
    auto* caption = new QLabel(field->accessibleName(), this);
    // The buddy lets a mnemonic in the label move the focus to the field.
    caption->setBuddy(field);
    grid->addWidget(caption, row, column, 1, columnSpan);
    grid->addWidget(field, row + 1, column, 1, columnSpan);
}

// Call it once, when the grid is ready: a widget can have only one top-level layout.
void FilterDialog::LayOut(QGridLayout* fields) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    AddOkCancelRow(*this, *layout);
}

void FilterDialog::LoadText(QLineEdit* edit, const std::string& text) {
    edit->setText(ToQt(text));
}

std::string FilterDialog::TakeText(const QLineEdit* edit) {
    return ToUtf8(edit->text());
}

// With boxes for 1, 2 and 4, a set of 5 checks the first and the third, and TakeBits gives 5
// again.
void FilterDialog::LoadBits(const CheckBits& checks, int set) {
    for (const auto& [box, bit] : checks)
        box->setChecked(set & bit);
}

// Starts from 0, so a bit that has no box is not carried over: 13 loaded into boxes for 1, 2 and 4
// comes back as 5.
int FilterDialog::TakeBits(const CheckBits& checks) {
    int set = 0;
    for (const auto& [box, bit] : checks)
        set |= box->isChecked() ? bit : 0;
    return set;
}

void FilterDialog::LoadCheckList(QListWidget* list, const std::vector<std::string>& offered,
                                 const std::vector<std::string>& selected) {
    // Starting from an empty list makes repeated loading possible without doubled items.
    list->clear();
    for (const std::string& value : offered) {
        auto* item = new QListWidgetItem(ToQt(value), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        bool checked = false;
        // Each offered value is compared with all the selected ones, so neither their order nor
        // duplicates among them matter.
        for (const std::string& wanted : selected)
            if (ToQt(wanted).compare(item->text(), Qt::CaseInsensitive) == 0)
                checked = true;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Gives the text of the items, so a value that matched in another letter case comes back as it was
// offered.
std::vector<std::string> FilterDialog::CheckedValues(const QListWidget* list) {
    std::vector<std::string> values;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            values.push_back(ToUtf8(list->item(i)->text()));
    return values;
}

void FilterDialog::LoadDateTime(const DateTimePair& pair, TDateTime value) {
    // An unset time is kept apart from a real date by the empty date edit, which TakeDateTime
    // turns back into 0.
    if (!IsTimeSet(value)) {
        pair.date->SetDate(std::nullopt);
        pair.time->setTime(QTime(0, 0, 0));
        return;
    }
    const DateTimeParts parts = DecodeDateTime(value);
    pair.date->SetDate(QDate(parts.year, parts.month, parts.day));
    pair.time->setTime(QTime(parts.hour, parts.minute, parts.second));
}

TDateTime FilterDialog::TakeDateTime(const DateTimePair& pair) {
    const std::optional<QDate> date = pair.date->Date();
    // The date decides alone: a time of day entered without one is dropped.
    if (!date)
        return 0;
    const QTime time = pair.time->time();
    return EncodeDateTime(
        {date->year(), date->month(), date->day(), time.hour(), time.minute(), time.second(), 0});
}

} // namespace vexlor::desktop
