// Environment references in path texts ("%NAME%" and "$NAME"), over an
// environment that the input gives. The input is the path, then the
// environment entries, separated by NUL bytes.

#include <algorithm>

#include "fuzz_check.h"
#include "util/env_expansion.h"
#include "util/text.h"

using namespace tunox;

namespace {

// At most this many entries: one walk over the environment may multiply the
// text by each value, so the entries are kept few and short.
constexpr std::size_t kMaxEntries = 8;
constexpr std::size_t kMaxValue = 24;

std::size_t Count(std::string_view text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

bool IsNameLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces = fuzz::SplitAtNul(data, size);
    const std::string path = pieces.front();
    std::vector<std::string> environment;
    for (std::size_t i = 1; i < pieces.size() && environment.size() < kMaxEntries; ++i)
        if (pieces[i].size() <= kMaxValue + 8) environment.push_back(pieces[i]);

    const std::string result = ExpandEnvVars(path, environment);
    TUNOX_FUZZ_CHECK(result == ExpandEnvVars(path, environment), "the same input gives the same result");

    // Without a "%" or "$" nothing is replaced.
    if (path.find_first_of("%$") == std::string::npos) TUNOX_FUZZ_CHECK(result == path, path);
    if (environment.empty()) TUNOX_FUZZ_CHECK(result == path, path);

    // A text that names no variable of the environment stays as it is.
    bool namesOne = false;
    bool valuesPlain = true;
    for (const std::string& entry : environment) {
        if (entry.size() < 2 || entry[0] == '=') continue;
        const std::size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
        if (UpperCaseAscii(path).find(UpperCaseAscii("%" + name + "%")) != std::string::npos ||
            path.find("$" + name) != std::string::npos)
            namesOne = true;
        if (value.find_first_of("%$") != std::string::npos) valuesPlain = false;
    }
    if (!namesOne) TUNOX_FUZZ_CHECK(result == path, path);

    // Values without "%" or "$" only ever take reference marks away.
    if (valuesPlain) {
        TUNOX_FUZZ_CHECK(Count(result, '%') <= Count(path, '%'), result);
        TUNOX_FUZZ_CHECK(Count(result, '$') <= Count(path, '$'), result);
    }

    // "$NAME" alone, NAME made of letters: the longest name that the text
    // begins with is the one replaced (HOMEDIR before HOME).
    if (path.size() > 1 && path[0] == '$' && std::all_of(path.begin() + 1, path.end(), IsNameLetter) && valuesPlain) {
        std::string best;
        std::string bestValue;
        for (const std::string& entry : environment) {
            if (entry.size() < 2 || entry[0] == '=') continue;
            const std::size_t eq = entry.find('=');
            const std::string name = entry.substr(0, eq);
            if (!std::all_of(name.begin(), name.end(), IsNameLetter)) continue;
            if (!path.substr(1).starts_with(name) || name.size() <= best.size()) continue;
            best = name;
            bestValue = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
        }
        // Entries whose names differ only in letter case may be merged into
        // one by the sorted list; which value wins is not checked here.
        std::size_t namesakes = 0;
        for (const std::string& entry : environment)
            if (SameText(entry.substr(0, entry.find('=')), best)) ++namesakes;
        if (!best.empty() && namesakes == 1) TUNOX_FUZZ_CHECK(result == bestValue + path.substr(1 + best.size()), path);
    }
    return 0;
}
