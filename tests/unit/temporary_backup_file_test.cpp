// The temporary name of a backup and how a later run recognises it.

#include "util/temporary_backup_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tunox {
namespace {

// The temporary name is the backup's file name with a leading dot and ".<pid>.tmp" appended, in
// the same folder, so it never ends in ".sq3".
TEST(TemporaryBackupFileName, IsHiddenBesideTheBackupAndNeverASq3Name) {
    EXPECT_EQ(TemporaryBackupFileName("/b/260101 Backup.sq3", 4711), "/b/.260101 Backup.sq3.4711.tmp");
}

TEST(TemporaryBackupFileName, NamesOfLeftoversAreRecognised) {
    struct Case {
        const char* file;
        std::optional<std::string> backup;
    };
    const Case cases[] = {
        {".260101 Backup.sq3.4711.tmp", "260101 Backup.sq3"},
        {".260101 Backup.sq3.4711.tmp-journal", "260101 Backup.sq3"},
        {".x.SQ3.1.tmp-wal", "x.SQ3"},
        {".a.b.sq3.22.tmp-shm", "a.b.sq3"},
        {"260101 Backup.sq3.4711.tmp", std::nullopt},   // not hidden
        {".260101 Backup.sq3.47x1.tmp", std::nullopt},  // no process id
        {".260101 Backup.sq3..tmp", std::nullopt},
        {".260101 Backup.sq3.lock", std::nullopt},
        {".260101 Backup.sq3.4711.tmp-other", std::nullopt},
        {".4711.tmp", std::nullopt},
    };
    // A name is recognised only if it is hidden, has a numeric process id before ".tmp" and
    // carries at most one companion suffix; ".a.b.sq3.22.tmp-shm" yields "a.b.sq3".
    for (const Case& c : cases) EXPECT_EQ(BackupNameOfTemporaryFile(c.file), c.backup) << c.file;
}

}  // namespace
}  // namespace tunox
