#include "app/sqlite_snapshot_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "app/sqlite_file_header.h"
#include "dbaccess/drivers/client_api.h"
#include "dbaccess/drivers/sqlite_api.h"
#include "dbaccess/drivers/sqlite_file_name.h"
#include "util/app_path.h"
#include "util/file_copy.h"
#include "util/file_descriptor.h"
#include "util/interruption.h"
#include "util/temporary_backup_file.h"

namespace tunox {

namespace {

constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
constexpr off_t kWalVersionsOffset = 18;
// Pages per step of SQLite's online backup; the run looks for an
// interruption between steps.
constexpr int kPagesPerBackupStep = 1024;
constexpr auto kBusyStep = std::chrono::milliseconds(20);

// A failure of the copy, with the reason that the run reports.
struct CopyFailure {
    std::string reason;
    int sqliteError = SQLITE_OK;  // SQLite's primary result code, where SQLite failed
};

[[noreturn]] void FailWithErrno(const std::string& what) { throw CopyFailure{what + ": " + std::strerror(errno)}; }

// One SQLite connection of the copy; closed when it goes.
class SqliteHandle {
public:
    SqliteHandle(const SqliteApi& api, const std::string& path, int flags) : api_(api), fileName_(api, path) {
        const int rc = api_.open_v2(fileName_.Text(), &db_, flags, fileName_.Vfs());
        if (rc != SQLITE_OK) {
            const std::string message = db_ != nullptr ? api_.errmsg(db_) : "out of memory";
            api_.close_v2(db_);
            db_ = nullptr;
            throw CopyFailure{"\"" + path + "\": " + message, rc & 0xFF};
        }
        api_.busy_handler(db_, WaitWhileBusy, &busySince_);
    }
    ~SqliteHandle() { api_.close_v2(db_); }
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;

    sqlite3* get() const { return db_; }
    std::string Message() const { return api_.errmsg(db_); }
    int ExtendedError() const { return api_.extended_errcode(db_); }
    // The system's error behind a failed read or write of the file (SQLite
    // says "disk I/O error" for every one of them); 0 when there is none.
    int SystemError() const {
        const int primary = ExtendedError() & 0xFF;
        if ((primary != SQLITE_IOERR && primary != SQLITE_FULL) || api_.system_errno == nullptr) return 0;
        return api_.system_errno(db_);
    }

    // Runs `sql` to its end; the first column of its first row as text.
    // SQLite's result code of the failure otherwise, with `*text` untouched.
    int Run(const char* sql, std::string* text = nullptr) const {
        sqlite3_stmt* statement = nullptr;
        int rc = api_.prepare_v2(db_, sql, -1, &statement, nullptr);
        if (rc != SQLITE_OK) return rc;
        bool first = true;
        while ((rc = api_.step(statement)) == SQLITE_ROW) {
            if (first && text != nullptr) {
                const unsigned char* value = api_.column_text(statement, 0);
                *text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
            }
            first = false;
        }
        api_.finalize(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    // SQLite's busy handler: waits in short steps while the file is busy,
    // up to kSourceBusyWait, and not at all once the run is interrupted.
    static int WaitWhileBusy(void* since, int count) {
        auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
        if (count == 0) start = std::chrono::steady_clock::now();
        if (Interrupted() || std::chrono::steady_clock::now() - start >= kSourceBusyWait) return 0;
        std::this_thread::sleep_for(kBusyStep);
        return 1;
    }

    const SqliteApi& api_;
    const SqliteFileName fileName_;  // holds what SQLite names the file's companions by
    sqlite3* db_ = nullptr;
    std::chrono::steady_clock::time_point busySince_;
};

// The open source file, checked to be a regular SQLite database file. The
// open never blocks (a pipe of that name) and takes no terminal.
class SourceFile {
public:
    explicit SourceFile(const std::string& path)
        : path_(path), fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
        if (!fd_.valid()) FailWithErrno("cannot open \"" + path + "\"");
        if (fstat(fd_.get(), &info_) != 0) FailWithErrno("cannot read \"" + path + "\"");
        if (S_ISDIR(info_.st_mode)) {
            errno = EISDIR;
            FailWithErrno("cannot read \"" + path + "\"");
        }
        if (!S_ISREG(info_.st_mode)) throw CopyFailure{"\"" + path + "\" is not a regular file"};
        if (info_.st_size == 0) return;
        char header[kSqliteHeader.size()];
        const ssize_t got = pread(fd_.get(), header, sizeof header, 0);
        if (got < 0) FailWithErrno("cannot read \"" + path + "\"");
        if (static_cast<std::size_t>(got) != sizeof header || std::string_view(header, sizeof header) != kSqliteHeader)
            throw CopyFailure{"\"" + path + "\" is not an SQLite database"};
    }

    int Fd() const { return fd_.get(); }
    bool Empty() const { return info_.st_size == 0; }
    // The header marks a WAL database: its read and write versions are 2.
    bool InWalMode() const {
        unsigned char versions[2] = {};
        return pread(fd_.get(), versions, sizeof versions, kWalVersionsOffset) == sizeof versions && versions[0] == 2 &&
               versions[1] == 2;
    }
    mode_t PermissionBits() const { return info_.st_mode & 0777; }

    // The name still leads to the file opened here.
    void CheckStillNamed() const {
        struct stat named {};
        if (stat(path_.c_str(), &named) != 0 || !SameFile(named, info_))
            throw CopyFailure{"\"" + path_ + "\" was replaced while it was being copied"};
    }

    struct stat CurrentState() const {
        struct stat now {};
        if (fstat(fd_.get(), &now) != 0) FailWithErrno("cannot read \"" + path_ + "\"");
        return now;
    }

    // Nobody has written the file since `before` was taken: a copy made
    // meanwhile may miss pages or mix two states of it.
    void CheckUnchangedSince(const struct stat& before) const {
        const struct stat now = CurrentState();
        if (now.st_size < before.st_size)
            throw CopyFailure{"\"" + path_ + "\" shrank from " + std::to_string(before.st_size) + " to " +
                              std::to_string(now.st_size) + " bytes while it was being copied"};
        if (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
            now.st_size != before.st_size)
            throw CopyFailure{"\"" + path_ + "\" was written while it was being copied"};
    }

private:
    std::string path_;
    FileDescriptor fd_;
    struct stat info_ {};
};

// Opens the source through SQLite and begins a read transaction on it. A
// read-only connection is tried first, so that the copy changes nothing;
// one that may write is needed only where SQLite must first roll back a
// hot journal (or make the shared-memory file of a WAL source).
std::unique_ptr<SqliteHandle> BeginReadTransaction(const SqliteApi& api, const std::string& path) {
    for (const int flags : {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE}) {
        auto source = std::make_unique<SqliteHandle>(api, path, flags);
        int rc = source->Run("BEGIN");
        if (rc == SQLITE_OK) rc = source->Run("SELECT count(*) FROM sqlite_master");
        if (rc == SQLITE_OK) return source;
        const int primary = source->ExtendedError() & 0xFF;
        if (flags == SQLITE_OPEN_READONLY && (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)) continue;
        if (Interrupted()) throw CopyFailure{InterruptionReason()};
        throw CopyFailure{"\"" + path + "\": " + source->Message(), primary};
    }
    throw CopyFailure{"\"" + path + "\": cannot be read"};
}

// A database file (`what` names it) that is shorter than its header says
// lacks pages: SQLite reads the missing ones as damage, and a backup of it
// would be no backup.
void CheckPageCount(int fd, off_t size, const std::string& what) {
    if (size < static_cast<off_t>(kSqliteHeaderSize)) return;  // SQLite reads no such file as a database
    char header[kSqliteHeaderSize];
    const ssize_t got = pread(fd, header, sizeof header, 0);
    if (got < 0) FailWithErrno("cannot read " + what);
    const std::optional<SqlitePageCount> count = PageCountInHeader(std::string_view(header, got));
    if (count && count->Bytes() > static_cast<std::uint64_t>(size))
        throw CopyFailure{what + " holds " + std::to_string(size) + " bytes, but its header promises " +
                          std::to_string(count->Bytes()) + " (" + std::to_string(count->pages) + " pages of " +
                          std::to_string(count->pageSize) + " bytes)"};
}

// Copies every page of the source's snapshot into the temporary file.
void CopyThroughSqlite(const SqliteApi& api, const SqliteHandle& source, const TemporaryBackupFile& target) {
    const SqliteHandle destination(api, target.Path(), SQLITE_OPEN_READWRITE);
    if (!target.StillOurs()) throw CopyFailure{"\"" + target.Path() + "\" was replaced"};
    sqlite3_backup* backup = api.backup_init(destination.get(), "main", source.get(), "main");
    if (backup == nullptr) throw CopyFailure{"\"" + target.Path() + "\": " + destination.Message()};
    int rc = SQLITE_OK;
    while (!Interrupted() && (rc = api.backup_step(backup, kPagesPerBackupStep)) == SQLITE_OK) {
    }
    api.backup_finish(backup);
    if (Interrupted()) throw CopyFailure{InterruptionReason()};
    if (rc == SQLITE_DONE) return;
    if (const int error = destination.SystemError(); error != 0)
        throw CopyFailure{"cannot copy to \"" + target.Path() + "\": " + std::strerror(error)};
    throw CopyFailure{"\"" + target.Path() + "\": " + destination.Message()};
}

// Copies the main file byte for byte. No writer that keeps to SQLite's
// locking may change it meanwhile (the caller sees to that); one that does
// not (a truncate, a cp over it) is caught by the checks around the copy:
// the copy must hold every byte the file had when it began, and every page
// its header promises.
void CopyMainFile(const std::string& sourcePath, const SourceFile& source, TemporaryBackupFile& target) {
    const struct stat before = source.CurrentState();
    CheckPageCount(source.Fd(), before.st_size, "\"" + sourcePath + "\"");
    std::string reason;
    if (!CopyFileContent(source.Fd(), target.Fd(), before.st_size, &reason))
        throw CopyFailure{Interrupted() ? reason : "cannot copy to \"" + target.Path() + "\": " + reason};
    source.CheckUnchangedSince(before);
    CheckPageCount(target.Fd(), before.st_size, "the copy of \"" + sourcePath + "\"");
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Why no file can be made beside the source (a folder that this user may
// only read, a read-only mount), as the system says it; nothing when one can.
std::optional<std::string> FolderUnwritable(const std::string& sourcePath) {
    const std::string directory = DirectoryOf(sourcePath);
    const std::string folder = directory.empty() ? "." : directory;
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
    return std::strerror(errno);
}

// A WAL source that SQLite could not open (nor read, SQLITE_CANTOPEN) or
// only as if to write it (SQLITE_READONLY), in a folder where SQLite can
// make neither its "-wal" nor its "-shm". Closed cleanly (no "-wal" beside
// it) its main file is the whole database, and is copied as a
// rollback-journal source's is: a writer that opened it meanwhile made a
// "-wal", or wrote the main file when it checkpointed, and either fails
// the copy. With a "-wal" the backup cannot be made without SQLite, which
// needs the "-shm" to read it.
void CopyUnopenableWalSource(const std::string& sourcePath, const SourceFile& source, TemporaryBackupFile& target,
                             const CopyFailure& sqliteFailure) {
    const std::string wal = sourcePath + "-wal", shm = sourcePath + "-shm";
    if (sqliteFailure.sqliteError != SQLITE_CANTOPEN && sqliteFailure.sqliteError != SQLITE_READONLY)
        throw sqliteFailure;
    const std::optional<std::string> unwritable = FolderUnwritable(sourcePath);
    if (!unwritable) throw sqliteFailure;
    if (Exists(wal)) {
        if (Exists(shm)) throw sqliteFailure;
        throw CopyFailure{"\"" + shm + "\" cannot be created: " + *unwritable};
    }
    source.CheckStillNamed();
    CopyMainFile(sourcePath, source, target);
    if (Exists(wal)) throw CopyFailure{"\"" + wal + "\" appeared while \"" + sourcePath + "\" was being copied"};
}

void CopySnapshot(const std::string& sourcePath, const std::string& libraryLocation, const SourceFile& source,
                  TemporaryBackupFile& target) {
    if (source.Empty()) return;  // SQLite's empty database: nothing to copy
    const std::shared_ptr<const SqliteApi> loaded = AcquireClientApi<SqliteApi>(libraryLocation, DriverKind::Sqlite);
    const SqliteApi& api = *loaded;
    std::unique_ptr<SqliteHandle> reader;
    try {
        reader = BeginReadTransaction(api, sourcePath);
    } catch (const CopyFailure& failure) {
        if (Interrupted() || !source.InWalMode()) throw;
        CopyUnopenableWalSource(sourcePath, source, target, failure);
        return;
    }
    source.CheckStillNamed();
    std::string journalMode;
    if (reader->Run("PRAGMA journal_mode", &journalMode) != SQLITE_OK)
        throw CopyFailure{"\"" + sourcePath + "\": " + reader->Message()};
    if (journalMode == "wal") {
        CopyThroughSqlite(api, *reader, target);
        return;
    }
    // Inside the read transaction no writer that keeps to SQLite's locking
    // can change the main file.
    CopyMainFile(sourcePath, source, target);
}

// The backup's permission bits: the source's, so that it is no more open
// to others than the source, and its owner's write bit, so that the
// rotation of the run that made it can delete it.
mode_t BackupPermissionBits(const SourceFile& source) { return source.PermissionBits() | S_IWUSR; }

}  // namespace

bool CopySqliteSnapshot(const std::string& source, const std::string& backupFileName,
                        const std::string& libraryLocation, std::string* reason) {
    try {
        const SourceFile file(source);
        TemporaryBackupFile target(backupFileName, BackupPermissionBits(file));
        if (!target.Created()) throw CopyFailure{target.CreateError()};
        CopySnapshot(source, libraryLocation, file, target);
        if (Interrupted()) throw CopyFailure{InterruptionReason()};
        std::string commitError;
        if (!target.Commit(&commitError)) throw CopyFailure{commitError};
        return true;
    } catch (const CopyFailure& failure) {
        if (reason != nullptr) *reason = failure.reason;
    } catch (const std::exception& e) {  // the SQLite library could not be loaded
        if (reason != nullptr) *reason = e.what();
    }
    return false;
}

}  // namespace tunox
