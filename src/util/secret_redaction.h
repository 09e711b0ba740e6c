#pragma once
#include <string>
#include <string_view>

namespace tunox {

// `text` with every occurrence of `secret` replaced by "***", so that a
// message of a client library or server never shows a password. An empty
// secret leaves the text unchanged.
std::string RedactSecret(std::string_view text, std::string_view secret);

// `text` as one line: each line break, with the blanks and tabs around it,
// becomes one blank, and blanks at both ends are dropped. A client library's
// message may run over several lines; a reported line must not.
std::string SingleLine(std::string_view text);

}  // namespace tunox
