// Path resolution of the texts that the command line and the INI file give,
// with a fixed program path and a small fixed environment, one variable of
// which (BS) carries backslashes.

#include <cstdlib>

#include "fuzz_check.h"
#include "util/app_path.h"
#include "util/path_resolution.h"
#include "util/text.h"

using namespace tunox;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    AppExeName = "/opt/tool/TunoxBackup";
    clearenv();
    setenv("HOME", "/home/u", 1);
    setenv("HOMEDIR", "/home/dir", 1);
    setenv("DATA", "./d", 1);
    setenv("UP", "../up", 1);
    setenv("F", "x.sq3", 1);
    setenv("BS", "C:\\\\data\\x", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(fuzz::AsText(data, size));
    const std::string result = ResolvePath(path);

    TUNOX_FUZZ_CHECK(path.empty() == false || result.empty(), "an empty text resolves to an empty text");
    // Backslashes are all turned into "/"; only a variable's value brings
    // one back.
    if (result.find('\\') != std::string::npos)
        TUNOX_FUZZ_CHECK(UpperCaseAscii(path).find("BS") != std::string::npos, result);
    // A bare name lands in the program directory: whatever comes out has a
    // directory part.
    if (!result.empty()) TUNOX_FUZZ_CHECK(result.find_first_of("/\\") != std::string::npos, result);

    if (path.find_first_of("%$") == std::string::npos) {
        std::string unified = path;
        UnifyPathDelimiters(unified);
        TUNOX_FUZZ_CHECK(unified.find('\\') == std::string::npos, unified);
        // An absolute text, and one taken against the program directory,
        // stays absolute.
        if (unified.starts_with('/') || unified.starts_with("./") || unified.starts_with("../") || unified == ".")
            TUNOX_FUZZ_CHECK(result.empty() || result.starts_with('/'), result);
        // Nothing is left of the "." parts that resolution folds.
        TUNOX_FUZZ_CHECK(result.find("/./") == std::string::npos || result.starts_with("/../"), result);
    }
    return 0;
}
