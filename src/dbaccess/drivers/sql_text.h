#pragma once
// SQL text that more than one driver writes: quoted identifiers and
// binary literals.

#include <string>
#include <string_view>

namespace tunox {

// `name` between `open` and `close`, with every `close` inside doubled
// ("a""b", `a``b`, [a]]b]).
std::string QuotedIdentifier(std::string_view name, char open, char close);

// The bytes as upper-case hexadecimal digits, two a byte, no prefix.
std::string HexDigits(std::string_view bytes);

}  // namespace tunox
