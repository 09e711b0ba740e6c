#pragma once
// Copies one table as the backup does: read on the pipeline's thread,
// written through `backup` on the calling one.

#include <string>
#include <vector>

#include "database/backup/table_copy.h"
#include "database/backup/table_copy_pipeline.h"

namespace tunox::test {

inline void CopyTable(const std::string& table, TZQuery& source, TDbType sourceType, TZQuery& backup) {
    std::vector<TableCopyPlan> plan{{table, BackupColumns(backup, table)}};
    TableCopyPipeline pipeline(std::move(plan), source, sourceType);
    pipeline.WriteNextTable(backup, table);
    pipeline.Finish();
}

}  // namespace tunox::test
