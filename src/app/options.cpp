/*
 * Checks and queries the raw argument list that CommandLine holds. CheckOptions rejects unknown
 * letters and names. The lookups scan the arguments from last to first, so the last occurrence of
 * a repeated option wins, and a value is read from the argument after the match.
 */
#include "app/options.h"

#include <algorithm>

namespace tunox {

namespace {

std::string InvalidOption(std::size_t position, std::string_view what) {
    return "Invalid option at position " + std::to_string(position) + ": \"" + std::string(what) + "\"";
}

std::string NoArgumentAllowed(std::size_t position, std::string_view name) {
    return "Option at position " + std::to_string(position) + " does not allow an argument: " + std::string(name);
}

// The name that an option argument carries: without its hyphens and, in the
// two-hyphen form, without "=" and what follows.
std::string_view OptionName(std::string_view argument) {
    // Callers pass only arguments that TakesPart accepts, so at least one character follows the
    // hyphen. Examples: "-ini" gives "ini", "--count=5" gives "count", "-v" gives "v".
    argument.remove_prefix(1);
    if (!argument.starts_with('-')) return argument;
    argument.remove_prefix(1);
    return argument.substr(0, argument.find('='));
}

// A lone "-", or a value that does not start with "-", names no option.
bool TakesPart(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

}  // namespace

std::string CommandLine::CheckOptions(std::string_view shortLetters, const std::vector<std::string>& longNames) const {
    // Positions in the messages count from 1; arguments without a leading "-" are values and are
    // skipped.
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        const std::string_view argument = arguments_[i];
        const std::size_t position = i + 1;
        if (argument.empty() || argument.front() != '-') continue;
        if (argument == "-") return InvalidOption(position, "-");
        if (argument.starts_with("--")) {
            const std::string_view rest = argument.substr(2);
            const std::size_t eq = rest.find('=');
            const std::string_view name = rest.substr(0, eq);
            if (std::find(longNames.begin(), longNames.end(), name) == longNames.end())
                return InvalidOption(position, name);
            if (eq != std::string_view::npos) return NoArgumentAllowed(position, name);
            continue;
        }
        // A single-hyphen argument is read as a cluster of letters: "-vc" passes when both v and c
        // are short letters, and "-ini" only when i and n are.
        for (const char letter : argument.substr(1))
            if (shortLetters.find(letter) == std::string_view::npos) return InvalidOption(position, {&letter, 1});
    }
    return {};
}

std::optional<std::size_t> CommandLine::FindOption(std::string_view name) const {
    // Scans backwards, so in "-c 3 -c 5" the second "-c" is found.
    for (std::size_t i = arguments_.size(); i-- > 0;)
        if (TakesPart(arguments_[i]) && OptionName(arguments_[i]) == name) return i;
    return std::nullopt;
}

std::optional<std::size_t> CommandLine::FindOption(char letter, std::string_view longName) const {
    // The letter is found first even when the long name comes later: in "-c 2 --count" the "-c" at
    // index 0 is returned.
    if (auto found = FindOption(std::string_view(&letter, 1))) return found;
    return FindOption(longName);
}

bool CommandLine::HasOption(char letter, std::string_view longName) const {
    return FindOption(letter, longName).has_value();
}

bool CommandLine::HasOption(std::string_view name) const { return FindOption(name).has_value(); }

std::string CommandLine::GetOptionValue(char letter, std::string_view longName) const {
    const auto found = FindOption(letter, longName);
    if (!found) return {};
    const std::string& argument = arguments_[*found];
    // In the two-hyphen form only the text after "=" is the value: "--ini=a.ini" gives "a.ini",
    // and a bare "--ini" gives an empty value.
    if (argument.starts_with("--")) {
        const std::size_t eq = argument.find('=');
        return eq == std::string::npos ? std::string() : argument.substr(eq + 1);
    }
    const std::size_t next = *found + 1;
    // A following argument that starts with "-" is taken as another option, so a value cannot
    // begin with "-"; an option given last has no value.
    if (next >= arguments_.size() || arguments_[next].starts_with('-')) return {};
    return arguments_[next];
}

}  // namespace tunox
