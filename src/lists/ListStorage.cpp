#include "lists/ListStorage.h"

#include "lists/ListText.h"
#include "store/StoreError.h"
#include "store/TextCase.h"
#include "store/Transaction.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace vexlor {

std::vector<TListName> ReadListNames(Database& db) {
    std::vector<TListName> catalogue;
    auto select = db.Prepare("select * from List order by ID");
    while (select.Step())
        catalogue.push_back(
            TListName{select.Int("ID"), TrimBlanks(select.Text("Name")), TrimBlanks(select.Text("TextSMS"))});
    return catalogue;
}

const TListName* FindListName(const std::vector<TListName>& catalogue, const std::string& name) {
    const std::string wanted = UpperCase(name);
    for (const TListName& entry : catalogue)
        if (UpperCase(entry.Name) == wanted)
            return &entry;
    return nullptr;
}

std::int64_t AddList(Database& db, const std::string& name, const std::string& text) {
    db.Prepare("insert into List (Name, TextSMS) values (:prmStr, :prmStr2)")
        .BindText("prmStr", name)
        .BindText("prmStr2", text)
        .Execute();
    return db.LastInsertId();
}

void UpdateListText(Database& db, std::int64_t id, const std::string& text) {
    const int changed = db.Prepare("update List set TextSMS=:prmStr where ID=:prmInt")
                            .BindText("prmStr", text)
                            .BindInt("prmInt", id)
                            .Execute();
    if (changed == 0)
        throw ListNotFoundError();
}

namespace {

// Values of one number go in with one statement per up to this many columns: far fewer statement runs
// than one per cell, which is most of the cost of a long save.
constexpr int kValuesPerStatement = 64;

std::string ValueParameter(int index) {
    return index == 0 ? ":prmStr" : ":prmStr" + std::to_string(index + 1);
}

// "insert into UserValues (NumberID, Val) values (:prmInt, :prmStr), (:prmInt, :prmStr2), ..." for
// `count` values, inserted (and so numbered) in the order written.
Statement PrepareValueInsert(Database& db, int count) {
    std::string sql = "insert into UserValues (NumberID, Val) values ";
    for (int i = 0; i < count; ++i)
        sql += (i == 0 ? "(:prmInt, " : ", (:prmInt, ") + ValueParameter(i) + ")";
    return db.Prepare(sql);
}

// Numbers per insert on a server, where each statement costs a round trip.
constexpr int kNumbersPerServerStatement = 500;

// Adds the numbers of rows first..first+count-1 in one statement; gives their IDs in row order (the
// identity is drawn row after row, so the IDs sorted are the rows in order).
std::vector<std::int64_t> AddNumbersAtOnce(Database& db, std::int64_t id, const NumberGrid& grid, int first,
                                           int count) {
    std::string sql = "insert into NumberList (ListID, Number) values ";
    for (int i = 0; i < count; ++i)
        sql += (i == 0 ? "(:prmInt, " : ", (:prmInt, ") + ValueParameter(i) + ")";
    auto insert = db.Prepare(sql + " returning ID");
    insert.BindInt("prmInt", id);
    for (int i = 0; i < count; ++i)
        insert.BindText(ValueParameter(i), grid.Number(first + i));
    std::vector<std::int64_t> ids;
    while (insert.Step())
        ids.push_back(insert.Int("ID"));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The values of the rows first.. (IDs `ids`), many to a statement, in row and then column order: the
// order of their IDs, which is the order they are read back in.
void AddValuesAtOnce(Database& db, const NumberGrid& grid, int first, const std::vector<std::int64_t>& ids,
                     int userColumns) {
    constexpr int kPairsPerStatement = 1000;
    std::vector<std::pair<std::int64_t, const std::string*>> pairs;
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (int column = 0; column < userColumns; ++column)
            pairs.emplace_back(
                ids[i], &grid.Cell(NumberGrid::kFirstUserColumn + column, first + static_cast<int>(i)));
    for (std::size_t start = 0; start < pairs.size(); start += kPairsPerStatement) {
        const std::size_t count = std::min<std::size_t>(kPairsPerStatement, pairs.size() - start);
        std::string sql = "insert into UserValues (NumberID, Val) values ";
        for (std::size_t i = 0; i < count; ++i)
            sql += (i == 0 ? "(:prmId" : ", (:prmId") + std::to_string(i) + ", :prmVal" + std::to_string(i) +
                   ")";
        auto insert = db.Prepare(sql);
        for (std::size_t i = 0; i < count; ++i) {
            insert.BindInt("prmId" + std::to_string(i), pairs[start + i].first);
            insert.BindText("prmVal" + std::to_string(i), *pairs[start + i].second);
        }
        insert.Execute();
    }
}

} // namespace

void WriteListRows(Database& db, std::int64_t id, const NumberGrid& grid) {
    if (grid.IsBlank())
        return;
    Transaction transaction(db);
    auto addNumber = db.Prepare("insert into NumberList (ListID, Number) values (:prmInt, :prmStr)");
    addNumber.BindInt("prmInt", id);
    const int userColumns = grid.UserColumnCount();
    const int fullChunk = std::min(userColumns, kValuesPerStatement);
    const int lastChunk = userColumns % kValuesPerStatement;
    std::optional<Statement> addFull;
    std::optional<Statement> addLast;
    if (fullChunk > 0)
        addFull.emplace(PrepareValueInsert(db, fullChunk));
    if (lastChunk > 0 && lastChunk != fullChunk)
        addLast.emplace(PrepareValueInsert(db, lastChunk));

    // On a server every statement is a round trip: the numbers and values go in many to a statement.
    if (db.Kind() == Database::Engine::Postgres) {
        for (int row = 1; row <= grid.DataRowCount(); row += kNumbersPerServerStatement) {
            const int count = std::min(kNumbersPerServerStatement, grid.DataRowCount() - row + 1);
            const std::vector<std::int64_t> ids = AddNumbersAtOnce(db, id, grid, row, count);
            if (static_cast<int>(ids.size()) != count)
                throw StoreError("the database did not give the identifiers of the numbers added");
            AddValuesAtOnce(db, grid, row, ids, userColumns);
        }
        transaction.Commit();
        return;
    }
    for (int row = 1; row <= grid.DataRowCount(); ++row) {
        addNumber.BindText("prmStr", grid.Number(row));
        addNumber.Execute();
        addNumber.Reset();
        const std::int64_t numberId = db.LastInsertId();
        for (int first = 0; first < userColumns; first += kValuesPerStatement) {
            const int count = std::min(kValuesPerStatement, userColumns - first);
            Statement& insert = count == fullChunk ? *addFull : *addLast;
            insert.BindInt("prmInt", numberId);
            for (int i = 0; i < count; ++i)
                insert.BindText(ValueParameter(i), grid.Cell(NumberGrid::kFirstUserColumn + first + i, row));
            insert.Execute();
            insert.Reset();
        }
    }
    transaction.Commit();
}

void DeleteListRows(Database& db, std::int64_t id) {
    Transaction transaction(db);
    db.Prepare("delete from UserValues where NumberID in (select ID from NumberList where ListID=:prmInt)")
        .BindInt("prmInt", id)
        .Execute();
    db.Prepare("delete from NumberList where ListID=:prmInt").BindInt("prmInt", id).Execute();
    transaction.Commit();
}

namespace {

// The walk over the values in ID order: number row by number row, the values that follow while
// they belong to that number go into its user columns. Used when the values of the list are not stored
// number by number (written by hand or by another program), where the ID order can interleave them.
void FillInValueIdOrder(Database& db, std::int64_t id,
                        std::vector<std::pair<std::int64_t, std::string>>& numberRows, NumberGrid& grid) {
    auto values = db.Prepare("select b.NumberID, b.Val from NumberList a inner join UserValues b on "
                             "a.ID=b.NumberID where a.ListId=:prmInt order by b.id");
    values.BindInt("prmInt", id);
    struct Value {
        std::int64_t numberId;
        std::string text;
    };
    std::vector<Value> valueRows;
    while (values.Step())
        valueRows.push_back(Value{values.IntAt(0), values.TextAt(1)});
    int userColumns = 0;
    while (static_cast<std::size_t>(userColumns) < valueRows.size() &&
           valueRows[static_cast<std::size_t>(userColumns)].numberId == valueRows.front().numberId)
        ++userColumns;
    grid.SetSize(userColumns + 2, static_cast<int>(numberRows.size()) + 1);
    std::size_t next = 0;
    int row = 1;
    for (auto& [numberId, number] : numberRows) {
        grid.SetCell(NumberGrid::kNumberColumn, row, std::move(number));
        int col = NumberGrid::kFirstUserColumn;
        for (; next < valueRows.size() && valueRows[next].numberId == numberId; ++next, ++col)
            grid.SetCell(col, row, std::move(valueRows[next].text)); // beyond the last column: not shown
        ++row;
    }
}

} // namespace

void ShowList(Database& db, std::int64_t id, ListEditor& editor) {
    auto numbers = db.Prepare("select ID, Number from NumberList where ListID=:prmInt order by id");
    numbers.BindInt("prmInt", id);
    std::vector<std::pair<std::int64_t, std::string>> numberRows;
    while (numbers.Step())
        numberRows.emplace_back(numbers.IntAt(0), numbers.TextAt(1));

    editor.ClearList();
    if (numberRows.empty())
        return;
    editor.SetGridEditing();
    NumberGrid& grid = editor.grid;

    // The values come number by number, in the order of the (ListID, ID) and (NumberID, ID) indexes, so
    // no sort runs and each row of the grid is filled in one go. A save writes a number's values right
    // after the number, so this is the order of the value IDs as well; the first value whose ID is not
    // above the one before proves otherwise, and then the list is read again in value ID order.
    auto values = db.Prepare("select b.ID, b.NumberID, b.Val from NumberList a inner join UserValues b on "
                             "a.ID=b.NumberID where a.ListId=:prmInt order by a.ID, b.ID");
    values.BindInt("prmInt", id);
    bool more = values.Step();
    // The user columns: as many as the first number with values has.
    int userColumns = 0;
    std::vector<std::string> firstValues;
    const std::int64_t firstNumberId = more ? values.IntAt(1) : 0;
    std::int64_t lastValueId = 0;
    bool inIdOrder = true;
    for (; more && values.IntAt(1) == firstNumberId; more = values.Step(), ++userColumns) {
        inIdOrder = inIdOrder && (userColumns == 0 || values.IntAt(0) > lastValueId);
        lastValueId = values.IntAt(0);
        firstValues.push_back(values.TextAt(2));
    }
    const int rows = static_cast<int>(numberRows.size());
    grid.SetSize(userColumns + 2, rows + 1);

    std::vector<std::string> cells;
    for (int row = 1; row <= rows && inIdOrder; ++row) {
        auto& [numberId, number] = numberRows[static_cast<std::size_t>(row) - 1];
        cells.clear();
        cells.reserve(static_cast<std::size_t>(userColumns) + 2); // room for the row-number column
        cells.push_back(std::move(number));
        if (numberId == firstNumberId) {
            for (std::string& value : firstValues)
                cells.push_back(std::move(value));
        } else {
            for (; more && values.IntAt(1) == numberId; more = values.Step()) {
                if (values.IntAt(0) <= lastValueId) {
                    inIdOrder = false;
                    break;
                }
                lastValueId = values.IntAt(0);
                if (static_cast<int>(cells.size()) <= userColumns) // beyond the last column: not shown
                    cells.push_back(values.TextAt(2));
            }
        }
        grid.SetRow(row, std::move(cells));
    }
    if (inIdOrder && !more)
        return;
    // Start again from the stored rows (the numbers went into the grid).
    numberRows.clear();
    numbers.Reset();
    while (numbers.Step())
        numberRows.emplace_back(numbers.IntAt(0), numbers.TextAt(1));
    grid.Reset();
    grid.SetEditing();
    FillInValueIdOrder(db, id, numberRows, grid);
}

bool ListActiveByID(Database& db, std::int64_t id) {
    auto select = db.Prepare("select * from List where ID=:prmInt");
    select.BindInt("prmInt", id);
    return select.Step() && select.Bool("Active");
}

bool ListActiveByName(Database& db, const std::string& name) {
    auto select = db.Prepare("select * from List where upper(Name)=upper(:prmStr)");
    select.BindText("prmStr", name);
    return select.Step() && select.Bool("Active");
}

void ShowLockMessage(Operator& op, const std::string& name) {
    op.ShowMessage("Список \"" + name + "\" нельзя изменять, т.к. по нему идет рассылка.", kCaptionWarning,
                   MessageIcon::Error);
}

namespace {

bool NumbersDiffer(Database& db, std::int64_t id, const NumberGrid& grid) {
    auto select = db.Prepare("select Number from NumberList where ListId=:prmInt");
    select.BindInt("prmInt", id);
    std::vector<std::string> stored;
    while (select.Step())
        stored.push_back(select.TextAt(0));
    if (static_cast<std::size_t>(grid.RowCount()) != stored.size() + 1)
        return true;
    std::unordered_set<std::string> inGrid;
    for (int row = 1; row <= grid.DataRowCount(); ++row)
        inGrid.insert(grid.Number(row));
    for (const std::string& number : stored)
        if (!inGrid.contains(number))
            return true;
    return false;
}

bool ValuesDiffer(Database& db, std::int64_t id, const NumberGrid& grid) {
    auto select =
        db.Prepare("select a.Number, b.* from NumberList a inner join UserValues b on a.ID=b.NumberID "
                   "where a.ListId=:prmInt order by b.NumberID, b.id");
    select.BindInt("prmInt", id);
    bool more = select.Step();
    if (!more)
        return grid.UserColumnCount() > 0;
    const int numberColumn = select.ColumnIndex("Number");
    const int numberIdColumn = select.ColumnIndex("NumberID");
    const int valColumn = select.ColumnIndex("Val");
    int row = 1;
    while (more) {
        if (row > grid.DataRowCount() || select.TextAt(numberColumn) != grid.Number(row))
            return true;
        const std::int64_t numberId = select.IntAt(numberIdColumn);
        int col = NumberGrid::kFirstUserColumn;
        for (; more && select.IntAt(numberIdColumn) == numberId; more = select.Step(), ++col)
            if (col >= grid.ColCount() || select.TextAt(valColumn) != grid.Cell(col, row))
                return true; // a value left over or different
        if (col != grid.ColCount())
            return true; // a value missing
        ++row;
    }
    return row <= grid.DataRowCount(); // grid rows without stored values
}

} // namespace

bool IsListChanged(Database& db, ListEditor& editor) {
    editor.catalogue = ReadListNames(db);
    const TListName* entry = FindListName(editor.catalogue, editor.currentName);
    if (entry == nullptr)
        return false;
    const std::int64_t id = entry->ID;
    auto list = db.Prepare("select * from List where ID=:prmInt");
    list.BindInt("prmInt", id);
    if (list.Step() && list.Text("TextSMS") != editor.text)
        return true;
    return NumbersDiffer(db, id, editor.grid) || ValuesDiffer(db, id, editor.grid);
}

void SaveCurrentList(Database& db, ListEditor& editor) {
    // A list goes to the database, and from there to the modem, only in the numbers' normal form,
    // whatever way they reached the grid.
    editor.NormaliseNumbers();
    Transaction transaction(db);
    editor.catalogue = ReadListNames(db);
    std::int64_t id;
    if (const TListName* entry = FindListName(editor.catalogue, editor.currentName); entry == nullptr) {
        id = AddList(db, editor.currentName, editor.text);
    } else {
        id = entry->ID;
        UpdateListText(db, id, editor.text);
        DeleteListRows(db, id);
    }
    WriteListRows(db, id, editor.grid);
    transaction.Commit();
    editor.catalogue = ReadListNames(db);
}

} // namespace vexlor
