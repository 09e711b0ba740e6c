#pragma once
// Messages of servers and client libraries made fit for the program's output.

#include <string>
#include <string_view>

namespace tunox {

// `text` with `secret` replaced by "***" wherever it stands as a word of
// its own: bounded on both sides by a character that is not a letter or
// digit, or by an end of the text (bytes of UTF-8 characters count as
// letters). A message that quotes the password (a client library echoing
// a setting) does not show it; a short password that is also part of
// ordinary words ("er" in "server") neither garbles them nor, by the gaps
// it would leave, gives itself away. An empty secret leaves the text
// unchanged.
std::string RedactSecret(std::string_view text, std::string_view secret);

// `text` as one line: each line break, with the blanks and tabs around it,
// becomes one blank, and blanks at both ends are dropped. A client library's
// message may run over several lines; a reported line must not.
std::string SingleLine(std::string_view text);

}  // namespace tunox
