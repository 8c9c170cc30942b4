/*
 * Finds the folder for the program's data in two steps: DataDirectoryInUse gathers facts from the
 * environment, and ChooseDataDirectory ranks them without reading the environment variables
 * itself. Only a folder chosen as the user's data home is created and made private here. The
 * result is not cached, so each call of DataDirectory or DatabaseDirectory repeats the lookup.
 */
#include "base/DataDirectory.h"

#include "base/PrivateFiles.h"

#include <array>
#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vexlor {

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset, so it cannot select an empty path.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

// Folders where a package manager puts programs: even when the user may write there (root), the data
// does not belong beside the program.
bool IsSystemProgramFolder(const std::filesystem::path& folder) {
    static constexpr std::array<std::string_view, 4> kPrefixes{"/usr/", "/bin/", "/sbin/", "/opt/"};
    // The added slash lets the folder "/opt" itself match the prefix "/opt/", while "/optional"
    // still does not. Normalizing first resolves "..", so "/usr/lib/../bin" is compared as
    // "/usr/bin".
    const std::string text = folder.lexically_normal().string() + "/";
    for (const std::string_view prefix : kPrefixes)
        if (text.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

std::optional<std::string> HomeOfTheUser() {
    // getpwuid_r places the entry's strings in this buffer, so pw_dir is copied into a string
    // before the buffer goes away. A failed lookup or a home that is not an absolute path gives no
    // value.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || *found->pw_dir != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

} // namespace

std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc entry the working directory takes the place of the executable's
    // folder.
    if (error)
        return std::filesystem::current_path();
    return exe.parent_path();
}

// The first match wins. The variable is taken as it stands, even if relative, and a writable
// program folder comes next unless it is a system one.
DataDirectoryChoice ChooseDataDirectory(const DataDirectoryFacts& facts) {
    if (facts.variable)
        return {*facts.variable, DataDirectorySource::Variable};
    if (facts.executableFolderWritable && !IsSystemProgramFolder(facts.executableFolder))
        return {facts.executableFolder, DataDirectorySource::PortableCopy};
    std::filesystem::path dataHome;
    // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules require, and the
    // choice falls through to HOME, then to the password database, and to the temporary folder
    // last.
    if (facts.xdgDataHome && std::filesystem::path(*facts.xdgDataHome).is_absolute())
        dataHome = *facts.xdgDataHome;
    else if (facts.home)
        dataHome = std::filesystem::path(*facts.home) / ".local" / "share";
    else if (facts.userHome)
        dataHome = std::filesystem::path(*facts.userHome) / ".local" / "share";
    else
        dataHome = std::filesystem::temp_directory_path();
    return {dataHome / "SMS Vexlor", DataDirectorySource::UserDataHome};
}

DataDirectoryChoice DataDirectoryInUse() {
    DataDirectoryFacts facts;
    facts.variable = Variable("SMSVEXLOR_DATA_DIR");
    facts.executableFolder = ExecutableDirectory();
    facts.executableFolderWritable = ::access(facts.executableFolder.c_str(), W_OK) == 0;
    facts.xdgDataHome = Variable("XDG_DATA_HOME");
    facts.home = Variable("HOME");
    facts.userHome = HomeOfTheUser();
    DataDirectoryChoice choice = ChooseDataDirectory(facts);
    if (choice.source == DataDirectorySource::UserDataHome) {
        try {
            // The folders must exist before their permissions can be set. Failures of the file
            // system are swallowed, and the chosen path is returned all the same.
            CreatePrivateDirectories(choice.path);
            MakeOwnFolderPrivate(choice.path);
        } catch (const std::filesystem::filesystem_error&) {
            // a folder that cannot be made shows up as the store's own error
        }
    }
    return choice;
}

std::filesystem::path DataDirectory() {
    return DataDirectoryInUse().path;
}

std::string DataDirectorySourceText(DataDirectorySource source) {
    switch (source) {
    case DataDirectorySource::Variable:
        return "set by SMSVEXLOR_DATA_DIR or --data-dir";
    case DataDirectorySource::PortableCopy:
        return "the program's own folder (a portable copy)";
    case DataDirectorySource::UserDataHome:
        return "the user's data folder (an installed program)";
    }
    return "";
}

} // namespace vexlor

namespace vexlor {

std::filesystem::path DatabaseDirectory() {
    return DataDirectory() / "Local Tables";
}

} // namespace vexlor
