/*
 * Tests paths for files and folders through stat, and creates a folder path one level at a time.
 */
#include "util/directories.h"

#include <sys/stat.h>

namespace tunox {

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {
bool IsRootOrDrive(std::string_view level) {
    if (level.find_first_not_of('/') == std::string_view::npos) return true;  // "", "/", "//"
    return level.size() == 2 && level[1] == ':';
}
}  // namespace

void ForceDirectoryPath(std::string_view path) {
    if (path.empty() || path.front() == '.' || DirectoryExists(std::string(path))) return;
    for (std::size_t end = 0; end != std::string_view::npos;) {
        // The search starts after the first character, so a leading slash never ends a level:
        // "a/b/c" tries "a", then "a/b", then the whole path once find returns npos.
        end = path.find('/', end + 1);
        const std::string level(path.substr(0, end));
        if (IsRootOrDrive(level) || DirectoryExists(level)) continue;
        mkdir(level.c_str(), 0777);
    }
}

}  // namespace tunox
