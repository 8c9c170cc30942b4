/*
 * Judges whether a database file is usable and, on request, renames a damaged one together with
 * SQLite's side files. The two steps are separate: CheckStoreFile only reports, and the caller
 * decides whether SetAsideStoreFile follows.
 */
#include "store/StoreFileCheck.h"

#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <cstdio>
#include <sqlite3.h>
#include <system_error>

namespace vexlor {
namespace {

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool IsDamage(const StoreError& error) {
    return error.PrimaryCode() == SQLITE_CORRUPT || error.PrimaryCode() == SQLITE_NOTADB;
}

// Appends after the extension, as SQLite does: "data.db" becomes "data.db-wal".
std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    return std::filesystem::path(file.string() + suffix);
}

// Checks the side files too, or a rename could overwrite those of a file set aside earlier.
// symlink_status also counts a dangling link as taken.
bool TakenWithCompanions(const std::filesystem::path& name) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(name, error)))
        return true;
    for (const char* companion : kCompanions)
        if (std::filesystem::exists(std::filesystem::symlink_status(WithSuffix(name, companion), error)))
            return true;
    return false;
}

} // namespace

StoreFileCheck CheckStoreFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return {StoreFileState::Missing, {}};
    // Tested before SQLite is asked, because SQLite accepts a file of 0 bytes as a valid empty
    // database and would report it sound.
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(file, error) == 0 && !error)
        return {StoreFileState::Empty, "0 bytes"};
    try {
        Database db = OpenStoreForReading(file);
        auto check = db.Prepare("PRAGMA quick_check");
        std::string findings;
        // A healthy file yields the single row "ok"; otherwise there is a row per finding, joined
        // here with "; ".
        while (check.Step()) {
            const std::string line = check.TextAt(0);
            if (line == "ok")
                continue;
            findings += findings.empty() ? line : "; " + line;
        }
        if (findings.empty())
            return {StoreFileState::Sound, {}};
        return {StoreFileState::Damaged, findings};
    } catch (const StoreError& failure) {
        // Damage can surface as an exception while opening, preparing or stepping, so it is turned
        // into a result here.
        if (!IsDamage(failure))
            throw;
        return {StoreFileState::Damaged, failure.what()};
    }
}

std::filesystem::path SetAsideName(const std::filesystem::path& file, TDateTime when) {
    const DateTimeParts t = DecodeDateTime(when);
    char stamp[32];
    // Zero padding makes names sort by time: 5 March 2024, 14:07 gives "2024-03-05-1407".
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
    return WithSuffix(file, std::string(".повреждена-") + stamp);
}

std::filesystem::path SetAsideStoreFile(const std::filesystem::path& file, TDateTime when) {
    const std::filesystem::path base = SetAsideName(file, when);
    std::filesystem::path target = base;
    // The plain name is tried first, then "-2", "-3" and so on, each added to base rather than to
    // the previous try.
    for (int attempt = 2; TakenWithCompanions(target); ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%d", attempt);
        target = WithSuffix(base, suffix);
    }
    for (const char* companion : kCompanions) {
        const std::filesystem::path from = WithSuffix(file, companion);
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(from, error)))
            std::filesystem::rename(from, WithSuffix(target, companion));
    }
    std::filesystem::rename(file, target);
    return target;
}

} // namespace vexlor
