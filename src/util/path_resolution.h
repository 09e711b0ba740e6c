#pragma once
// Resolution of the path texts that the command line and the INI file give.
// The INI file is shared with the Tunox application and may come from
// another system: backslashes, "./" and "../" meant against the program's
// directory, "." and ".." parts and environment references all occur.

#include <string>
#include <string_view>

namespace tunox {

// Every "\" becomes "/".
void UnifyPathDelimiters(std::string& path);

// A path the file system can use: separators unified, a leading "./" or
// "../" and a bare file name taken against the program directory, "." and
// ".." parts folded, environment references replaced. Any other relative
// path stays relative to the working directory. Never fails.
std::string ResolvePath(std::string_view path);

}  // namespace tunox
