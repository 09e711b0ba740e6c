// TLS settings for a MariaDB source make TLS a condition of the connect: a
// server that cannot do TLS (the test server has none) fails the run with
// the client library's reason, and nothing of the login or the backup's
// statements passes the network in the clear (a proxy in between watches).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/backup_run.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/temp_directory.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// A CA certificate of the test's own, made with openssl in `dir`.
std::string MadeCaCertificate(const TempDirectory& dir) {
    const std::string ca = dir.File("ca.pem");
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                             dir.File("ca.key") + " -out " + ca + " -days 1 -subj /CN=Tunox-Test-CA > /dev/null 2>&1";
    EXPECT_EQ(std::system(make.c_str()), 0) << "openssl could not make a CA";
    return ca;
}

TEST(MariaDbTls, ServerWithoutTlsFailsTheConnectAndSeesNothingInTheClear) {
    const ServerAccess access = ServerFromEnvironment(Server::MariaDB);
    const ScratchDatabase database(access, "tls");
    {
        auto connection = database.Connect();
        BuildSourceSchema(*connection, Server::MariaDB, false);
    }
    TempDirectory dir;
    const struct {
        const char* setting;
        std::string value;
    } cases[] = {
        {"ssl_ca", dir.File("no-such-ca.pem")},
        {"ssl_ca", MadeCaCertificate(dir)},
        {"ssl_capath", dir.Path()},
        // No CA: the server is verified against the system's CAs.
        {"ssl_cipher", "ECDHE-ECDSA-AES256-GCM-SHA384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + c.value);
        // Watches the client's bytes for the login's user name; lets all through.
        StallingProxy proxy(access.port, access.user, SIZE_MAX);
        const std::string ini = dir.File("Tunox.ini"), backup = dir.File("backup.sq3");
        database.WriteIniFile(ini, proxy.Port());
        WriteFile(ini, ReadFile(ini) + "[DB_Properties]\n" + c.setting + "=" + c.value + "\n");

        const RunResult result = RunBackup(ini, backup, {}, access.password);
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find("Error: cannot connect to database (SQL-Server)!\n"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("\n TLS/SSL error: SSL is required, but the server does not support it"),
                  std::string::npos)
            << result.out;
        EXPECT_FALSE(proxy.Stalled()) << "the login went out in the clear";
        EXPECT_FALSE(BackupLeftBehind(backup));
    }
}

}  // namespace
}  // namespace tunox::test
