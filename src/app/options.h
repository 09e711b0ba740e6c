#pragma once
// The command line: the check of the options and their lookup. Options
// begin with "-" and compare case-sensitively; values follow their option
// as the next argument.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunox {

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    // Checks every argument against the short letters and the long names,
    // stopping at the first error: empty when acceptable, else the message.
    std::string CheckOptions(std::string_view shortLetters, const std::vector<std::string>& longNames) const;

    // Whether an argument names the option: looked for by its letter from the
    // last argument to the first, and only when no argument names the letter,
    // by its long name the same way.
    bool HasOption(char letter, std::string_view longName) const;
    bool HasOption(std::string_view name) const;
    // The value that follows the argument that names the option, or empty.
    std::string GetOptionValue(char letter, std::string_view longName) const;

private:
    std::optional<std::size_t> FindOption(std::string_view name) const;
    std::optional<std::size_t> FindOption(char letter, std::string_view longName) const;

    std::vector<std::string> arguments_;
};

}  // namespace tunox
