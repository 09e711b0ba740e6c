#pragma once

namespace tunox {

// The revision number of the build, shown by the help after "SVN:".
inline constexpr const char* BuildRevision = "2027";

}  // namespace tunox
