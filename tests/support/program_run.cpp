/*
 * Starts the program under test as a child process and collects what it writes. The ProgramRun
 * constructor prepares argv and the environment, forks, and in the child points standard output
 * and error at pipes (both at one pipe when errorsInOutput), standard input at /dev/null, then
 * applies the working directory, file size limit and nobody identity before execve. ReadSome polls
 * the pipes and appends to output_; WaitForLine, Finished and Wait all drive it, and Wait drains
 * until both pipes close before reaping. The destructor kills and reaps a child that was never
 * reaped.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// The test process's own environment, which the child inherits apart from replaced names.
extern char** environ;

namespace tunox::test {

namespace {

// Appends strerror(errno), so it must be called right after the call that failed.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// The test's environment with the options' variables added or replacing.
std::vector<std::string> ChildEnvironment(const RunOptions& options) {
    // An option named HOME drops the inherited HOME entry, and HOME=value is appended after the
    // inherited entries.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : options.environment) replaced = replaced || key == name;
        if (!replaced) environment.push_back(text);
    }
    for (const auto& [key, value] : options.environment) environment.push_back(key + "=" + value);
    return environment;
}

// The pointers point into texts and stay valid only while texts lives unchanged; the trailing null
// is what exec needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// The path is compiled in as TUNOX_EXE.
const char* BuiltProgram() { return TUNOX_EXE; }

// A last line without a newline is kept, and a trailing newline adds no empty line: "a\nb" gives
// {"a", "b"}, "a\n" gives {"a"}, and empty output gives none.
std::vector<std::string> RunResult::Lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(out.substr(start));
            break;
        }
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ProgramRun::ProgramRun(const std::string& exe, const std::vector<std::string>& arguments, const RunOptions& options) {
    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<std::string> environment = ChildEnvironment(options);
    std::vector<char*> envPointers = Pointers(environment);
    // Looked up before fork, since getpwnam is not async-signal-safe.
    uid_t nobodyUid = 0;
    gid_t nobodyGid = 0;
    if (options.asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) throw std::runtime_error("no user nobody");
        nobodyUid = nobody->pw_uid;
        nobodyGid = nobody->pw_gid;
    }

    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    // O_CLOEXEC closes the original pipe ends at exec; the duplicated standard descriptors stay
    // open.
    if (pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
    // When standard error joins standard output no error pipe is made, and fds_[1] is not set
    // here.
    if (!options.errorsInOutput && pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        Fail("pipe");
    }
    pid_ = fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(options.errorsInOutput ? outPipe[1] : errPipe[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        // Exit statuses 125 (chdir), 126 (limit or identity) and 127 (exec) reach the test as
        // exitStatus.
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(125);
        if (options.fileSizeLimit) {
            // Ignored here, ignored after exec: a write beyond the limit then
            // fails with EFBIG instead of killing the program.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // Groups and group id are dropped before the user id, since after setresuid the child
        // could no longer change them.
        if (options.asNobody && (setgroups(0, nullptr) != 0 || setresgid(nobodyGid, nobodyGid, nobodyGid) != 0 ||
                                 setresuid(nobodyUid, nobodyUid, nobodyUid) != 0))
            _exit(126);
        execve(argv[0].c_str(), argPointers.data(), envPointers.data());
        _exit(127);
    }
    // The parent closes its write ends, so a read sees end of file once the child's copies are
    // closed.
    close(outPipe[1]);
    fds_[0] = outPipe[0];
    if (!options.errorsInOutput) {
        close(errPipe[1]);
        fds_[1] = errPipe[0];
    }
}

ProgramRun::~ProgramRun() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    for (const int fd : fds_)
        if (fd >= 0) close(fd);
}

bool ProgramRun::ReadSome(std::chrono::milliseconds timeout) {
    // poll passes over negative descriptors, so a pipe already closed is not watched.
    pollfd waitFor[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    if (fds_[0] < 0 && fds_[1] < 0) return false;
    const int ready = poll(waitFor, 2, static_cast<int>(timeout.count()));
    // On EINTR ready is negative, no pipe is read, and the call only reports whether a pipe is
    // open.
    if (ready < 0 && errno != EINTR) Fail("poll");
    for (int i = 0; ready > 0 && i < 2; ++i) {
        if (fds_[i] < 0 || waitFor[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t got = read(fds_[i], buffer, sizeof buffer);
        if (got > 0) {
            output_[i].append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(fds_[i]);
            fds_[i] = -1;
        }
    }
    return fds_[0] >= 0 || fds_[1] >= 0;
}

bool ProgramRun::WaitForLine(const std::string& line, std::chrono::milliseconds timeout, bool prefix) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string& output = output_[0];
    for (;;) {
        // scanned_ marks where the next search starts, so a line already seen is never matched
        // again; an unfinished last line waits for more output.
        for (std::size_t end; (end = output.find('\n', scanned_)) != std::string::npos; scanned_ = end + 1) {
            const std::string_view current(output.data() + scanned_, end - scanned_);
            if (prefix ? current.starts_with(line) : current == line) {
                scanned_ = end + 1;
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Returns false when both pipes have closed without the line appearing.
        if (!ReadSome(left)) return false;
    }
}

bool ProgramRun::Finished() {
    if (reaped_) return true;
    ReadSome(std::chrono::milliseconds(0));
    // The status is kept, so Wait and the destructor do not wait again.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

void ProgramRun::Signal(int signal) const { kill(pid_, signal); }

RunResult ProgramRun::Wait() {
    // Drains until both pipes close, so the output is complete before the child is reaped.
    while (ReadSome(std::chrono::milliseconds(1000))) {
    }
    if (!reaped_) {
        while (waitpid(pid_, &status_, 0) < 0)
            if (errno != EINTR) Fail("waitpid");
        reaped_ = true;
    }
    RunResult result;
    // A child ended by a signal gives exitStatus -1; one that exited gives signal 0.
    result.exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    result.out = output_[0];
    result.err = output_[1];
    return result;
}

}  // namespace tunox::test
