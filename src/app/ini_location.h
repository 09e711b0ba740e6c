#pragma once
// Finding the INI file, reading it as UTF-8 and following its one
// redirection ([Programm] IniLocation).

#include <string>
#include <string_view>

#include "app/ini_file.h"

namespace tunox {

// The INI file to read: the value of option i when it names an existing
// file, else "Tunox.ini" beside the program, "%HOME%/Tunox/Tunox.ini",
// "%HOME%/.tunox" or `etcFolder` + the program's name with ".ini"; when none
// exists, "Tunox.ini" beside the program. Only regular files count.
std::string FindIniFile(std::string_view optionValue, std::string_view etcFolder = "/etc/");

// "/etc/" + the file name of `exePath` with its extension replaced by ".ini".
std::string EtcIniFileName(std::string_view exePath, std::string_view etcFolder = "/etc/");

// A file's text converted to UTF-8, and the encoding it was guessed to have.
struct IniText {
    std::string text;
    std::string encoding;
};
// Empty for a file that does not exist; raises EFOpenError when an existing
// file cannot be read.
IniText LoadIniText(const std::string& path);

// Reads IniFileName, follows its [Programm] IniLocation once (rewriting the
// first file in UTF-8 when it was not UTF-8 and the target exists), leaves
// IniFileName at the file in use and returns the reader over its text.
IniFile ReadIniFileWithRedirection();

}  // namespace tunox
