/*
 * Tests that CheckVersionText accepts a source version only when it has exactly three
 * dot-separated parts whose first two equal those of DbVersion, and checks the error lines it
 * writes otherwise.
 */
#include "database/backup/version_check.h"

#include <gtest/gtest.h>

#include "database/db_version.h"

namespace tunox {
namespace {

// Copies each entry's text so the lines can be compared as a vector.
std::vector<std::string> LinesOf(const TStringList& list) {
    std::vector<std::string> lines;
    for (const auto& entry : list) lines.push_back(entry.text);
    return lines;
}

// Reported when the source does not split into exactly three parts.
const std::vector<std::string> WrongVersion = {
    "Error: wrong database version!",
    " Check the connection with Tunox and use the same INI file for backup.",
};

// Quotes the source's first two parts against "V4.3", so these cases assume DbVersion has major
// and minor 4.3.
std::vector<std::string> Mismatch(const std::string& source) {
    return {"Error: this database cannot backup with this TunoxBackup program!",
            " database version: " + source + " <> TunoxBackup version V4.3",
            " please update this program \"TunoxBackup\"."};
}

// Spaces around the parts are ignored, but letter case is not. "V4..1" has an empty minor part and
// is quoted as "V4.".
TEST(CheckVersionText, AcceptsTheSameMajorAndMinorAndReportsEverythingElse) {
    const struct {
        const char* source;
        bool accepted;
        std::vector<std::string> lines;
    } cases[] = {
        {"V4.3.26100", true, {}},
        {"V4.3.1", true, {}},  // the build part is not compared
        {" V4 . 3 . 9 ", true, {}},
        {"V4.3", false, WrongVersion},
        {"V4.3.26100.1", false, WrongVersion},
        {"", false, WrongVersion},
        {"V4.3.26100.", false, WrongVersion},     // a trailing full stop is a fourth part
        {"v4.3.26100", false, Mismatch("v4.3")},  // letter case counts
        {"V4.4.26100", false, Mismatch("V4.4")},
        {"V4.2.25000", false, Mismatch("V4.2")},
        {"V4..1", false, Mismatch("V4.")},
    };
    for (const auto& c : cases) {
        TStringList lines;
        EXPECT_EQ(CheckVersionText(c.source, DbVersion, lines), c.accepted) << c.source;
        EXPECT_EQ(LinesOf(lines), c.lines) << c.source;
    }
}

}  // namespace
}  // namespace tunox
