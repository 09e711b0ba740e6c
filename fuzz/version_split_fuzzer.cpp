// The schema version that the source database holds in param row 1: split
// at full stops in the string list's delimited-text way and compared with
// the version that this program backs up. The text comes from the source
// database, so any bytes may arrive.

#include "database/backup/version_check.h"
#include "database/db_version.h"
#include "fuzz_check.h"
#include "util/delimited_text.h"

using namespace tunox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    const std::vector<std::string> parts = SplitDelimitedText(text, '.');
    if (text.empty()) TUNOX_FUZZ_CHECK(parts.empty(), "an empty text has no part");

    // Joining the parts and splitting again gives them back (a single empty
    // part joins to the empty text, which has none).
    if (!(parts.size() == 1 && parts[0].empty()))
        TUNOX_FUZZ_CHECK(SplitDelimitedText(JoinDelimitedText(parts, '.'), '.') == parts,
                         JoinDelimitedText(parts, '.'));

    // Accepted exactly when there are three parts and the first two are
    // those of the program's version, letter for letter.
    const std::vector<std::string> program = SplitDelimitedText(DbVersion, '.');
    TUNOX_FUZZ_CHECK(program.size() == 3, DbVersion);
    TStringList lines;
    const bool accepted = CheckVersionText(text, DbVersion, lines);
    const bool expected = parts.size() == 3 && parts[0] == program[0] && parts[1] == program[1];
    TUNOX_FUZZ_CHECK(accepted == expected, text);
    if (accepted) {
        TUNOX_FUZZ_CHECK(lines.Count() == 0, text);
    } else {
        TUNOX_FUZZ_CHECK(lines.Count() == (parts.size() == 3 ? 3 : 2), text);
        TUNOX_FUZZ_CHECK(lines[0].starts_with("Error: "), lines[0]);
        for (int i = 1; i < lines.Count(); ++i) TUNOX_FUZZ_CHECK(lines[i].starts_with(" "), lines[i]);
    }
    return 0;
}
