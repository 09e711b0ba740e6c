// A password is hidden from the program's messages only where it stands as
// a word of its own: a short wrong password that also occurs inside the
// words of the server's message leaves the message readable (and so does
// not give itself away by the gaps it would cut).

#include <gtest/gtest.h>

#include <fstream>

#include "support/program_run.h"
#include "support/server_source.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

class ShortPassword : public ::testing::TestWithParam<Server> {};

TEST_P(ShortPassword, InsideWordsOfTheMessageLeavesItReadable) {
    const ServerAccess access = ServerFromEnvironment(GetParam());
    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini");
    // The user name shares the words; the server's reason names it.
    const std::string reason = GetParam() == Server::PostgreSQL
                                   ? "password authentication failed for user \"" + access.user + "\""
                                   : "Access denied for user '" + access.user + "'@";
    for (const char* password : {"er", "on", "s", "ti", "a"}) {
        SCOPED_TRACE(password);
        {
            std::ofstream file(ini);
            file << "[DB]\nProtocol=" << IniProtocol(GetParam()) << "\nHostName=" << access.host
                 << "\nPort=" << access.port << "\nDatabase=" << access.adminDatabase << "\nUser=" << access.user
                 << "\nPassword=" << password << "\n";
        }
        const RunResult result = RunProgram(BuiltProgram(), {"-i", ini, "-b", dir.File("backup.sq3")});
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        const std::vector<std::string> lines = result.Lines();
        ASSERT_EQ(lines.size(), 2 + 4 + 1u) << result.out;
        EXPECT_EQ(lines[2], "Error: cannot connect to database (SQL-Server)!");
        EXPECT_NE(lines[5].find(reason), std::string::npos) << lines[5];
        EXPECT_EQ(lines[5].find("***"), std::string::npos) << lines[5];
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ShortPassword, ::testing::Values(Server::MariaDB, Server::PostgreSQL),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

}  // namespace
}  // namespace tunox::test
