#include "store/StoreLocation.h"

#include "base/DataDirectory.h"
#include "base/PrivateFiles.h"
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
        CreatePrivateFile(file); // with its folders; SQLite's -wal and -shm files take the file's mode
    Database db(file);
    CreateMissingTables(db);
    return db;
}

} // namespace vexlor
