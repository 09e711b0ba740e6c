// TLS settings for a MariaDB source make TLS a condition of the connect: a
// server that cannot do TLS (the shared test server has none) fails the run
// with the client library's reason, and nothing of the login or the
// backup's statements passes the network in the clear (a proxy in between
// watches); a server with TLS is backed up when its certificate is signed
// by the CA given, and refused when it is not.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/private_mariadb.h"
#include "support/query_helpers.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/temp_directory.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

// Runs an openssl command (its arguments after "openssl"); fails the test
// when it does not succeed.
void OpenSsl(const std::string& arguments) {
    EXPECT_EQ(std::system(("openssl " + arguments + " > /dev/null 2>&1").c_str()), 0) << "openssl " << arguments;
}

const std::string kNewKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// A CA certificate of the test's own, made in `dir` as `name`.pem with its
// key `name`.key.
std::string MadeCaCertificate(const TempDirectory& dir, const std::string& name = "ca") {
    const std::string ca = dir.File(name + ".pem");
    OpenSsl("req -x509 " + kNewKey + " -keyout " + dir.File(name + ".key") + " -out " + ca +
            " -days 1 -subj /CN=Tunox-Test-" + name);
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

TEST(MariaDbTls, ServerWithTlsIsBackedUpOnlyWithTheCaThatSignedItsCertificate) {
    // Readable by the server, which runs as user mysql when the test is root.
    TempDirectory certificates;
    std::filesystem::permissions(certificates.Path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec);
    const std::string ca = MadeCaCertificate(certificates);
    const std::string otherCa = MadeCaCertificate(certificates, "other-ca");
    const std::string key = certificates.File("server.key"), cert = certificates.File("server.pem");
    WriteFile(certificates.File("server.ext"), "subjectAltName=IP:127.0.0.1\n");
    OpenSsl("req " + kNewKey + " -keyout " + key + " -out " + certificates.File("server.csr") + " -subj /CN=127.0.0.1");
    OpenSsl("x509 -req -in " + certificates.File("server.csr") + " -CA " + ca + " -CAkey " +
            certificates.File("ca.key") + " -CAcreateserial -out " + cert + " -days 1 -extfile " +
            certificates.File("server.ext"));
    std::filesystem::permissions(key, std::filesystem::perms::others_read, std::filesystem::perm_options::add);

    fault_test::PrivateMariaDb server("Tls-Admin-Pw-7", {"--ssl-ca=" + ca, "--ssl-cert=" + cert, "--ssl-key=" + key});
    const ServerAccess access = server.Access();
    const ScratchDatabase database(access, "tls");
    auto connection = database.Connect();
    BuildSourceSchema(*connection, Server::MariaDB, false);

    const struct {
        std::string ca;
        int exitStatus;
        const char* reason;  // of a failed connect
    } cases[] = {
        {ca, 0, nullptr},
        {otherCa, 1, "\n TLS/SSL error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ca);
        StallingProxy proxy(access.port, access.user, SIZE_MAX);
        TempDirectory dir;
        const std::string ini = dir.File("Tunox.ini"), backup = dir.File("backup.sq3");
        database.WriteIniFile(ini, proxy.Port());
        WriteFile(ini, ReadFile(ini) + "[DB_Properties]\nssl_ca=" + c.ca + "\n");

        const RunResult result = RunBackup(ini, backup, {}, access.password);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out;
        if (c.reason != nullptr) {
            EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
        }
        EXPECT_EQ(Exists(backup), c.exitStatus == 0);
        EXPECT_FALSE(proxy.Stalled()) << "the login went out in the clear";
    }
}

}  // namespace
}  // namespace tunox::test
