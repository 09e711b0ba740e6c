#pragma once

namespace tunox {

// The schema version that this program builds and can back up.
inline constexpr const char* DbVersion = "V4.3.26100";

}  // namespace tunox
