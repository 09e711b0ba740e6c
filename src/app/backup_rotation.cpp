#include "app/backup_rotation.h"

namespace tunox {

void DeleteOldBackups() {}

}  // namespace tunox
