/*
 * Starts the program at TUNOX_EXE as a child process, with standard input from /dev/null and its
 * output and errors sent to two new temporary files. Wait then gives the exit status and both
 * captured files. Finished checks without blocking and Wait blocks; each sets reaped_, so the
 * child is waited for only once. The destructor kills and reaps a child not yet reaped, then
 * deletes both files.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tunox::test {

namespace {
std::string TempFileName(const char* kind) {
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "/tmp/tunox-run-%s-XXXXXX", kind);
    const int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // Only the file is needed: the child opens it again by name, and since it already exists,
    // O_WRONLY|O_TRUNC works without O_CREAT.
    close(fd);
    return pattern;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
}  // namespace

std::vector<std::string> ProgramResult::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output);
    // getline drops each line feed, so "a\nb\n" gives {"a","b"} with no empty last entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments)
    : outputFile_(TempFileName("out")), errorFile_(TempFileName("err")) {
    std::vector<std::string> argv{TUNOX_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // The pointers point into argv's strings, so argv must stay alive until posix_spawn returns.
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_TRUNC, 0);
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

RunningProgram::~RunningProgram() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    unlink(outputFile_.c_str());
    unlink(errorFile_.c_str());
}

bool RunningProgram::Finished() {
    if (reaped_) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

ProgramResult RunningProgram::Wait() {
    if (!reaped_) {
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    ProgramResult result;
    // A child ended by a signal, for example the destructor's SIGKILL, gives -1.
    result.exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    result.output = ReadWhole(outputFile_);
    result.errors = ReadWhole(errorFile_);
    return result;
}

}  // namespace tunox::test
