#pragma once
// A fresh directory under the system's temporary folder (TMPDIR), made for
// one test and removed with everything in it when the object goes.

#include <string>
#include <string_view>

namespace tunox::test {

class TempDirectory {
public:
    // The directory is named `prefix` followed by six random characters.
    explicit TempDirectory(std::string_view prefix = "tunox-test-");
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + name
    std::string File(std::string_view name) const;

private:
    std::string path_;
};

}  // namespace tunox::test
