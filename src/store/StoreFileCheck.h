#pragma once

#include "base/DateTime.h"

#include <filesystem>
#include <string>

namespace vexlor {

// What a look at the database file found.
enum class StoreFileState {
    Missing, // no file: a new database is made
    Empty,   // 0 bytes: whatever it held is gone
    Damaged, // not a database, or SQLite's quick integrity check finds faults
    Sound,
};

struct StoreFileCheck {
    StoreFileState state = StoreFileState::Missing;
    std::string detail; // SQLite's own words about the damage, for the exception log
};

// Looks at the file without changing it: its size, then SQLite's quick integrity check (PRAGMA
// quick_check) on a connection that only reads. "Not a database" and "malformed" count as damage; any
// other failure (no permission to read it, a lock held beyond the busy time-out) says nothing about the
// file and raises StoreError.
StoreFileCheck CheckStoreFile(const std::filesystem::path& file);

// The name a damaged file is set aside under: "<file>.повреждена-YYYY-MM-DD-HHMM" in the same folder.
std::filesystem::path SetAsideName(const std::filesystem::path& file, TDateTime when);

// Moves the file out of the program's way under SetAsideName (with "-2", "-3" ... added when that name
// is taken), together with its companions "-wal", "-shm" and "-journal", which keep their suffixes so that
// SQLite still reads the set-aside file with them. The companions go first: a new database must never
// find the old one's log. Gives the file's new path; raises std::filesystem::filesystem_error when a
// rename fails.
std::filesystem::path SetAsideStoreFile(const std::filesystem::path& file, TDateTime when);

} // namespace vexlor
