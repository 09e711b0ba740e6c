/*
 * The constructor writes the SQLite source bytes beside the program and an INI file that points
 * the sqlite protocol at it, and creates the backup folder.
 */
#include "support/sqlite_source_program.h"

#include "support/raw_sqlite.h"
#include "support/test_files.h"

namespace tunox::test {

SqliteSourceProgram::SqliteSourceProgram() : sourceBytes(SqliteFileBytes("source", 20000)) {
    WriteFile(source, sourceBytes);
    WriteFile(program.Path("Tunox.ini"), "[DB]\nProtocol=sqlite\nDatabase=" + source + "\n");
    MakeDirectory(folder);
}

}  // namespace tunox::test
