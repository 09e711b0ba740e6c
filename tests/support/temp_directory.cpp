/*
 * Creates a directory of a unique name with mkdtemp under the temporary path, and removes it with
 * all it holds on destruction, ignoring errors.
 */
#include "support/temp_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tunox::test {

TempDirectory::TempDirectory(std::string_view prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDirectory::File(std::string_view name) const { return path_ + "/" + std::string(name); }

}  // namespace tunox::test
