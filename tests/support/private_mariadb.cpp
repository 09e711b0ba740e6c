/*
 * Runs a MariaDB server for one test. Create makes a directory under /tmp, fills a data directory
 * with mariadb-install-db, starts mariadbd on a loopback port found free, then uses the root
 * client over the Unix socket to make the database and user that Access describes. Start forks the
 * server and polls it until it answers; Kill ends it with SIGKILL and reaps it but leaves the
 * data, so Start can run it again on the same data. pid_ is -1 whenever no server child is
 * tracked, which is what Running reads.
 */
#include "support/private_mariadb.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/server_use.h"

namespace tunox::fault_test {

namespace {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel pick an unused loopback port, read back with getsockname; the
// socket is closed before returning, so the port is only known to be free at that moment.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(address.sin_port);
}

// Single-quotes text for the shell, turning each ' into '\'' (close, escaped quote, reopen): it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool IsRoot() { return geteuid() == 0; }

}  // namespace

PrivateMariaDb::PrivateMariaDb(std::string password, std::vector<std::string> serverOptions)
    : password_(std::move(password)), serverOptions_(std::move(serverOptions)) {
    tunox::test::NoteServerUse();
    try {
        Create();
    } catch (const std::runtime_error& error) {
        // Nothing of a server that could not be made stays behind; what its
        // log said goes with the failure.
        std::string log;
        for (const char* name : {"/install.log", "/error.log"}) {
            std::ifstream in(dir_ + name);
            log.append(std::istreambuf_iterator<char>(in), {});
        }
        // Keeps only the last 1500 bytes of both logs together, so the message stays readable.
        if (log.size() > 1500) log.erase(0, log.size() - 1500);
        // The server is killed before its directory is removed; Kill does nothing when no server
        // was started.
        Kill();
        std::error_code ignored;
        // dir_ is still empty when mkdtemp failed, and then there is nothing to remove.
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
        throw std::runtime_error(std::string(error.what()) + (log.empty() ? "" : "\n" + log));
    }
}

void PrivateMariaDb::Create() {
    // Not a TempDirectory: under /tmp whatever TMPDIR says, so that the
    // server's socket path stays within what a Unix socket name may hold,
    // and removed only after the server has been killed.
    std::string pattern = "/tmp/tunox-mariadb-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // Mode 0755, so that users other than the owner can reach the socket and files beneath.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    if (IsRoot()) {
        // As root the server runs as mysql (--user=mysql), so the directory must belong to that
        // user.
        const passwd* mysql = getpwnam("mysql");
        if (mysql == nullptr || chown(dir_.c_str(), mysql->pw_uid, mysql->pw_gid) != 0)
            throw std::runtime_error("no user mysql to run the private server (mariadb-server package)");
    }
    const std::string install =
        "mariadb-install-db --no-defaults --datadir=" + dir_ + "/data" + (IsRoot() ? " --user=mysql" : "") +
        " --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve > " + dir_ + "/install.log 2>&1";
    // Its output goes to install.log, which the constructor's failure path reports.
    if (std::system(install.c_str()) != 0) throw std::runtime_error("mariadb-install-db failed");
    // A port found free may be taken by another test's server before this
    // one binds it: then the server ends at start, and another port is tried.
    for (int attempt = 1;; ++attempt) {
        // Each attempt takes a fresh port; the fifth failure is passed on.
        port_ = FreePort();
        try {
            Start();
            break;
        } catch (const std::runtime_error&) {
            if (attempt == 5) throw;
        }
    }
    // Connects as root over the socket, with no password given; the statements make the database
    // and user that Access names.
    const std::string setup =
        Client() + " -e " +
        Quoted("CREATE DATABASE tunox_admin; CREATE USER 'tunox'@'127.0.0.1' IDENTIFIED BY '" + password_ +
               "'; GRANT ALL PRIVILEGES ON *.* TO 'tunox'@'127.0.0.1' WITH GRANT OPTION;");
    if (std::system(setup.c_str()) != 0) throw std::runtime_error("cannot set up the private server");
}

PrivateMariaDb::~PrivateMariaDb() {
    Kill();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

// --no-defaults keeps option files out, so only this directory's socket is used.
std::string PrivateMariaDb::Client() const {
    return "mariadb --no-defaults --protocol=socket --socket=" + dir_ + "/mysqld.sock -uroot";
}

// True once a SELECT 1 through the client succeeds.
bool PrivateMariaDb::Answers() const {
    return std::system((Client() + " -e 'SELECT 1' > /dev/null 2>&1").c_str()) == 0;
}

void PrivateMariaDb::Start() {
    // Does nothing while a server child is still tracked.
    if (Running()) return;
    std::vector<std::string> arguments{"mariadbd",
                                       "--no-defaults",
                                       "--datadir=" + dir_ + "/data",
                                       "--socket=" + dir_ + "/mysqld.sock",
                                       "--pid-file=" + dir_ + "/mariadbd.pid",
                                       "--port=" + std::to_string(port_),
                                       "--bind-address=127.0.0.1",
                                       "--skip-name-resolve",
                                       "--log-error=" + dir_ + "/error.log",
                                       "--innodb-buffer-pool-size=64M",
                                       "--character-set-server=utf8mb4",
                                       "--collation-server=utf8mb4_unicode_ci"};
    if (IsRoot()) arguments.push_back("--user=mysql");
    arguments.insert(arguments.end(), serverOptions_.begin(), serverOptions_.end());
    // The argument pointers are built before fork and stay valid because arguments outlives the
    // exec.
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A new session keeps signals sent to the test's process group away from the server.
        setsid();  // not in the test's process group
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        // execvp searches PATH; if it fails the child exits with 127, which the wait loop below
        // sees as an end at start.
        execvp("mariadbd", pointers.data());
        _exit(127);
    }
    // Up to 240 checks 250 ms apart, about a minute; a child that has already exited is reaped and
    // reported at once, so Create can try another port.
    for (int attempt = 0; attempt < 240; ++attempt) {
        if (Answers()) return;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the private MariaDB ended at start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // A server that runs but never answers is killed before the failure is thrown.
    Kill();
    throw std::runtime_error("the private MariaDB did not answer");
}

void PrivateMariaDb::Kill() {
    if (!Running()) return;
    kill(pid_, SIGKILL);
    // Reaping the child leaves no zombie and lets Running turn false.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PrivateMariaDb::ErrorLogTail(std::size_t bytes) const {
    std::ifstream in(dir_ + "/error.log");
    // A missing log reads as an empty text.
    std::string log(std::istreambuf_iterator<char>(in), {});
    if (log.size() > bytes) log.erase(0, log.size() - bytes);
    return log;
}

// The tunox user over TCP on loopback, not the root socket that Client uses.
test::ServerAccess PrivateMariaDb::Access() const {
    test::ServerAccess access;
    access.server = test::Server::MariaDB;
    access.host = "127.0.0.1";
    access.port = port_;
    access.user = "tunox";
    access.password = password_;
    access.adminDatabase = "tunox_admin";
    return access;
}

}  // namespace tunox::fault_test
