/*
 * Starts the built program as a child process in a throwaway directory and collects its merged
 * output through a pipe, with an optional size limit, working directory, extra environment and
 * dropped user. ProgramDirectory makes the directory and links or copies the executable into it.
 * ProgramRun forks, rewires the child's descriptors and execs; ReadSome then fills output_, which
 * WaitForLine scans line by line and Wait drains before reaping. UnwritableFolder alters a folder
 * and hands out the RunOptions under which the program feels that.
 */
#include "fault_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tunox::fault_test {

ProgramDirectory::ProgramDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tunox-fault-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the created directory.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Reachable for a run as another user.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    std::error_code linkError;
    // A hard link avoids a copy; when linking fails, for instance across file systems, the file is
    // copied, and a failed copy throws.
    fs::create_hard_link(TUNOX_EXE, Exe(), linkError);
    if (linkError) fs::copy_file(TUNOX_EXE, Exe());
}

ProgramDirectory::~ProgramDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ProgramRun::ProgramRun(const std::string& exe, const std::vector<std::string>& arguments,
                       const RunOptions& options) {
    // Both ends are close-on-exec, so after execve the child keeps only the copies that dup2
    // makes.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    // Everything the child needs is built before fork, because after fork only async-signal-safe
    // calls are allowed and allocation is not one of them.
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argPointers;
    for (auto& argument : argv) argPointers.push_back(argument.data());
    argPointers.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), options.extraEnvironment.begin(), options.extraEnvironment.end());
    std::vector<char*> envPointers;
    for (auto& entry : environment) envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The child: only async-signal-safe calls from here on.
        dup2(pipeFds[1], 1);
        // Standard output and standard error share the one pipe, so their lines arrive interleaved
        // in output_.
        dup2(pipeFds[1], 2);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, 0);
        // The exit codes tell set-up failures apart: 125 for chdir, 126 for the size limit or user
        // change, 127 when execve fails.
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(125);
        if (options.fileSizeLimit) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (options.user) {
            // Supplementary groups and the group are dropped first, because once setresuid gives
            // up root they could no longer be changed.
            if (setgroups(0, nullptr) != 0 || setresgid(options.group, options.group, options.group) != 0 ||
                setresuid(*options.user, *options.user, *options.user) != 0)
                _exit(126);
        }
        execve(argv[0].c_str(), argPointers.data(), envPointers.data());
        _exit(127);
    }
    // With the parent's write end closed, read reports end of file once the child and every
    // process holding its copy have exited.
    close(pipeFds[1]);
    outputFd_ = pipeFds[0];
}

ProgramRun::~ProgramRun() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (outputFd_ >= 0) close(outputFd_);
}

bool ProgramRun::ReadSome(std::chrono::milliseconds timeout) {
    if (outputFd_ < 0) return false;
    pollfd waitFor{outputFd_, POLLIN, 0};
    const int ready = poll(&waitFor, 1, static_cast<int>(timeout.count()));
    // A timeout returns true and a poll failure false; neither reads anything.
    if (ready <= 0) return ready == 0;  // time is up: still running
    char buffer[4096];
    const ssize_t got = read(outputFd_, buffer, sizeof buffer);
    // End of file or a read error closes the descriptor and sets it to -1, which WaitForLine and
    // Wait take as the end of output.
    if (got <= 0) {
        close(outputFd_);
        outputFd_ = -1;
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool ProgramRun::WaitForLine(const std::string& line, std::chrono::milliseconds timeout, bool prefix) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Only complete lines after scanned_ are checked; a partial last line waits for more
        // output, and lines that do not match are never looked at again.
        for (std::size_t end; (end = output_.find('\n', scanned_)) != std::string::npos; scanned_ = end + 1) {
            const std::string_view current(output_.data() + scanned_, end - scanned_);
            if (prefix ? current.starts_with(line) : current == line) {
                scanned_ = end + 1;
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Gives up early only once output has ended; a timeout or poll failure with the pipe still
        // open loops back to the deadline check.
        if (!ReadSome(left) && outputFd_ < 0) return false;
    }
}

void ProgramRun::Signal(int signal) const { kill(pid_, signal); }

RunResult ProgramRun::Wait() {
    while (outputFd_ >= 0) ReadSome(std::chrono::milliseconds(1000));
    if (!reaped_) {
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    RunResult result;
    result.exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    result.output = output_;
    return result;
}

UnwritableFolder::UnwritableFolder(const std::string& folder) : folder_(folder) {
    // Root ignores mode bits, so as root the immutable flag is tried first; it fails where the
    // file system lacks it.
    if (geteuid() == 0 && SetImmutable(true)) {
        how_ = "immutable attribute (chattr +i), program run as root";
        return;
    }
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    how_ = "folder mode 0555";
    if (geteuid() == 0) {
        // As root the 0555 mode alone would not stop the program, so it is run as user and group
        // 65534.
        options_.user = 65534;  // nobody
        options_.group = 65534;
        how_ += ", program run as user nobody";
    }
}

UnwritableFolder::~UnwritableFolder() {
    // The immutable flag is cleared first, since an immutable directory's mode cannot be changed
    // either.
    if (immutable_) SetImmutable(false);
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
}

bool UnwritableFolder::SetImmutable(bool on) {
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    // Records the flag as set only after a successful set, so the destructor undoes only what was
    // done.
    immutable_ = on && done;
    return done;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::pair<std::string, std::string>> FolderContent(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    // Only the top level is listed; subdirectories and other non-regular entries are skipped.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), ReadFile(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

std::string DatedBackupName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Two-digit year, month and day of the local date, then " Backup.sq3": 17 characters, which
    // fit the 32-byte buffer with its terminator.
    std::strftime(text, sizeof text, "%y%m%d Backup.sq3", &local);
    return text;
}

std::string SomeBytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same sequence, so the same seed always yields the same bytes; each
    // byte is the low 8 bits of one output.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

}  // namespace tunox::fault_test
