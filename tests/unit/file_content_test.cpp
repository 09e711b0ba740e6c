// The size limit of a whole-file read: a file over the limit is refused
// with the file error before anything is read, and a file that holds more
// than its size said is never read beyond the limit.

#include "util/file_content.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_directory.h"
#include "support/test_files.h"
#include "util/exception.h"

namespace tunox {
namespace {

constexpr std::size_t kLimit = 8;

TEST(ReadFileContents, SizeLimit) {
    const test::TempDirectory folder;
    struct Case {
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"", false},
        {"1234567", false},
        {"12345678", false},  // just at the limit
        {"123456789", true},  // one byte over it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const std::string path = folder.File("file.ini");
        test::WriteFile(path, c.bytes);
        if (!c.refused) {
            EXPECT_EQ(ReadFileContents(path, kLimit), c.bytes);
            continue;
        }
        try {
            ReadFileContents(path, kLimit);
            ADD_FAILURE() << "a file over the limit was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Unable to open file \"" + path + "\": File too large");
        }
    }
}

TEST(ReadFileContents, FileLongerThanItsSizeSaysIsStoppedAtTheLimit) {
    // A process's status file reports size 0 and holds far more than 8 bytes,
    // as a file that grows after its size was taken would.
    EXPECT_THROW(ReadFileContents("/proc/self/status", kLimit), EFOpenError);
    EXPECT_FALSE(ReadFileContents("/proc/self/status", 1 << 20).empty());
}

}  // namespace
}  // namespace tunox
