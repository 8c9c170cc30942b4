#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vexlor::test {

// The permission bits of a file or folder (links followed); a failed stat fails the test.
inline mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

} // namespace vexlor::test
