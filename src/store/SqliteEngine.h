#pragma once

#include "store/Database.h"
#include "store/Engine.h"

#include <filesystem>
#include <memory>

namespace vexlor::engine {

// The embedded engine: one SQLite file (or ":memory:"), set up as Database describes.
std::unique_ptr<ConnectionEngine> OpenSqlite(const std::filesystem::path& file, Database::Access access);

} // namespace vexlor::engine
