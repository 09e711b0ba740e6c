#pragma once
// Runs the built program as a child process, with its standard output (and
// standard error) captured in a file, and waits for it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tunox::test {

struct ProgramResult {
    int exitStatus = -1;  // the exit status, or -1 when the program did not exit normally
    std::string output;   // standard output
    std::string errors;   // standard error
    std::vector<std::string> Lines() const;  // standard output split at line feeds
};

// A started run of the program; Wait() collects it. The destructor waits
// too, so that no child outlives its test.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& arguments);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Finished();  // true once the child has ended (does not block)
    ProgramResult Wait();

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string outputFile_, errorFile_;
};

inline ProgramResult RunProgram(const std::vector<std::string>& arguments) {
    return RunningProgram(arguments).Wait();
}

}  // namespace tunox::test
