#include "dbaccess/drivers/sqlite_file_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace tunox {

namespace {

constexpr std::string_view kHeldFolders = "/proc/self/fd/";

// Room that SQLite keeps in a full path for the longest suffix it adds
// ("-journal"): it opens no file whose full path leaves less.
constexpr std::size_t kCompanionSuffixRoom = 8;

// Whether SQLite's default layer can open `text` by its full path, which
// fails for one longer than SQLite's limit (also where a link or the
// working directory makes it so).
bool DefaultLayerNames(const SqliteApi& api, const std::string& text) {
    sqlite3_vfs* base = api.vfs_find(nullptr);
    if (base == nullptr) return true;  // nothing better to offer: SQLite says what is wrong
    const std::size_t limit = static_cast<std::size_t>(base->mxPathname);
    std::string full(limit + 1, '\0');
    const int rc = base->xFullPathname(base, text.c_str(), base->mxPathname + 1, full.data());
    // SQLITE_OK_SYMLINK (links were resolved) is a success too.
    return (rc & 0xFF) == SQLITE_OK && std::strlen(full.c_str()) + kCompanionSuffixRoom <= limit;
}

// The file's own path, links resolved; the path itself for a file that is
// yet to be made; empty where neither can be had (a dangling link, whose
// target SQLite would make).
std::string ResolvedPath(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? path : std::string();
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace

SqliteFileName::SqliteFileName(const SqliteApi& api, const std::string& path)
    : text_(path.empty() || path.starts_with('/') ? path : "./" + path) {
    if (!path.empty() && !DefaultLayerNames(api, text_)) NameThroughFolder(api, path);
}

void SqliteFileName::NameThroughFolder(const SqliteApi& api, const std::string& path) {
    if (!api.verbatimVfs || api.verbatimVfs->Name() == nullptr) return;
    const std::string file = ResolvedPath(path);
    const std::size_t slash = file.rfind('/');
    if (file.empty() || slash + 1 == file.size()) return;
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    FileDescriptor folder(open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return;
    const std::string throughFolder = std::string(kHeldFolders) + std::to_string(folder.get());
    struct stat named {
    }, held{};
    if (stat(throughFolder.c_str(), &named) != 0 || fstat(folder.get(), &held) != 0 || !SameFile(named, held)) return;
    text_ = throughFolder + "/" + file.substr(slash + 1);
    vfs_ = api.verbatimVfs->Name();
    folder_ = std::move(folder);
}

std::string ShownSqliteFileName(const std::string& sqliteName) {
    if (!sqliteName.starts_with(kHeldFolders)) return sqliteName;
    const std::size_t slash = sqliteName.find('/', kHeldFolders.size());
    if (slash == std::string::npos) return sqliteName;
    std::string folder(PATH_MAX, '\0');
    const ssize_t length = readlink(sqliteName.substr(0, slash).c_str(), folder.data(), folder.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= folder.size()) return sqliteName;
    folder.resize(static_cast<std::size_t>(length));
    return folder + sqliteName.substr(slash);
}

}  // namespace tunox
