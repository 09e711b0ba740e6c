/*
 * Finds the running program's path through /proc/self/exe and splits paths at their last separator
 * into directory and file name.
 */
#include "util/app_path.h"

#include <unistd.h>

#include <climits>

namespace tunox {

std::string AppExeName;

std::string ReadExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink writes no terminator and fills the buffer when the path may be cut, so a full
    // buffer or an error yields empty.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

namespace {
std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }
}  // namespace

std::string DirectoryOf(std::string_view path) {
    const std::size_t pos = LastSeparator(path);
    if (pos == std::string_view::npos) return {};
    // For "/x" the directory is "/" rather than empty; "/usr/bin/x" gives "/usr/bin".
    if (pos == 0) return "/";
    return std::string(path.substr(0, pos));
}

std::string DirectoryPathOf(std::string_view path) {
    const std::size_t pos = LastSeparator(path);
    if (pos == std::string_view::npos) return {};
    // Keeps the separator: "/usr/bin/x" gives "/usr/bin/", and "/x" gives "/".
    return std::string(path.substr(0, pos + 1));
}

std::string FileNameOf(std::string_view path) {
    const std::size_t pos = LastSeparator(path);
    // A path that ends in a separator has an empty file name.
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// The system names the program's file, so only "/" separates its folders: a
// "\" there is part of a folder's name.
std::string ProgramDirectory() {
    const std::size_t pos = AppExeName.rfind('/');
    if (pos == std::string::npos) return {};
    return pos == 0 ? std::string("/") : AppExeName.substr(0, pos);
}
std::string ProgramDirectoryPath() {
    const std::size_t pos = AppExeName.rfind('/');
    return pos == std::string::npos ? std::string() : AppExeName.substr(0, pos + 1);
}

}  // namespace tunox
