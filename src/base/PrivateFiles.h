#pragma once

#include <filesystem>
#include <sys/types.h>

namespace vexlor {

// The program's own folders and files hold numbers and message texts, so they are made for the user
// alone. The modes are given when a folder or file is created; the umask can only take bits away from
// them, so whatever it is, nobody else gets access.
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Makes the folder and its missing parents, each new one private; folders that exist are left as they
// are (a portable copy's folder or a folder named by the user keeps its permissions). Throws
// std::filesystem::filesystem_error when one cannot be made.
void CreatePrivateDirectories(const std::filesystem::path& folder);

// Takes every access of others away from a folder of the user's own that is the program's alone (the
// installed program's data folder or the database folder, which an older version made readable by
// others); a folder of someone else is left as it is, and so is the folder when that fails.
void MakeOwnFolderPrivate(const std::filesystem::path& folder);

// Makes the file empty and private when it is missing, with its missing folders as above; an existing
// file is left as it is. The database is made this way before SQLite opens it, because SQLite gives its
// -wal and -shm files the mode of the database file. Throws std::filesystem::filesystem_error.
void CreatePrivateFile(const std::filesystem::path& file);

// Opens a file for appending, creating it private when it is missing; a file of the user's own that an
// older version left readable by others is made private. -1 with errno set on failure.
int OpenPrivateForAppend(const std::filesystem::path& file);

} // namespace vexlor
