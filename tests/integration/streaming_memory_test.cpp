// Reading a large table keeps memory bounded by about one row.
//
// The read runs in a fresh child process (this test program started again
// with TUNOX_STREAMING_CHILD set), so that its peak resident memory says
// what the read needed and nothing else.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"

namespace tunox {
namespace {

constexpr int kRows = 500'000;
constexpr int kPayload = 1000;
const char* const kChildVariable = "TUNOX_STREAMING_CHILD";

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const test::ServerEngine& EngineNamed(const std::string& name) {
    static const auto engines = test::ServerEngines();
    for (const auto& engine : engines)
        if (engine.name == name) return engine;
    throw std::runtime_error("no engine " + name);
}

// The child's work: stream the table, then print rows, bytes and growth.
int ReadAsChild(const std::string& engineName) {
    const long before = ResidentKilobytes();
    TZConnection connection;
    test::ConnectTo(connection, EngineNamed(engineName));
    TZQuery query(&connection);
    test::OpenSql(query, "SELECT * FROM stream_big");
    long rows = 0;
    long long bytes = 0;
    for (; !query.Eof(); query.Next()) {
        ++rows;
        bytes += static_cast<long long>(query.FieldByName("payload").AsString().size());
    }
    query.Close();
    connection.Disconnect();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows=%ld bytes=%lld growth_kb=%ld\n", rows, bytes, usage.ru_maxrss - before);
    return 0;
}

// Runs before the test framework when this program is the child.
const int childResult = [] {
    const char* engine = std::getenv(kChildVariable);
    if (engine == nullptr) return 0;
    try {
        std::fflush(stdout);
        std::exit(ReadAsChild(engine));
    } catch (const std::exception& error) {
        std::printf("error=%s\n", error.what());
        std::exit(1);
    }
}();

class StreamingMemory : public ::testing::TestWithParam<test::ServerEngine> {
protected:
    // The table is made once per server and kept for later runs.
    void MakeTable() {
        TZConnection connection;
        test::ConnectTo(connection, GetParam());
        TZQuery query(&connection);
        const bool postgres = GetParam().envPrefix == "PG";
        try {
            test::OpenSql(query, "SELECT count(*) FROM stream_big");
            if (query.Fields(0).AsInteger() == kRows) return;
        } catch (const std::exception&) {
        }
        test::Exec(query, "DROP TABLE IF EXISTS stream_big");
        test::Exec(query, "CREATE TABLE stream_big (id INTEGER PRIMARY KEY, payload VARCHAR(1000))");
        const std::string rows = std::to_string(kRows), payload = std::to_string(kPayload);
        test::Exec(query, postgres ? "INSERT INTO stream_big SELECT g, repeat(md5(g::text), 32)::varchar(" + payload +
                                         ") FROM generate_series(1, " + rows + ") g"
                                   : "INSERT INTO stream_big SELECT seq, LEFT(REPEAT(MD5(seq), 32), " + payload +
                                         ") FROM seq_1_to_" + rows);
    }
};

TEST_P(StreamingMemory, HalfAMillionRowsOfOneKilobyteStayUnder64Megabytes) {
    MakeTable();
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The sanitizer's quarantine of freed memory would count as growth.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const std::string command = std::string(kChildVariable) + "=" + GetParam().name + " ASAN_OPTIONS='" + asan +
                                (asan.empty() ? "" : ":") + "quarantine_size_mb=8' '" + self + "'";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, child) != nullptr;
    const int status = pclose(child);
    ASSERT_TRUE(read);
    ASSERT_EQ(status, 0) << line;
    long rows = 0, growth = 0;
    long long bytes = 0;
    ASSERT_EQ(std::sscanf(line, "rows=%ld bytes=%lld growth_kb=%ld", &rows, &bytes, &growth), 3) << line;
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(bytes, static_cast<long long>(kRows) * kPayload);
    EXPECT_LT(growth, 64 * 1024) << "peak resident memory grew by " << growth << " KB";
    RecordProperty("growth_kb", std::to_string(growth));
    std::printf("peak resident growth while reading %d rows: %ld KB\n", kRows, growth);
}

INSTANTIATE_TEST_SUITE_P(Servers, StreamingMemory, ::testing::ValuesIn(test::ServerEngines()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tunox
