// Faults of a server backup through the built program, on a MariaDB server
// of this suite's own: the server killed in the middle of the copy, and the
// password kept out of everything the program says, on every path.

#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
#include <thread>

#include "support/fault_files.h"
#include "support/password_c_text.h"
#include "support/private_mariadb.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/status_rows.h"

namespace tunox::fault_test {
namespace {

using namespace std::chrono_literals;
using test::Exec;
using test::FirstStatusRow;
using test::OpenSql;
using test::ReadStatusRows;
using test::ScratchDatabase;
using test::Server;
using test::StatusRow;

// A password that no message has any other reason to contain.
constexpr const char* kSecret = "Zq7#Secret-Tunox!9";

// Fixture sharing one private MariaDB server, started with kSecret as its password, across every
// test of the suite. SetUp fails a test outright when that server is missing or not running.
// TearDown prints the tail of the server's log after a failure.
class ServerFaults : public ::testing::Test {
protected:
    // A server that cannot be started fails every test of the suite: an
    // exception here would make GoogleTest report the tests as skipped.
    static void SetUpTestSuite() {
        try {
            server = new PrivateMariaDb(kSecret);
        } catch (const std::exception& e) {
            // The reason is kept, so SetUp can name it in each failing test.
            startError = e.what();
        }
    }
    static void TearDownTestSuite() {
        // The suite owns the server through this raw pointer. Deleting it here is the counterpart
        // of the new above; when the start failed, it deletes a null pointer, which does nothing.
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server, nullptr) << "the private server did not start: " << startError;
        ASSERT_TRUE(server->Running()) << "the private server is not running";
    }
    void TearDown() override {
        // Only failed tests print the log, which keeps passing runs quiet.
        if (HasFailure() && server != nullptr)
            std::cout << "The private server's log ends:\n" << server->ErrorLogTail();
    }

    // An INI file that reaches `database` with `password`, plainly or scrambled.
    static void WriteIni(const std::string& path, const std::string& database, const std::string& password,
                         bool scrambled) {
        const test::ServerAccess access = server->Access();
        // The scrambled form writes MakePasswordC's text under the PasswordC key instead of the
        // password itself under Password.
        WriteFile(path, "[DB]\nProtocol=mariadb\nHostName=" + access.host + "\nPort=" + std::to_string(access.port) +
                            "\nDatabase=" + database + "\nUser=" + access.user + "\n" +
                            (scrambled ? "PasswordC=" + test::MakePasswordC(password) : "Password=" + password) + "\n");
    }

    // Null until SetUpTestSuite succeeds, and again after TearDownTestSuite.
    static PrivateMariaDb* server;
    static std::string startError;
};

PrivateMariaDb* ServerFaults::server = nullptr;
std::string ServerFaults::startError;

TEST_F(ServerFaults, SourceKilledInTheMiddleOfTheCopyLeavesNoBackupAndTheStatusAtStarted) {
    const ScratchDatabase database(server->Access(), "killed");
    {
        auto connection = database.Connect();
        test::BuildSourceSchema(*connection, Server::MariaDB, false);
        // The helper connection closes at the end of this block, before the run starts.
        test::FillSource(*connection, Server::MariaDB, false);
    }
    ProgramDir program;
    // The runs below pass no -i; their INI file lies in the program's folder.
    database.WriteIniFile(program.Path("Tunox.ini"));
    const std::string backups = program.Path("Backups");
    fs::create_directory(backups);
    WriteFile(backups + "/200101 Backup.sq3", SomeBytes(4096, 11));
    WriteFile(backups + "/200102 Backup.sq3", SomeBytes(4096, 12));
    // A snapshot of the older backups, to prove afterwards that the failed run left them byte for
    // byte as they were.
    const auto olderBackups = FolderContent(backups);
    const std::string backup = backups + "/" + DatedBackupName();

    // The copy is held at the table translate, with the tables before it
    // already written into the backup's open transaction.
    auto locker = database.Connect();
    // The monitor needs its own connection, because the locker's connection holds the table lock.
    auto monitor = database.Connect();
    {
        TZQuery lock(locker.get());
        Exec(lock, "LOCK TABLES translate WRITE");
    }
    // The -v output names each table just before its copy, so the line "translate" marks the
    // moment the run reaches that table.
    ProgramRun run(program.exe(), {"-b", backups, "-c", "5", "-v"}, Interleaved());
    ASSERT_TRUE(run.WaitForLine("translate", 120s)) << run.Wait().out;
    bool blocked = false;
    // Up to 300 tries of 100 ms each, 30 s in all, for the backup's process to show up as waiting
    // for the lock.
    for (int attempt = 0; attempt < 300 && !blocked; ++attempt) {
        TZQuery waiting(monitor.get());
        test::SetSql(waiting,
                     "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB = :D AND STATE LIKE "
                     "'Waiting for table%'");
        waiting.ParamByName("D").SetAsString(database.Name());
        waiting.Open();
        blocked = waiting.FieldByName("n").AsLargeInt() > 0;
        waiting.Close();
        if (!blocked) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(blocked) << "the backup never waited at translate";
    const StatusRow whileCopying = FirstStatusRow(*monitor);
    // The start record was written before the copy began and is read here while the copy is held.
    EXPECT_EQ(whileCopying.valInt, 1) << "the run recorded its start before the copy";
    EXPECT_FALSE(fs::exists(backup)) << "the backup is written under a temporary name";

    // The server dies while the backup's transaction is still open. The helper connections are
    // dropped afterwards, since their server is gone.
    server->Kill();
    locker.reset();
    monitor.reset();

    const RunResult result = run.Wait();
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("\nException at "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("AutoBackup finish."), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kSecret), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(backup)) << "a half-written backup must not stay";
    EXPECT_FALSE(fs::exists(backup + "-journal"));
    // No lock file for the dated backup name, hidden behind a leading dot, may remain.
    EXPECT_FALSE(fs::exists(backups + "/." + DatedBackupName() + ".lock"));
    EXPECT_EQ(FolderContent(backups), olderBackups) << "older backups stay as they were";

    // What the source holds after the crash: the start, as it was written.
    server->Start();
    auto after = database.Connect();
    EXPECT_EQ(ReadStatusRows(*after).size(), 1u);
    const StatusRow status = FirstStatusRow(*after);
    EXPECT_EQ(status.valInt, 1);
    EXPECT_TRUE(status.memoNull);
}

// Holds a run at the table translate (the tables before it copied into the
// backup's open transaction) until the returned connection goes.
std::unique_ptr<TZConnection> HoldAtTranslate(const ScratchDatabase& database, ProgramRun& run) {
    // The lock is taken before the run is looked at, so the run blocks on translate instead of
    // copying past it.
    auto locker = database.Connect();
    {
        TZQuery lock(locker.get());
        Exec(lock, "LOCK TABLES translate WRITE");
    }
    auto monitor = database.Connect();
    // nullptr when the run never prints translate within 120 s, or, below, never waits for the
    // lock within 30 s of polling.
    if (!run.WaitForLine("translate", 120s)) return nullptr;
    for (int attempt = 0; attempt < 300; ++attempt) {
        TZQuery waiting(monitor.get());
        test::SetSql(waiting,
                     "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB = :D AND STATE LIKE "
                     "'Waiting for table%'");
        waiting.ParamByName("D").SetAsString(database.Name());
        waiting.Open();
        // Returns the locking connection while the run is still blocked; the caller releases the
        // run by resetting it.
        if (waiting.FieldByName("n").AsLargeInt() > 0) return locker;
        waiting.Close();
        std::this_thread::sleep_for(100ms);
    }
    return nullptr;
}

TEST_F(ServerFaults, FailedInterruptedOrKilledRunsKeepEveryGoodBackup) {
    const ScratchDatabase database(server->Access(), "interrupted");
    auto connection = database.Connect();
    test::BuildSourceSchema(*connection, Server::MariaDB, false);
    test::FillSource(*connection, Server::MariaDB, false);
    ProgramDir program;
    const std::string backups = program.Path("Backups");
    fs::create_directory(backups);
    const std::string backup = backups + "/" + DatedBackupName();
    WriteFile(backups + "/200101 Backup.sq3", SomeBytes(4096, 31));
    WriteFile(backups + "/200102 Backup.sq3", SomeBytes(4096, 32));
    // A backup already made today under the same dated name; every failed run must leave it as it
    // is.
    WriteFile(backup, "today's earlier backup");
    const auto before = FolderContent(backups);
    // Temporary and lock files are the names that start with a dot, so this lists what a run has
    // left half-done.
    const auto hiddenFiles = [&] {
        std::vector<std::string> names;
        for (const auto& [name, content] : FolderContent(backups))
            if (name.starts_with('.')) names.push_back(name);
        return names;
    };

    {
        SCOPED_TRACE("wrong password");
        WriteIni(program.Path("Tunox.ini"), database.Name(), "wrong", false);
        const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "5"}, Interleaved());
        EXPECT_EQ(run.exitStatus, 1) << run.out;
        EXPECT_NE(run.out.find("Error: cannot connect to database (SQL-Server)!"), std::string::npos) << run.out;
        // A failed connection touches nothing in the folder.
        EXPECT_EQ(FolderContent(backups), before);
    }
    // From here on, every run gets the correct password.
    database.WriteIniFile(program.Path("Tunox.ini"));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        ProgramRun run(program.exe(), {"-b", backups, "-c", "5", "-v"}, Interleaved());
        auto lock = HoldAtTranslate(database, run);
        ASSERT_TRUE(lock) << "the backup never waited at translate";
        // The dot-named temporary file exists while the copy is held.
        EXPECT_FALSE(hiddenFiles().empty()) << "the backup is being written under a temporary name";
        run.Signal(signal);
        lock.reset();  // the read that the signal found going ends; the run stops after it
        const RunResult result = run.Wait();
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find("\nException at "), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("interrupted by signal"), std::string::npos) << result.out;
        // Once the interrupted run is over, the folder is back to its state from before, including
        // today's earlier backup.
        EXPECT_EQ(FolderContent(backups), before) << "no temporary file stays; the older backups are untouched";
        const StatusRow status = FirstStatusRow(*connection);
        EXPECT_EQ(status.valInt, 3);
        EXPECT_NE(status.memo.find("interrupted by signal"), std::string::npos) << status.memo;
    }
    {
        SCOPED_TRACE("SIGKILL, then a run with -c");
        ProgramRun run(program.exe(), {"-b", backups, "-v"}, Interleaved());
        auto lock = HoldAtTranslate(database, run);
        ASSERT_TRUE(lock) << "the backup never waited at translate";
        run.Signal(SIGKILL);
        // The run died of SIGKILL itself and had no chance to tidy up.
        EXPECT_EQ(run.Wait().signal, SIGKILL);
        lock.reset();
        EXPECT_FALSE(hiddenFiles().empty()) << "a killed run cannot clean up";
        // The killed run never replaced today's earlier backup.
        EXPECT_EQ(ReadFile(backup), "today's earlier backup");

        // A following run with -c 1 removes the leftover dot files, writes a valid backup under
        // today's name over the old content, and records 2, finished.
        const RunResult next = RunProgram(program.exe(), {"-b", backups, "-c", "1"}, Interleaved());
        EXPECT_EQ(next.exitStatus, 0) << next.out;
        EXPECT_EQ(hiddenFiles(), std::vector<std::string>{});
        EXPECT_EQ(test::IntegrityOf(backup), "ok");
        // Only the owner may read and write the new backup.
        EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << "a server backup holds the whole database: its owner's alone";
        EXPECT_EQ(FirstStatusRow(*connection).valInt, 2);
    }
}

TEST_F(ServerFaults, BackupFileFaultsLeaveNoBackupAndOlderOnesUntouched) {
    // The server backup's own file failing: writes past a file-size limit
    // (as on a full disk), a folder that may not be written, and a backup
    // name that is taken by a directory.
    const ScratchDatabase database(server->Access(), "file_faults");
    auto connection = database.Connect();
    test::BuildSourceSchema(*connection, Server::MariaDB, false);
    test::FillSource(*connection, Server::MariaDB, false);

    ProgramDir program;
    database.WriteIniFile(program.Path("Tunox.ini"));
    const std::string backups = program.Path("Backups");
    fs::create_directory(backups);
    WriteFile(backups + "/200101 Backup.sq3", SomeBytes(4096, 21));
    const std::string backup = backups + "/" + DatedBackupName();
    // Checks shared by the three faults: exit status 1, no journal, no lock file, and no password
    // in the output.
    const auto expectNothingLeft = [&](const RunResult& run) {
        EXPECT_EQ(run.exitStatus, 1) << run.out;
        EXPECT_FALSE(fs::exists(backup + "-journal"));
        EXPECT_FALSE(fs::exists(backups + "/." + DatedBackupName() + ".lock"));
        EXPECT_EQ(run.out.find(kSecret), std::string::npos) << run.out;
    };

    {
        SCOPED_TRACE("writes past the file-size limit");
        const auto before = FolderContent(backups);
        RunOptions options;
        // The run's file size is capped at 512 KiB, so writing the backup fails with the system's
        // "File too large".
        options.fileSizeLimit = 512 * 1024;
        const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "5"}, Interleaved(options));
        expectNothingLeft(run);
        EXPECT_NE(run.out.find("\nException at "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("File too large"), std::string::npos) << "the system's reason is named";
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(FolderContent(backups), before);
        const StatusRow status = FirstStatusRow(*connection);
        // The start had already been recorded, so the failure overwrites it as 3, with the
        // exception report as the memo.
        EXPECT_EQ(status.valInt, 3) << "the run failed after its start was recorded";
        EXPECT_TRUE(status.memo.starts_with("Exception at ")) << status.memo;
        EXPECT_NE(status.memo.find("File too large"), std::string::npos) << status.memo;
    }
    {
        SCOPED_TRACE("backup folder not writable");
        const auto before = FolderContent(backups);
        const UnwritableFolder readOnly(backups);
        std::cout << "backup folder made read-only by: " << readOnly.How() << std::endl;
        // UnwritableFolder supplies the run options that keep the run from writing in the folder;
        // How names the means used.
        const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "5"}, Interleaved(readOnly.Options()));
        expectNothingLeft(run);
        EXPECT_NE(run.out.find("\nError: cannot connect to database (SQLite)!\n"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(FolderContent(backups), before);
        const StatusRow status = FirstStatusRow(*connection);
        EXPECT_EQ(status.valInt, 3);
        // The memo starts with the same error group that the run printed.
        EXPECT_TRUE(status.memo.starts_with("Error: cannot connect to database (SQLite)!\n")) << status.memo;
    }
    {
        SCOPED_TRACE("backup name taken by a directory");
        // A directory with content now sits at the backup's own name; it must survive the run
        // untouched.
        fs::create_directory(backup);
        WriteFile(backup + "/keep.txt", "kept");
        const auto before = FolderContent(backups);
        const RunResult run = RunProgram(program.exe(), {"-b", backups, "-c", "5"}, Interleaved());
        expectNothingLeft(run);
        // Either failure form is accepted here, an error group or an exception report.
        EXPECT_TRUE(run.out.find("\nError: ") != std::string::npos ||
                    run.out.find("\nException at ") != std::string::npos)
            << run.out;
        EXPECT_TRUE(fs::is_directory(backup));
        EXPECT_EQ(ReadFile(backup + "/keep.txt"), "kept");
        EXPECT_EQ(FolderContent(backups), before);
        // Whatever the run recorded, it must not be 2, finished.
        EXPECT_NE(FirstStatusRow(*connection).valInt, 2) << "no run may be recorded as finished";
    }
}

TEST_F(ServerFaults, PasswordNeverAppearsInAnyOutputOrStatusRecord) {
    // Every path of a server run, in verbose mode, with the password given
    // plainly and as PasswordC.
    const ScratchDatabase good(server->Access(), "secret_good");
    const ScratchDatabase oldVersion(server->Access(), "secret_version");
    const ScratchDatabase broken(server->Access(), "secret_broken");
    auto goodConnection = good.Connect();
    auto versionConnection = oldVersion.Connect();
    auto brokenConnection = broken.Connect();
    test::BuildSourceSchema(*goodConnection, Server::MariaDB, false);
    // A param-only database whose version differs from the program's, for the version-failure
    // path.
    test::BuildParamOnly(*versionConnection, Server::MariaDB);
    {
        TZQuery query(versionConnection.get());
        Exec(query, "UPDATE param SET ValText = 'V4.2.25000' WHERE ParNr = 1");
    }
    test::BuildSourceSchema(*brokenConnection, Server::MariaDB, false);
    {
        TZQuery query(brokenConnection.get());
        Exec(query, "SET FOREIGN_KEY_CHECKS=0");
        // Without kiste, the copy fails with an exception partway through.
        Exec(query, "DROP TABLE kiste");
    }

    ProgramDir program;
    const std::string ini = program.Path("Tunox.ini");
    const std::string blocker = program.Path("plain-file");
    WriteFile(blocker, "x");
    // wrongSecret contains kSecret, so the search for kSecret also catches a leak of the wrong
    // password.
    const std::string wrongSecret = std::string("Wrong-") + kSecret;

    struct Case {
        const char* what;
        std::string database;
        std::string password;
        std::string backup;
        int exitStatus;
        // Null where the test does not check the status record.
        TZConnection* statusOf;  // where a failure is recorded, if anywhere
    };
    // One case per path through a server run: success, connection failures, an unopenable backup
    // file, a version mismatch and an exception during the copy. Each case writes its own backup
    // file.
    const Case cases[] = {
        {"complete backup", good.Name(), kSecret, program.Path("ok.sq3"), 0, nullptr},
        {"wrong password", good.Name(), wrongSecret, program.Path("a.sq3"), 1, nullptr},
        {"unknown database", "tunox_no_such_database", kSecret, program.Path("b.sq3"), 1, nullptr},
        {"backup file cannot be opened", good.Name(), kSecret, blocker + "/c.sq3", 1, goodConnection.get()},
        {"other schema version", oldVersion.Name(), kSecret, program.Path("d.sq3"), 1, versionConnection.get()},
        {"exception during the copy", broken.Name(), kSecret, program.Path("e.sq3"), 1, nullptr},
    };
    // Every case runs twice, with the password given in plain form and as PasswordC.
    for (const bool scrambled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (scrambled ? ", PasswordC" : ", Password"));
            WriteIni(ini, c.database, c.password, scrambled);
            const RunResult run = RunProgram(program.exe(), {"-v", "-b", c.backup}, Interleaved());
            EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out;
            EXPECT_EQ(run.out.find(c.password), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find(kSecret), std::string::npos) << run.out;
            if (scrambled) {
                // The scrambled text must not appear in the output either.
                EXPECT_EQ(run.out.find(test::MakePasswordC(c.password)), std::string::npos);
            }
            if (c.statusOf != nullptr) {
                const StatusRow status = FirstStatusRow(*c.statusOf);
                EXPECT_EQ(status.valInt, 3);
                // The memo of a recorded failure holds no password either.
                EXPECT_EQ(status.memo.find(kSecret), std::string::npos) << status.memo;
            }
        }
    }
}

}  // namespace
}  // namespace tunox::fault_test
