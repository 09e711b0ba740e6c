#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tunox {

// A new random GUID as its 38-character braced text in upper case,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or empty when the system's
// random source fails.
std::string NewGuidString();

// The same braced text of a GUID held as 16 bytes in the layout of Windows
// and of SQL Server's uniqueidentifier: its first three groups (4, 2 and 2
// bytes) little-endian, the last 8 bytes as the text shows them.
std::string GuidTextOfWindowsBytes(const std::array<std::uint8_t, 16>& bytes);

}  // namespace tunox
