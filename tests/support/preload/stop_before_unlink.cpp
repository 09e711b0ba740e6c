// Loaded into the program under test with LD_PRELOAD: the process stops
// itself (SIGSTOP) just before it removes a file whose name (without its
// folder) is the value of TUNOX_TEST_STOP_BEFORE_UNLINK, so that a test can
// act at exactly that moment and then let it go on (SIGCONT). Every other
// call is passed on unchanged.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int unlink(const char* path) noexcept {
    using Unlink = int (*)(const char*);
    static const auto next = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    const char* stopAt = std::getenv("TUNOX_TEST_STOP_BEFORE_UNLINK");
    if (stopAt != nullptr) {
        const char* slash = std::strrchr(path, '/');
        if (std::strcmp(slash != nullptr ? slash + 1 : path, stopAt) == 0) raise(SIGSTOP);
    }
    return next(path);
}
