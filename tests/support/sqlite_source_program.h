#pragma once
// A program directory set up for runs with an SQLite source: the database
// beside the program, an INI file that names it, and an empty backup
// folder.

#include <string>

#include "support/program_directory.h"

namespace tunox::test {

struct SqliteSourceProgram {
    SqliteSourceProgram();

    ProgramDir program;
    const std::string source = program.Path("Tunox.sq3");
    const std::string sourceBytes;                       // what a backup of it holds
    const std::string folder = program.Path("Backups");  // the backup folder
};

}  // namespace tunox::test
