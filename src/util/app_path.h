#pragma once
// The running program's own path, and the directories derived from it: the
// base of the INI search, of the default backup folder and of every path
// that begins with "./" or "../" or is a bare file name.

#include <string>
#include <string_view>

namespace tunox {

// Full path of the program file; set once by the main block before the run.
extern std::string AppExeName;

// The absolute path of the running executable with links resolved, or empty.
std::string ReadExecutablePath();

// `path` up to its last separator ("/" or "\"), without it; "/" when the
// only separator is the first character; empty when there is none.
std::string DirectoryOf(std::string_view path);
// `path` up to and including its last separator; empty when there is none.
std::string DirectoryPathOf(std::string_view path);
// The file name after the last separator.
std::string FileNameOf(std::string_view path);

// DirectoryOf(AppExeName) and DirectoryPathOf(AppExeName), split at the
// last "/" only.
std::string ProgramDirectory();
std::string ProgramDirectoryPath();

}  // namespace tunox
