#pragma once
// Finds the ":Name" parameters of a statement text and writes the text back
// with a driver's placeholders. Text inside string literals, quoted
// identifiers and comments is never taken for a parameter, nor are "::"
// casts or ":=" assignments.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/driver.h"

namespace tunox {

struct ParsedStatement {
    // The text around the parameters: pieces.size() == names.size() + 1.
    std::vector<std::string> pieces;
    // The parameter names in order of appearance; a name used twice is
    // listed twice.
    std::vector<std::string> names;
};

ParsedStatement ParseParameters(std::string_view sql, bool backslashEscapes);

// The statement with the placeholders of `style` (not Literal).
std::string RenderWithPlaceholders(const ParsedStatement& statement, PlaceholderStyle style);

// The statement with each parameter replaced by the given literal text.
std::string RenderWithLiterals(const ParsedStatement& statement, const std::vector<std::string>& literals);

// The statement with each parameter replaced by its value, written as a
// literal by `literalOf`: for a driver that cannot bind it.
std::string RenderWithLiterals(const ParsedStatement& statement, std::span<const BoundValue> values,
                               const std::function<std::string(const BoundValue&)>& literalOf);

}  // namespace tunox
