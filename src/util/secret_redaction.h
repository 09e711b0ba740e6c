#pragma once
#include <string>
#include <string_view>

namespace tunox {

// `text` with every occurrence of `secret` replaced by "***", so that a
// message of a client library or server never shows a password. An empty
// secret leaves the text unchanged.
std::string RedactSecret(std::string_view text, std::string_view secret);

}  // namespace tunox
