#pragma once

#include "store/Database.h"

#include <filesystem>

namespace vexlor {

// The database file: "Local Tables/vexlor.sqlite3" in the data directory (see app/DataDirectory.h).
std::filesystem::path DatabaseFile();

// Opens the program's database, creating the folder "Local Tables" and the missing tables at first
// start. Every operation of the program opens its connection this way.
Database OpenStore();

// The same for a database file of the caller's choice (tests, tools).
Database OpenStore(const std::filesystem::path& file);

} // namespace vexlor
