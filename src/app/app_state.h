#pragma once
#include <cstdint>
#include <string>

namespace tunox {

// The program unit's state: the INI file in use and the number of older
// backups to keep.
extern std::string IniFileName;
extern std::int32_t KeepCount;

}  // namespace tunox
