// SQLite finds a database's rollback journal and WAL files by name. A new
// backup that takes the name of an older file must be read alone, not with
// the journal or log that a program left beside the file it replaces; and
// the rotation takes a deleted file's companions with it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_directory.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// A program that has a database file open for writing, in a process of its
// own, held after `statements` have run: still open, or killed outright
// (Crash()) as a program that crashes with the file open.
class WriterProcess {
public:
    WriterProcess(const std::string& path, const std::vector<std::string>& statements) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            char state = '1';
            try {
                RawSqlite db(path, true);
                for (const std::string& statement : statements) db.Exec(statement);
                if (write(ready[1], &state, 1) != 1) _exit(1);
                for (;;) pause();  // the connection stays open until the process is killed
            } catch (...) {
                state = '0';
                if (write(ready[1], &state, 1) != 1) _exit(1);
                _exit(1);
            }
        }
        close(ready[1]);
        char state = '0';
        ready_ = pid_ > 0 && read(ready[0], &state, 1) == 1 && state == '1';
        close(ready[0]);
    }
    ~WriterProcess() { Crash(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Its statements ran and the file is still open.
    bool Ready() const { return ready_; }
    void Crash() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

enum class Companions { HotJournal, Wal };

// What a writer of the older file leaves beside it.
std::vector<std::string> WriterStatements(Companions companions) {
    if (companions == Companions::HotJournal)
        // More pages changed than its cache holds: SQLite writes the
        // journal, flushes it and writes changed pages into the file
        // before the commit, which never comes.
        return {"PRAGMA cache_size=10", "BEGIN", "UPDATE filler SET v = hex(randomblob(400))",
                "INSERT INTO tag VALUES ('the crashed writer')"};
    // Committed into the log, never copied back into the file.
    return {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", "INSERT INTO tag VALUES ('the log')",
            "INSERT INTO filler SELECT i + 2000, v FROM filler"};
}

// The backup as a program opens it (for writing: a reader that may write
// rolls a hot journal back): its integrity and content, or why it could
// not be read.
std::string ContentOf(const std::string& backup, const std::string& query) {
    try {
        RawSqlite db(backup, true);
        const std::vector<std::string> integrity = db.Texts("PRAGMA integrity_check");
        if (integrity != std::vector<std::string>{"ok"})
            return "integrity: " + (integrity.empty() ? std::string("no answer") : integrity.front());
        std::string content;
        for (const std::string& text : db.Texts(query)) content += (content.empty() ? "" : "|") + text;
        return content;
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Makes a source, writes the INI file that reaches it and returns what must
// live while the program runs, with the query that shows the content of
// its backup and what that query answers.
struct Source {
    std::shared_ptr<void> keep;
    std::string query;
    std::string expected;
};

Source SqliteSource(const ProgramDir& program, const std::string& ini) {
    const std::string database = program.Path("Tunox.sq3");
    WriteFile(database, SqliteFileBytes("new", 5000));
    WriteFile(ini, "[DB]\nProtocol=sqlite\nDatabase=" + database + "\n");
    return {nullptr, "SELECT (SELECT group_concat(t) FROM tag) || ' ' || (SELECT count(*) FROM filler)", "new 5000"};
}

Source PostgresSource(const ProgramDir&, const std::string& ini) {
    auto database = std::make_shared<ScratchDatabase>(ServerFromEnvironment(Server::PostgreSQL), "companions");
    BuildSourceSchema(*database->Connect(), Server::PostgreSQL, false);
    database->WriteIniFile(ini);
    return {database,
            "SELECT (SELECT ValText FROM param WHERE ParNr=1) || ' ' || (SELECT count(*) FROM sqlite_master WHERE "
            "name IN ('tag', 'filler'))",
            "V4.3.26100 0"};
}

struct ReplaceCase {
    const char* name;
    Source (*makeSource)(const ProgramDir&, const std::string& ini);
    Companions companions;
    bool writerCrashed;  // else it keeps the older file open while the run replaces it
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

const ReplaceCase kReplaceCases[] = {
    {"SqliteSourceOverHotJournal", SqliteSource, Companions::HotJournal, true},
    {"SqliteSourceOverWalOfACrashedWriter", SqliteSource, Companions::Wal, true},
    {"SqliteSourceOverWalOfAnOpenWriter", SqliteSource, Companions::Wal, false},
    {"PostgresSourceOverHotJournal", PostgresSource, Companions::HotJournal, true},
};

class ReplacedBackup : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacedBackup, IsReadAloneNotWithTheCompanionsOfTheFileItReplaces) {
    const ReplaceCase& c = GetParam();
    const ProgramDir program;
    const std::string ini = program.Path("Tunox.ini"), backup = program.Path("Backups/nightly.sq3");
    const Source source = c.makeSource(program, ini);
    WriteFile(backup, SqliteFileBytes("old", 2000));

    WriterProcess writer(backup, WriterStatements(c.companions));
    ASSERT_TRUE(writer.Ready());
    if (c.writerCrashed) writer.Crash();
    const char* left = c.companions == Companions::HotJournal ? "-journal" : "-wal";
    ASSERT_TRUE(Exists(backup + left)) << "the older file has no " << left;

    const RunResult run = program.Run({"-i", ini, "-b", backup});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    for (const char* companion : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(Exists(backup + companion)) << companion << " of the replaced file is still there";
    EXPECT_EQ(ContentOf(backup, source.query), source.expected);
}

INSTANTIATE_TEST_SUITE_P(OlderFileLeftBy, ReplacedBackup, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RotationCompanions, GoWithTheFilesThatTheRotationDeletes) {
    const ProgramDir program;
    const std::string folder = program.Path("Backups");
    WriteFile(program.Path("Tunox.sq3"), SqliteFileBytes("new"));
    const std::time_t now = std::time(nullptr);
    for (int day = 1; day <= 3; ++day) {
        const std::string old = folder + "/old" + std::to_string(day) + ".sq3";
        WriteFile(old, SqliteFileBytes("old"));
        SetModificationTime(old, now - day * 86400);
        for (const char* companion : {"-journal", "-wal", "-shm"}) WriteFile(old + companion, "companion");
    }

    const RunResult run = program.Run({"-b", folder + "/new.sq3", "-c", "1"});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    std::vector<std::string> remaining = ListDirectory(folder);
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(remaining,
              (std::vector<std::string>{"new.sq3", "old1.sq3", "old1.sq3-journal", "old1.sq3-shm", "old1.sq3-wal"}))
        << "the kept file keeps its companions, the deleted ones take theirs along";
}

}  // namespace
}  // namespace tunox::test
