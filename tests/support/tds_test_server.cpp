/*
 * Runs the Python TDS server as a child process joined by two pipes: Start forks and execs it,
 * reads its port from the first line of its standard output, and keeps the write end of its
 * standard input. Stop closes that input, which the server takes as its cue to end, then sends
 * SIGTERM and turns to SIGKILL after five seconds. When no port arrives, Start stops the child
 * before it throws, so a server that failed to start is not left running after the constructor.
 */
#include "support/tds_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tunox::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
// How long the server may take to print its port; ReadFirstLine gives up after this.
constexpr auto kStartTimeout = std::chrono::seconds(30);
// How long Stop waits after SIGTERM before it kills the child.
constexpr auto kStopTimeout = std::chrono::seconds(5);

std::string ServerScript() { return std::string(TUNOX_SOURCE_DIR) + "/tests/tds/tds_server.py"; }

// Both ends of a pipe, closed on destruction unless released.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        // O_CLOEXEC keeps these ends out of the exec'd server; only the copies that dup2 puts on
        // its stdin and stdout survive, as dup2 does not carry the flag over.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("TDS test server: pipe: ") + std::strerror(errno));
        }
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe() {
        if (read_end >= 0) close(read_end);
        if (write_end >= 0) close(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // Hands one end to the caller and marks it -1, so the destructor leaves it open.
    int Release(int& end) {
        int fd = end;
        end = -1;
        return fd;
    }
};

// Reads the first line of the server's standard output: its port. Empty
// when the server ended or did not answer in time.
std::string ReadFirstLine(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (line.find('\n') == std::string::npos) {
        // The time left is worked out anew each round, so several partial reads together stay
        // within kStartTimeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd waiting{fd, POLLIN, 0};
        int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the deadline passed; a poll error other than an interrupt also gives up.
        if (ready <= 0) return {};
        char buffer[64];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // End of file: every write end is closed, as when the server ended before a full line.
        if (got <= 0) return {};
        line.append(buffer, static_cast<size_t>(got));
    }
    // Bytes after the first line break are dropped.
    return line.substr(0, line.find('\n'));
}

}  // namespace

TdsTestServer::TdsTestServer(const std::string& sqlite_file, const std::string& user, const std::string& password,
                             const std::string& database, const std::string& init_sql) {
    Start(sqlite_file, user, password, database, init_sql, {});
}

TdsTestServer::TdsTestServer(const std::string& sqlite_file, const std::string& user, const std::string& password,
                             const std::string& database, const DefaultDatabase& default_database) {
    Start(sqlite_file, user, password, database, "", default_database);
}

void TdsTestServer::Start(const std::string& sqlite_file, const std::string& user, const std::string& password,
                          const std::string& database, const std::string& init_sql,
                          const DefaultDatabase& default_database) {
    std::string init_file;
    if (!init_sql.empty()) {
        init_file = sqlite_file + ".init.sql";
        // The script goes to a file beside the database, and Start removes that file once the
        // first line has been read.
        std::ofstream(init_file, std::ios::binary) << init_sql;
    }
    std::vector<std::string> arguments{kPython,      ServerScript(), "--sqlite",           sqlite_file,
                                       "--user",     user,           "--password",         password,
                                       "--database", database,       "--stop-on-stdin-eof"};
    if (!init_file.empty()) {
        arguments.insert(arguments.end(), {"--init-sql", init_file});
    }
    if (!default_database.name.empty())
        arguments.insert(arguments.end(), {"--default-database", default_database.name, "--default-sqlite",
                                           default_database.sqlite_file});
    if (std::getenv("TUNOX_TDS_VERBOSE") != nullptr) arguments.push_back("--verbose");
    std::vector<char*> argv;
    // argv points into `arguments`, which must stay alive and unchanged until execv; data() gives
    // the writable char* that execv takes.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Pipe input;
    Pipe output;
    // Taken before fork so that the child can compare it with its own parent afterwards.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("TDS test server: fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec. The server
        // also goes when this process dies, however it dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If this process died between fork and prctl, the child already has another parent and
        // the death signal would never come, so the child quits.
        if (getppid() != parent) _exit(127);
        dup2(input.read_end, STDIN_FILENO);
        dup2(output.write_end, STDOUT_FILENO);
        execv(kPython, argv.data());
        // Reached only when execv failed; the child then exits with 127 and the parent sees end of
        // file instead of a port.
        _exit(127);
    }
    // The parent keeps the write end of the server's stdin; the Pipe destructors close both read
    // ends when Start returns or throws.
    stdin_fd_ = input.Release(input.write_end);
    // Without closing the parent's copy of the stdout write end, read would never see end of file
    // when the server dies, and a failed start would wait out the whole timeout.
    close(output.Release(output.write_end));

    std::string line = ReadFirstLine(output.read_end);
    if (!init_file.empty()) std::filesystem::remove(init_file);
    try {
        // stoi takes the leading digits, so "1433 x" gives 1433; a line without them throws and
        // counts as port 0.
        port_ = line.empty() ? 0 : std::stoi(line);
    } catch (const std::exception&) {
        port_ = 0;
    }
    if (port_ <= 0) {
        // The destructor does not run when the constructor throws, so Stop reaps the child here.
        Stop();
        throw std::runtime_error("TDS test server could not be started (" + ServerScript() + " with " + kPython +
                                 "); first output line: '" + line + "'");
    }
}

TdsTestServer::~TdsTestServer() { Stop(); }

std::string TdsTestServer::ServerName() const { return host_ + ":" + std::to_string(port_); }

void TdsTestServer::Stop() noexcept {
    // Closing stdin first lets the server, started with --stop-on-stdin-eof, end by itself;
    // SIGTERM follows in any case.
    if (stdin_fd_ >= 0) {
        close(stdin_fd_);
        stdin_fd_ = -1;
    }
    // pid_ is -1 after a previous Stop, so a second call only does nothing.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    while (true) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        // Done once the child is reaped, or when waitpid fails for another reason than an
        // interrupt, such as a child that is already gone.
        if (done == pid_ || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

}  // namespace tunox::test
