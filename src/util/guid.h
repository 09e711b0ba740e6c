#pragma once
#include <string>

namespace tunox {

// A new random GUID as its 38-character braced text in upper case,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or empty when the system's
// random source fails.
std::string NewGuidString();

}  // namespace tunox
