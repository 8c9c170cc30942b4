#include "store/StoreLocation.h"

#include "base/DataDirectory.h"
#include "store/Schema.h"

namespace vexlor {

std::filesystem::path DatabaseFile() {
    return DatabaseDirectory() / "vexlor.sqlite3";
}

Database OpenStore() {
    return OpenStore(DatabaseFile());
}

Database OpenStore(const std::filesystem::path& file) {
    if (file != ":memory:" && file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    Database db(file);
    CreateMissingTables(db);
    return db;
}

} // namespace vexlor
