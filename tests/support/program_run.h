#pragma once
// Runs a program (normally the built one) as a child process: standard
// input from /dev/null, standard output and standard error captured, with
// limits, another user or another environment when a test asks for them.
// A run can be watched while it goes (a line it printed, whether it has
// ended) and signalled, so that a test can act at a known point of it.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tunox::test {

// The program under test, as the build made it.
const char* BuiltProgram();

struct RunOptions {
    // Empty: the test's own.
    std::string workingDirectory;
    // Variables added to (or replacing those of) the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Run as the unprivileged user "nobody" (only possible as root).
    bool asNobody = false;
    // RLIMIT_FSIZE, with SIGXFSZ ignored: a write beyond it fails with EFBIG.
    std::optional<rlim_t> fileSizeLimit;
    // Standard error into `out` too, interleaved as written, for tests that
    // must see everything the program wrote in one text.
    bool errorsInOutput = false;
};

// The same options with standard error into `out`.
inline RunOptions Interleaved(RunOptions options = {}) {
    options.errorsInOutput = true;
    return options;
}

struct RunResult {
    int exitStatus = -1;                     // -1 when the program did not exit normally
    int signal = 0;                          // the signal that ended it, if any
    std::string out;                         // standard output (and standard error when interleaved)
    std::string err;                         // standard error
    std::vector<std::string> Lines() const;  // `out` split at line feeds
};

// A started run. The destructor kills and reaps a run that is still going,
// so that no child outlives its test.
class ProgramRun {
public:
    ProgramRun(const std::string& exe, const std::vector<std::string>& arguments, const RunOptions& options = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }
    // Reads output until a line equal to `line` (or, with `prefix`, beginning
    // with it) has come; false when the run ends or the time is up first.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout, bool prefix = false);
    // Whether the child has ended; does not block (reads what output is there,
    // so that a run nobody watches never stalls on a full pipe).
    bool Finished();
    void Signal(int signal) const;
    // Waits for the end and returns everything the run wrote.
    RunResult Wait();

private:
    // Reads what is there, waiting up to `timeout`; false once both streams
    // have ended.
    bool ReadSome(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};  // standard output, standard error
    std::string output_[2];
    std::size_t scanned_ = 0;  // output_[0] before this has been looked at by WaitForLine
    bool reaped_ = false;
    int status_ = 0;
};

// Runs `exe` to its end.
inline RunResult RunProgram(const std::string& exe, const std::vector<std::string>& arguments,
                            const RunOptions& options = {}) {
    return ProgramRun(exe, arguments, options).Wait();
}

}  // namespace tunox::test
