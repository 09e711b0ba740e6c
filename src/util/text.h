#pragma once
// Text helpers. Texts are UTF-8 byte strings; changing letter case touches
// only the letters A to Z, so multi-byte characters pass unchanged.

#include <string>
#include <string_view>

namespace tunox {

std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
// Equal when the texts differ only in the letter case of A to Z.
bool SameText(std::string_view a, std::string_view b);
// Compares ignoring the letter case of A to Z: <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool ContainsText(std::string_view text, std::string_view part);
// Replaces every occurrence of `from`, case-sensitively, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Replaces every occurrence of `from`, ignoring the letter case of A to Z.
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);
// Removes blanks and control characters at both ends.
std::string Trim(std::string_view text);
// Reads a 32-bit integer: optional sign, decimal
// digits, or hexadecimal written "$1F" or "0x1F"; anything else, or a value
// outside the 32-bit range, gives the default.
int StrToIntDef(std::string_view text, int def);

}  // namespace tunox
