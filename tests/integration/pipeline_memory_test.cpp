// The pipelined table copy keeps memory bounded by its queue and a few rows,
// however large the table: 120 rows of 2 MB are copied between two SQLite
// files in a fresh child process (this test program started again with
// TUNOX_PIPELINE_CHILD set to the directory of the files), so that its peak
// resident memory says what the copy needed and nothing else.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "database/backup/table_copy.h"
#include "database/backup/table_copy_pipeline.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/temp_directory.h"

namespace tunox {
namespace {

constexpr int kRows = 120;
constexpr long kRowBytes = 2 * 1024 * 1024;
const char* const kChildVariable = "TUNOX_PIPELINE_CHILD";

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Connect(TZConnection& connection, const std::string& file) {
    connection.Protocol = "sqlite-3";
    connection.Database = file;
    connection.Connect();
}

// The child's work: copy the table as the backup does, then print the rows
// written and the growth of its peak resident memory.
int CopyAsChild(const std::string& directory) {
    TZConnection sourceConnection, backupConnection;
    Connect(sourceConnection, directory + "/source.sq3");
    Connect(backupConnection, directory + "/backup.sq3");
    TZQuery source(&sourceConnection), backup(&backupConnection);
    test::Exec(backup, "BEGIN EXCLUSIVE TRANSACTION");
    std::vector<TableCopyPlan> plan{{"foto", BackupColumns(backup, "foto")}};
    const long before = ResidentKilobytes();
    {
        TableCopyPipeline pipeline(std::move(plan), source, dbtSQLite);
        pipeline.WriteNextTable(backup, "foto");
        pipeline.Finish();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    test::Exec(backup, "COMMIT TRANSACTION");
    test::OpenSql(backup, "SELECT count(*) FROM foto WHERE length(Bild) = " + std::to_string(kRowBytes));
    std::printf("rows=%ld growth_kb=%ld\n", static_cast<long>(backup.Fields(0).AsLargeInt()), usage.ru_maxrss - before);
    return 0;
}

// Runs before the test framework when this program is the child.
const int childResult = [] {
    const char* directory = std::getenv(kChildVariable);
    if (directory == nullptr) return 0;
    try {
        std::fflush(stdout);
        std::exit(CopyAsChild(directory));
    } catch (const std::exception& error) {
        std::printf("error=%s\n", error.what());
        std::exit(1);
    }
}();

TEST(PipelineMemory, TwoHundredAndFortyMegabytesOfPhotosPassInABoundedQueue) {
    test::TempDirectory dir;
    {
        TZConnection sourceConnection, backupConnection;
        Connect(sourceConnection, dir.File("source.sq3"));
        Connect(backupConnection, dir.File("backup.sq3"));
        TZQuery source(&sourceConnection), backup(&backupConnection);
        const std::string table = "CREATE TABLE foto (ID INTEGER NOT NULL PRIMARY KEY, IDGUID VARCHAR(38), Bild BLOB)";
        test::Exec(source, table);
        test::Exec(backup, table);
        test::Exec(source, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(kRows) + ") INSERT INTO foto SELECT i, NULL, randomblob(" +
                               std::to_string(kRowBytes) + ") FROM n");
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The sanitizer's quarantine of freed memory would count as growth.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const std::string command = std::string(kChildVariable) + "='" + dir.Path() + "' ASAN_OPTIONS='" + asan +
                                (asan.empty() ? "" : ":") + "quarantine_size_mb=8' '" + self + "'";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, child) != nullptr;
    const int status = pclose(child);
    ASSERT_TRUE(read);
    ASSERT_EQ(status, 0) << line;
    long rows = 0, growth = 0;
    ASSERT_EQ(std::sscanf(line, "rows=%ld growth_kb=%ld", &rows, &growth), 2) << line;
    EXPECT_EQ(rows, kRows);
    // A few rows on each side of the queue and the two page caches (about
    // 18 MB, 28 MB under the address sanitizer): bounded by a handful of
    // rows, nowhere near the table's 240 MB.
    EXPECT_LT(growth, 40 * 1024) << "peak resident memory grew by " << growth << " KB";
    RecordProperty("growth_kb", std::to_string(growth));
    std::printf("peak resident growth while copying %d rows of %ld bytes: %ld KB\n", kRows, kRowBytes, growth);
}

}  // namespace
}  // namespace tunox
