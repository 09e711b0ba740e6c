// The option check and lookup over any command line. The input is the
// arguments separated by NUL bytes. The check is compared with the rules
// written out plainly here; the lookup must never fail and must take values
// only from where the rules allow.

#include <algorithm>
#include <optional>

#include "app/options.h"
#include "fuzz_check.h"

using namespace tunox;

namespace {

constexpr std::string_view kLetters = "hbivc?";
const std::vector<std::string> kLongNames = {"help", "backup", "ini", "verbose", "count"};

// The 1-based position of the first argument that the rules reject.
std::optional<std::size_t> FirstRejected(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.empty() || a[0] != '-') continue;
        if (a == "-") return i + 1;
        if (a.starts_with("--")) {
            const std::string name =
                a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
            if (std::find(kLongNames.begin(), kLongNames.end(), name) == kLongNames.end()) return i + 1;
            if (a.find('=') != std::string::npos) return i + 1;
            continue;
        }
        for (std::size_t k = 1; k < a.size(); ++k)
            if (kLetters.find(a[k]) == std::string_view::npos) return i + 1;
    }
    return std::nullopt;
}

void CheckValue(const std::vector<std::string>& arguments, const CommandLine& line, char letter,
                std::string_view longName, bool accepted) {
    const bool given = line.HasOption(letter, longName);
    const std::string value = line.GetOptionValue(letter, longName);
    if (value.empty()) return;
    TUNOX_FUZZ_CHECK(given, value);
    if (!accepted) return;  // "--backup=x" gives x, but never passes the check
    TUNOX_FUZZ_CHECK(!value.starts_with('-'), value);
    // The value follows the last argument that is exactly "-<letter>".
    const std::string option = std::string("-") + letter;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (arguments[i] == option) last = i;
    TUNOX_FUZZ_CHECK(last && *last + 1 < arguments.size() && arguments[*last + 1] == value, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = fuzz::SplitAtNul(data, size);
    if (arguments.size() > 32) arguments.resize(32);
    const CommandLine line(arguments);

    const std::string message = line.CheckOptions(kLetters, kLongNames);
    const std::optional<std::size_t> rejected = FirstRejected(arguments);
    TUNOX_FUZZ_CHECK(message.empty() == !rejected.has_value(), message);
    if (rejected) {
        const std::string position = std::to_string(*rejected);
        TUNOX_FUZZ_CHECK(message.starts_with("Invalid option at position " + position + ": \"") ||
                             message.starts_with("Option at position " + position + " does not allow an argument: "),
                         message);
    }

    CheckValue(arguments, line, 'b', "backup", message.empty());
    CheckValue(arguments, line, 'i', "ini", message.empty());
    CheckValue(arguments, line, 'c', "count", message.empty());
    CheckValue(arguments, line, 'h', "help", message.empty());
    CheckValue(arguments, line, 'v', "verbose", message.empty());
    static_cast<void>(line.HasOption("?"));
    static_cast<void>(line.HasOption(""));
    return 0;
}
