// Loaded into the program under test with LD_PRELOAD: the process stops
// itself (SIGSTOP) just before it removes a file whose name (without its
// folder) is the value of TUNOX_TEST_STOP_BEFORE_UNLINK, or just before the
// first flock on an open file of the name TUNOX_TEST_STOP_BEFORE_FLOCK, so
// that a test can act at exactly that moment and then let it go on
// (SIGCONT). Every other call is passed on unchanged.

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

extern "C" int flock(int fd, int operation) noexcept {
    using Flock = int (*)(int, int);
    static const auto next = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    static bool stopped = false;
    const char* stopAt = std::getenv("TUNOX_TEST_STOP_BEFORE_FLOCK");
    if (stopAt != nullptr && !stopped) {
        // The name the descriptor was opened by (a removed file's ends in
        // " (deleted)", and so matches no longer).
        char path[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
            const char* slash = std::strrchr(path, '/');
            if (std::strcmp(slash != nullptr ? slash + 1 : path, stopAt) == 0) {
                stopped = true;
                raise(SIGSTOP);
            }
        }
    }
    return next(fd, operation);
}
