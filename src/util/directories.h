#pragma once
#include <string>
#include <string_view>

namespace tunox {

bool FileExists(const std::string& path);       // an existing file that is not a directory
bool DirectoryExists(const std::string& path);  // an existing directory

// Creates the missing directory levels of `path`, shortest first. Does
// nothing for an empty path, a path that begins with "." or an existing
// directory. Failures are not reported: whether the folder exists shows when
// a file is written into it.
void ForceDirectoryPath(std::string_view path);

}  // namespace tunox
