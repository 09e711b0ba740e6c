#pragma once
// Finding the INI file, reading it as UTF-8 and following its one
// redirection ([Programm] IniLocation).

#include <cstddef>
#include <string>
#include <string_view>

#include "app/ini_file.h"

namespace tunox {

// The INI file to read: the value of option i when it names an existing
// file, else "Tunox.ini" beside the program, "Tunox/Tunox.ini" or ".tunox" in
// the home folder ($HOME) or `etcFolder` + the program's name with ".ini"; when none
// exists, "Tunox.ini" beside the program. Only regular files count.
// `found`, when given, tells whether the file returned exists.
std::string FindIniFile(std::string_view optionValue, std::string_view etcFolder = "/etc/", bool* found = nullptr);

// "/etc/" + the file name of `exePath` with its extension replaced by ".ini".
std::string EtcIniFileName(std::string_view exePath, std::string_view etcFolder = "/etc/");

// The largest INI file that is read. The application's INI files are a few
// kilobytes; a larger file is refused rather than read whole into memory.
inline constexpr std::size_t MaxIniFileSize = 16 * 1024 * 1024;

// A file's text converted to UTF-8, and the encoding it was guessed to have.
struct IniText {
    std::string text;
    std::string encoding;
};
// Empty for a file that does not exist; raises EFOpenError when an existing
// file cannot be read or is larger than MaxIniFileSize. With `mustExist` (a
// file that was found a moment ago) a file that has gone meanwhile raises
// EFOpenError too: the run must not go on with the defaults in place of the
// settings it was meant to use.
IniText LoadIniText(const std::string& path, bool mustExist = false);

// Reads IniFileName, follows its [Programm] IniLocation once (rewriting the
// first file in UTF-8 when it was not UTF-8 and the target exists), leaves
// IniFileName at the file in use and returns the reader over its text.
// `firstFileFound`: the search found IniFileName, so it must still be there.
IniFile ReadIniFileWithRedirection(bool firstFileFound = false);

}  // namespace tunox
