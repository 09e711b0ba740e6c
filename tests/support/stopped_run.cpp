#include "support/stopped_run.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace tunox::test {

namespace {
// `options` with the preloaded library that stops the program, told where
// by the variable `name` = `fileName`.
RunOptions WithStopLibrary(const char* name, const std::string& fileName, RunOptions options) {
    options.environment.emplace_back("LD_PRELOAD", TUNOX_STOP_BEFORE_UNLINK_LIBRARY);
    options.environment.emplace_back(name, fileName);
    // A sanitized program wants its runtime first among the loaded
    // libraries; the preloaded one comes before it and does no harm.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment.emplace_back(
        "ASAN_OPTIONS",
        std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    return options;
}
}  // namespace

RunOptions StopBeforeRemoving(const std::string& fileName, RunOptions options) {
    return WithStopLibrary("TUNOX_TEST_STOP_BEFORE_UNLINK", fileName, std::move(options));
}

RunOptions StopBeforeLocking(const std::string& fileName, RunOptions options) {
    return WithStopLibrary("TUNOX_TEST_STOP_BEFORE_FLOCK", fileName, std::move(options));
}

bool WaitUntilStopped(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // The state is the field after the command name in parentheses.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size()) return false;
        const char state = text[close + 2];
        if (state == 'T' || state == 't') return true;
        if (state == 'Z' || state == 'X') return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace tunox::test
