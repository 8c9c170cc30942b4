#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexlor {

// Why a folder was chosen as the data directory.
enum class DataDirectorySource { Variable, PortableCopy, UserDataHome };

struct DataDirectoryChoice {
    std::filesystem::path path;
    DataDirectorySource source;
};

// What the choice looks at, gathered from the environment by DataDirectory().
struct DataDirectoryFacts {
    std::optional<std::string> variable;    // SMSVEXLOR_DATA_DIR
    std::filesystem::path executableFolder; // the folder of the running executable
    bool executableFolderWritable = false;
    std::optional<std::string> xdgDataHome; // XDG_DATA_HOME
    std::optional<std::string> home;        // HOME
    // The home folder the password database gives the user, for a process started without HOME (a
    // service, a job with a bare environment): its data still goes to the user's own folder, never to
    // the shared temporary one.
    std::optional<std::string> userHome;
};

// The folder named by SMSVEXLOR_DATA_DIR; else the executable's folder when the program may write there
// (a portable copy keeps everything beside the program) and it is not a system folder of programs; else
// "$XDG_DATA_HOME/SMS Vexlor" (by default "~/.local/share/SMS Vexlor") for an installed program.
DataDirectoryChoice ChooseDataDirectory(const DataDirectoryFacts& facts);

// Where the program keeps its database, traffic logs, instance-slot locks and exception log; the
// installed program's folder is created (private, see CreatePrivateDirectories) when it is missing.
std::filesystem::path DataDirectory();
DataDirectoryChoice DataDirectoryInUse();

// How the folder was chosen, for --data-dir-info.
std::string DataDirectorySourceText(DataDirectorySource source);

// The folder of the database, "Local Tables" in the data directory. The instance slots live there too, so
// that copies sharing one database see each other whatever their runtime directories are.
std::filesystem::path DatabaseDirectory();

// The folder of the running executable.
std::filesystem::path ExecutableDirectory();

} // namespace vexlor
