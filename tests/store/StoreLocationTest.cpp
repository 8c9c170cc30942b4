#include "store/StoreLocation.h"

#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vexlor {
namespace {

namespace fs = std::filesystem;

using test::ModeOf;

// The database holds every number and text; SQLite's -wal and -shm files beside it as well. None of them
// may be readable by others, whatever the umask.
TEST(StoreLocationTest, TheDatabaseAndItsWalFilesArePrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        test::TempDir data;
        const fs::path folder = data / "Local Tables";
        const fs::path file = folder / "vexlor.sqlite3";
        const mode_t previous = ::umask(mask);
        {
            Database db = OpenStore(file);
            db.Execute("insert into NumberLog (Number, TextSMS) values ('79161234567', 'secret')");
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const fs::path written = file.string() + suffix;
                EXPECT_EQ(ModeOf(written), mode_t{0600}) << written << ", umask " << mask;
            }
        }
        ::umask(previous);
        EXPECT_EQ(ModeOf(folder), mode_t{0700}) << "umask " << mask;
    }
}

} // namespace
} // namespace vexlor
