#pragma once
#include <string>
#include <string_view>

namespace tunox {

// Decodes Base64 text (standard alphabet). Characters outside the alphabet
// are passed over, "=" ends the data, and missing "=" padding at the end is
// supplied; a last group of a single character gives no byte. Never fails:
// any text gives the bytes that it encodes, possibly none.
std::string DecodeBase64(std::string_view text);

}  // namespace tunox
