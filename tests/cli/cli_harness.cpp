/*
 * Runs the built program as a child process inside a throwaway directory and captures what it
 * prints, with small file helpers around that. TempDir makes a unique folder with mkdtemp and
 * removes it recursively when it goes. ProgramDir builds "prog" and "home" inside it and links or
 * copies TUNOX_EXE there. ProgramDir::Run fills in the working directory and HOME, then calls
 * RunProgram, which prepares argv and the environment before fork, applies the options in the
 * child, drains both pipes until they close and only then waits for the child. ReadOnlyGuard
 * undoes its change in its destructor, and failing system calls throw runtime_error.
 */
#include "cli/cli_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The parent's environment, copied into the child's in RunProgram.
extern char** environ;

namespace tunox::test {

namespace {

// Reads errno when it throws, so it must be called right after the failing call.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// An empty TMPDIR counts as unset.
std::string TempBase() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

}  // namespace

TempDir::TempDir(std::string_view prefix) {
    std::string pattern = TempBase() + "/" + std::string(prefix) + "XXXXXX";
    // mkdtemp fills in the XXXXXX in place, hence pattern.data(), and creates the folder readable
    // by its owner only.
    if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp " + pattern);
    path_ = pattern;
}

// The error_code overload keeps the destructor from throwing; a failed removal is ignored.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

void WriteFile(const std::string& path, std::string_view bytes) {
    // Binary and truncating, with an explicit size, so the bytes land exactly, embedded NULs
    // included.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) Fail("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// lstat, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Creates missing parents too; a folder that already exists is not an error.
void MakeDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw std::runtime_error("cannot create " + path + ": " + error.message());
}

void SetModificationTime(const std::string& path, std::time_t seconds) {
    // Access and modification time are set alike; flag 0 follows a symbolic link.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail("utimensat " + path);
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    // A folder that cannot be opened yields an empty list, as an empty folder does.
    if (directory == nullptr) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

std::string TodayYymmdd() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d", &local);
    return text;
}

// Keeps only the permission bits, so chmod in the destructor restores exactly this mode.
ReadOnlyGuard::ReadOnlyGuard(std::string path) : path_(std::move(path)) {
    struct stat info {};
    // ok_ stays false here, so the destructor changes nothing.
    if (stat(path_.c_str(), &info) != 0) {
        error_ = "cannot stat " + path_ + ": " + std::strerror(errno);
        return;
    }
    savedMode_ = info.st_mode & 07777;
    if (geteuid() == 0) {
        immutable_ = SetImmutable(true);
        ok_ = immutable_;
        if (!ok_) error_ = "cannot set the immutable flag on " + path_ + ": " + std::strerror(errno);
        return;
    }
    // Clears the write bit for owner, group and others alike.
    ok_ = chmod(path_.c_str(), savedMode_ & ~0222u) == 0;
    if (!ok_) error_ = "cannot remove write permission of " + path_ + ": " + std::strerror(errno);
}

// Undoes only what the constructor achieved: the flag if it was set, the mode only if chmod
// succeeded.
ReadOnlyGuard::~ReadOnlyGuard() {
    if (immutable_)
        SetImmutable(false);
    else if (ok_)
        chmod(path_.c_str(), savedMode_);
}

// Saves errno around close so that the caller's strerror still reports the ioctl's failure.
bool ReadOnlyGuard::SetImmutable(bool on) {
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    close(fd);
    errno = error;
    return done;
}

// A final line feed adds no empty element: "a\nb" and "a\nb\n" both give {"a", "b"}, and "" gives
// {}.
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

// argvText and envText must outlive fork and execve, because argv and envp point into their
// strings.
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options) {
    // Everything the child needs is prepared before fork.
    std::vector<std::string> argvText{exe};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    // Entries whose name also appears in options.environment are dropped here, and the options'
    // pairs are appended after.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : options.environment) replaced = replaced || key == name;
        if (!replaced) envText.push_back(text);
    }
    for (const auto& [key, value] : options.environment) envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    // The user is looked up in the parent; the child only uses the numbers.
    uid_t nobodyUid = 0;
    gid_t nobodyGid = 0;
    if (options.asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) throw std::runtime_error("no user nobody");
        nobodyUid = nobody->pw_uid;
        nobodyGid = nobody->pw_gid;
    }

    int outPipe[2], errPipe[2];
    // O_CLOEXEC closes these ends at exec; the dup2 copies on standard output and error do not
    // carry the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
    const pid_t child = fork();
    if (child < 0) Fail("fork");
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        // A setup failure exits 125 and a failed execve 127, so the caller sees either one as the
        // exit status.
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(125);
        if (options.fileSizeLimit >= 0) {
            // Ignored here, ignored after exec: a write beyond the limit then
            // fails with EFBIG instead of killing the program.
            signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit alike, so the program cannot raise it again.
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        // Groups and group are dropped before the user, because after setuid the process may no
        // longer change them.
        if (options.asNobody && (setgroups(0, nullptr) != 0 || setgid(nobodyGid) != 0 || setuid(nobodyUid) != 0))
            _exit(125);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Without closing the parent's write ends, the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);

    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Both pipes are read together, so the child never blocks on a full pipe that is not being
    // read.
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe's descriptor is set to -1, which poll skips.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) Fail("waitpid");
    // A child killed by SIGKILL (9) gives 128 + 9 = 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// temp_ is declared before dir_, home_ and exe_, so it exists when their initialisers use it.
ProgramDir::ProgramDir(std::string exeName) : dir_(temp_ / "prog"), home_(temp_ / "home"), exe_(dir_ + "/" + exeName) {
    // Readable for an unprivileged user too, for the runs that need one.
    chmod(temp_.path().c_str(), 0755);
    MakeDirectory(dir_);
    MakeDirectory(home_);
    // A hard link fails across file systems; the copy is then made executable by hand.
    if (link(TUNOX_EXE, exe_.c_str()) != 0) {
        std::filesystem::copy_file(TUNOX_EXE, exe_);
        chmod(exe_.c_str(), 0755);
    }
}

std::string ProgramDir::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

RunResult ProgramDir::Run(const std::vector<std::string>& args, RunOptions options) const {
    if (options.workingDirectory.empty()) options.workingDirectory = dir_;
    bool homeGiven = false;
    // A HOME given by the caller is left as it is.
    for (const auto& [name, value] : options.environment) homeGiven = homeGiven || name == "HOME";
    if (!homeGiven) options.environment.emplace_back("HOME", home_);
    RunResult result = RunProgram(exe_, args, options);
    // The program writes only to standard output; a sanitizer report on
    // standard error is a fault even when the exit status looks expected.
    for (const char* marker : {"Sanitizer", "runtime error:"})
        EXPECT_EQ(result.err.find(marker), std::string::npos) << result.err;
    return result;
}

}  // namespace tunox::test
