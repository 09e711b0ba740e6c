#pragma once
// Splitting a text into parts at a delimiter, and joining parts back, in the
// string list's default (non-strict) delimited-text form: besides the
// delimiter, blanks and control characters end a part and are skipped around
// parts; a part that begins with the quote character runs to the closing
// quote (a doubled quote inside stands for one); two delimiters in a row give
// an empty part between them and a delimiter at the very end gives an empty
// last part. An empty text gives no part.

#include <string>
#include <string_view>
#include <vector>

namespace tunox {

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter, char quote = '"');

// The parts joined by `delimiter`; a part that holds the delimiter, the quote
// or a blank or control character is written between quotes, so that
// splitting the result gives the parts back.
std::string JoinDelimitedText(const std::vector<std::string>& parts, char delimiter, char quote = '"');

}  // namespace tunox
