#include "app/ini_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/app_state.h"
#include "app/exception_report.h"
#include "database/module_state.h"
#include "util/app_path.h"
#include "util/file_content.h"
#include "util/path_resolution.h"
#include "util/text.h"
#include "util/text_encoding.h"

namespace tunox {

namespace {

// An INI candidate counts only as a regular file: a directory, a device or
// a pipe of that name is passed over, so that nothing can block the run or
// feed it endless bytes.
bool IniFileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string EtcIniFileName(std::string_view exePath, std::string_view etcFolder) {
    std::string name = FileNameOf(exePath);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return std::string(etcFolder) + name + ".ini";
}

std::string FindIniFile(std::string_view optionValue, std::string_view etcFolder, bool* found) {
    bool exists = false;
    const std::string path = [&] {
        std::string first = ProgramDirectoryPath() + "Tunox.ini";
        if (!optionValue.empty()) {
            std::string given = ResolvePath(optionValue);
            if (IniFileExists(given)) first = std::move(given);
        }
        if ((exists = IniFileExists(first))) return first;
        std::vector<std::string> candidates;
        // The home folder is a real folder's name, taken as it is: "$" or
        // "%" in it are no references. Without HOME there is none to look in.
        if (const char* home = std::getenv("HOME"); home != nullptr) {
            candidates.push_back(std::string(home) + "/Tunox/Tunox.ini");
            candidates.push_back(std::string(home) + "/.tunox");
        }
        candidates.push_back(EtcIniFileName(AppExeName, etcFolder));
        for (const std::string& candidate : candidates)
            if ((exists = IniFileExists(candidate))) return candidate;
        return first;
    }();
    if (found != nullptr) *found = exists;
    return path;
}

IniText LoadIniText(const std::string& path, bool mustExist) {
    if (!mustExist && !IniFileExists(path)) return {};
    const std::string bytes = ReadFileContents(path, MaxIniFileSize);
    IniText result;
    result.encoding = GuessEncoding(bytes);
    result.text = ConvertEncodingToUtf8(bytes, result.encoding);
    return result;
}

namespace {

bool IsWritable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

// The first file, when it was not UTF-8, is stored again as UTF-8 with a
// byte-order mark, so that the application reads it the same way.
void RewriteAsUtf8(const std::string& path, const IniText& first) {
    if (LowerCaseAscii(std::string_view(first.encoding).substr(0, 4)) == "utf8" || !IsWritable(path)) return;
    if (Verbose) std::cout << "W: Convert INI filte to UTF8: " << path << std::endl;
    try {
        ReplaceFileContents(path, "\xEF\xBB\xBF" + first.text);
    } catch (const EFCreateError& e) {
        // The rewrite is a courtesy to the application: whatever stops it
        // (a full disk, a lock another program holds), the file stays as it
        // was, its text as read is used and the backup goes on.
        std::cout << ExceptionReportText(e.Address(), e.ClassName(), &e.Message()) << std::endl;
    }
}

}  // namespace

IniFile ReadIniFileWithRedirection(bool firstFileFound) {
    const IniText first = LoadIniText(IniFileName, firstFileFound);
    IniFile ini(first.text);
    const std::string location = ini.ReadString("Programm", "IniLocation", "");
    const bool locationOnly = ini.ReadInteger("Programm", "IniLocationOnly", 0) != 0;
    if (location.empty()) return ini;

    const std::string target = ResolvePath(location);
    if (IniFileExists(target)) {
        RewriteAsUtf8(IniFileName, first);
        IniFileName = target;
        if (Verbose) std::cout << "Parameter [Programm] IniLocation=" << target << std::endl;
        return IniFile(LoadIniText(target, true).text);
    }
    if (locationOnly) {
        IniFileName = target;
        if (Verbose) std::cout << "W: Parameter [Programm] IniLocation=" << target << std::endl;
        return IniFile();
    }
    std::cout << "E: Error file not found: Parameter [Programm] IniLocation=" << target << std::endl;
    return ini;
}

}  // namespace tunox
