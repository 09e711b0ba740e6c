#pragma once
#include <cstdint>

#include "dbaccess/db_type.h"

namespace tunox {

// The status code of the backup record (row 8 of the source's param table).
using TBackupStatus = std::int32_t;
inline constexpr TBackupStatus bsStarted = 1;
inline constexpr TBackupStatus bsFinished = 2;
inline constexpr TBackupStatus bsFailed = 3;

}  // namespace tunox
