#include "lists/StopList.h"

#include "base/AtomicFile.h"
#include "base/TextTrim.h"
#include "base/Windows1251.h"
#include "lists/ListEditor.h"
#include "lists/ListFile.h"
#include "store/TextCase.h"
#include "store/Transaction.h"

namespace vexlor {
namespace {

StopListEntry EntryFrom(const Statement& row) {
    StopListEntry entry;
    entry.number = row.Text("Number");
    entry.added = row.DateTime("AddedTime");
    const std::int64_t source = row.Int("Source");
    entry.source = source == 1   ? StopListSource::Import
                   : source == 2 ? StopListSource::Reply
                                 : StopListSource::Manual;
    if (!row.IsNull("ReceivedHash"))
        entry.receivedHash = row.Int("ReceivedHash");
    entry.note = row.Text("Note");
    return entry;
}

bool Holds(std::string_view text, const std::string& upperFilter) {
    return UpperCase(text).find(upperFilter) != std::string::npos;
}

} // namespace

std::string StopListSourceText(StopListSource source) {
    switch (source) {
    case StopListSource::Manual:
        return "Вручную";
    case StopListSource::Import:
        return "Импорт";
    case StopListSource::Reply:
        return "Ответ";
    }
    return "Вручную";
}

std::optional<std::string> NormalisedStopListNumber(std::string_view text) {
    std::optional<std::string> number =
        NormalisedListNumber(text, NumberOptions{.trunkEightIsRussian = true});
    if (number && number->starts_with('+'))
        number->erase(0, 1);
    return number;
}

bool AddToStopList(Database& db, const StopListEntry& entry) {
    Transaction transaction(db);
    if (IsOnStopList(db, entry.number))
        return false;
    Statement insert = db.Prepare("insert into StopList (Number, AddedTime, Source, ReceivedHash, Note) "
                                  "values (:prmStr, :prmDT, :prmInt, :prmInt2, :prmStr2)");
    insert.BindText("prmStr", entry.number)
        .BindDateTime("prmDT", entry.added)
        .BindInt("prmInt", static_cast<int>(entry.source))
        .BindText("prmStr2", entry.note);
    if (entry.receivedHash)
        insert.BindInt("prmInt2", *entry.receivedHash);
    else
        insert.BindNull("prmInt2");
    insert.Execute();
    transaction.Commit();
    return true;
}

bool RemoveFromStopList(Database& db, const std::string& number) {
    return db.Prepare("delete from StopList where Number=:prmStr", {Binding::Text("prmStr", number)})
               .Execute() > 0;
}

bool IsOnStopList(Database& db, const std::string& number) {
    return db.Prepare("select Number from StopList where Number=:prmStr", {Binding::Text("prmStr", number)})
        .Step();
}

std::vector<StopListEntry> ReadStopList(Database& db, std::string_view filter) {
    const std::string upperFilter = UpperCase(TrimBlankView(filter));
    Statement query =
        db.Prepare("select Number, AddedTime, Source, ReceivedHash, Note from StopList order by Number");
    std::vector<StopListEntry> entries;
    while (query.Step()) {
        StopListEntry entry = EntryFrom(query);
        if (upperFilter.empty() || Holds(entry.number, upperFilter) || Holds(entry.note, upperFilter))
            entries.push_back(std::move(entry));
    }
    return entries;
}

int CountStopList(Database& db) {
    Statement query = db.Prepare("select count(*) as cnt from StopList");
    return query.Step() ? static_cast<int>(query.Int("cnt")) : 0;
}

std::vector<std::string> SplitKeywords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string word = TrimBlanks(text.substr(start, end - start));
        if (!word.empty())
            words.push_back(std::move(word));
        start = end + 1;
    }
    return words;
}

StopListReplySettings StopListReplySettingsFrom(const AppSettings& settings) {
    StopListReplySettings replies;
    replies.enabled = settings.Notify.StopListByReplies;
    replies.keywords.optOut = SplitKeywords(settings.Notify.StopListOptOutWords);
    replies.keywords.optIn = SplitKeywords(settings.Notify.StopListOptInWords);
    return replies;
}

void SharedReplySettings::Set(StopListReplySettings settings) {
    const std::lock_guard lock(m_lock);
    m_settings = std::move(settings);
}

StopListReplySettings SharedReplySettings::Get() const {
    const std::lock_guard lock(m_lock);
    return m_settings;
}

ReplyAction ClassifyReply(std::string_view text, const ReplyKeywords& keywords) {
    const std::string_view whole = TrimBlankView(text);
    if (whole.empty())
        return ReplyAction::None;
    for (const std::string& word : keywords.optOut)
        if (SameTextIgnoringCase(whole, TrimBlankView(word)))
            return ReplyAction::OptOut;
    for (const std::string& word : keywords.optIn)
        if (SameTextIgnoringCase(whole, TrimBlankView(word)))
            return ReplyAction::OptIn;
    return ReplyAction::None;
}

ReplyOutcome ApplyReply(Database& db, const std::string& sender, const std::string& text,
                        std::int64_t receivedHash, const ReplyKeywords& keywords, TDateTime now) {
    const ReplyAction action = ClassifyReply(text, keywords);
    if (action == ReplyAction::None)
        return ReplyOutcome::Nothing;
    const std::optional<std::string> number = NormalisedStopListNumber(sender);
    if (!number)
        return ReplyOutcome::Nothing;
    if (action == ReplyAction::OptIn)
        return RemoveFromStopList(db, *number) ? ReplyOutcome::Removed : ReplyOutcome::Nothing;
    StopListEntry entry;
    entry.number = *number;
    entry.added = now;
    entry.source = StopListSource::Reply;
    entry.receivedHash = receivedHash;
    return AddToStopList(db, entry) ? ReplyOutcome::Added : ReplyOutcome::Nothing;
}

StopListImportResult ImportStopList(Database& db, const std::filesystem::path& file, TDateTime now) {
    // The list file is read as the number lists read it; numbers that fail the rule stay as written.
    ListEditor editor;
    ImportListFile(file, editor);
    const NumberGrid& grid = editor.grid;
    StopListImportResult result;
    Transaction transaction(db);
    for (int row = 1; row <= grid.DataRowCount(); ++row) {
        const std::string& cell = grid.Number(row);
        if (TrimBlankView(cell).empty())
            continue;
        const std::optional<std::string> number = NormalisedStopListNumber(cell);
        if (!number) {
            result.rejected.push_back(cell);
            continue;
        }
        StopListEntry entry;
        entry.number = *number;
        entry.added = now;
        entry.source = StopListSource::Import;
        if (grid.ColCount() > NumberGrid::kNumberColumn + 1)
            entry.note = TrimBlanks(grid.Cell(NumberGrid::kNumberColumn + 1, row));
        if (AddToStopList(db, entry))
            ++result.added;
        else
            ++result.alreadyListed;
    }
    transaction.Commit();
    return result;
}

bool ExportStopList(Database& db, const std::filesystem::path& file) {
    const std::vector<StopListEntry> entries = ReadStopList(db);
    if (entries.empty())
        return false;
    std::string text;
    for (const StopListEntry& entry : entries) {
        if (!text.empty())
            text += "\r\n";
        // The list-file form has no quoting: a separator or line break of a note becomes a space.
        std::string note = entry.note;
        for (char& c : note)
            if (c == ';' || c == '\r' || c == '\n')
                c = ' ';
        text += entry.number + ";" + note + ";";
    }
    WriteFileAtomically(file, Utf8ToWindows1251(text));
    return true;
}

} // namespace vexlor
