#include "util/temporary_backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "util/app_path.h"
#include "util/companion_file_stem.h"
#include "util/file_descriptor.h"
#include "util/sqlite_companion_files.h"

namespace tunox {

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

void RemoveRegularFile(int folder, const std::string& name) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        unlinkat(folder, name.c_str(), 0);
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string TemporaryBackupFileName(const std::string& backupFileName, pid_t pid) {
    return DirectoryPathOf(backupFileName) + "." + CompanionStem(FileNameOf(backupFileName)) + "." +
           std::to_string(pid) + std::string(kTemporarySuffix);
}

std::optional<std::string> BackupNameOfTemporaryFile(const std::string& fileName) {
    std::string_view name = fileName;
    if (!name.starts_with('.')) return std::nullopt;
    name.remove_prefix(1);
    for (const std::string_view companion : kSqliteCompanionSuffixes) {
        if (name.ends_with(companion)) {
            name.remove_suffix(companion.size());
            break;
        }
    }
    if (!name.ends_with(kTemporarySuffix)) return std::nullopt;
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || dot == 0) return std::nullopt;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    return std::string(name.substr(0, dot));
}

TemporaryBackupFile::TemporaryBackupFile(std::string backupFileName, mode_t mode)
    : backupFileName_(std::move(backupFileName)),
      path_(TemporaryBackupFileName(backupFileName_, getpid())),
      name_(FileNameOf(path_)),
      mode_(mode & 0777) {
    const std::string folder = DirectoryOf(path_);
    FileDescriptor directory(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        createError_ = Reason("cannot create \"" + path_ + "\"");
        return;
    }
    FileDescriptor fd(openat(directory.get(), name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        createError_ = Reason("cannot create \"" + path_ + "\"");
        return;
    }
    // The owner's alone while it is written: SQLite reopens it by name to
    // write, which bits without the owner's write permission (a read-only
    // source's) would refuse; and set after the creation, so that the umask
    // cannot take that permission away. Commit() gives the final bits.
    if (fchmod(fd.get(), 0600) != 0) {
        createError_ = Reason("cannot set the permissions of \"" + path_ + "\"");
        unlinkat(directory.get(), name_.c_str(), 0);
        return;
    }
    folder_ = std::move(directory);
    fd_ = std::move(fd);
}

TemporaryBackupFile::~TemporaryBackupFile() {
    if (!fd_.valid() || committed_) return;
    if (close_) {
        try {
            close_();
        } catch (...) {
            // Closing is best effort; the file is removed all the same.
        }
    }
    struct stat opened {
    }, entry{};
    if (fstat(fd_.get(), &opened) == 0 && fstatat(folder_.get(), name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(opened, entry))
        unlinkat(folder_.get(), name_.c_str(), 0);
    for (const std::string_view companion : kSqliteCompanionSuffixes)
        RemoveRegularFile(folder_.get(), name_ + std::string(companion));
}

bool TemporaryBackupFile::StillOurs() const {
    struct stat opened {
    }, named{};
    return fd_.valid() && fstat(fd_.get(), &opened) == 0 && lstat(path_.c_str(), &named) == 0 &&
           SameFile(opened, named);
}

bool TemporaryBackupFile::Commit(std::string* reason) {
    const auto fail = [&](const std::string& what) {
        if (reason != nullptr) *reason = Reason(what);
        return false;
    };
    if (!fd_.valid()) return fail("no temporary file");
    if (fchmod(fd_.get(), mode_) != 0) return fail("cannot set the permissions of \"" + path_ + "\"");
    if (fsync(fd_.get()) != 0) return fail("cannot write \"" + path_ + "\"");
    // Renamed by name, not inside the folder held open: a folder moved
    // away meanwhile is no longer where the backup was asked for.
    const std::string renaming = "cannot rename \"" + path_ + "\" to \"" + backupFileName_ + "\"";
    struct stat named {};
    if (lstat(path_.c_str(), &named) != 0) return fail(renaming);  // the folder is gone, say
    if (!StillOurs()) {
        errno = ESTALE;
        return fail("the temporary file \"" + path_ + "\" was replaced");
    }
    // The file being replaced takes its journal and log with it, so that
    // the backup is opened alone and not read as the file it replaces.
    RemoveSqliteCompanions(backupFileName_);
    if (rename(path_.c_str(), backupFileName_.c_str()) != 0) return fail(renaming);
    committed_ = true;
    if (fsync(folder_.get()) != 0) return fail("cannot flush the folder \"" + DirectoryOf(backupFileName_) + "\"");
    return true;
}

}  // namespace tunox
