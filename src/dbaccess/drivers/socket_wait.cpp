/*
 * Polls one socket for reading against a steady-clock deadline, so a wait that a signal interrupts
 * resumes with only the time that is left.
 */
#include "dbaccess/drivers/socket_wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace tunox {

SocketWait WaitUntilReadable(int socket, int seconds) {
    if (socket < 0) return SocketWait::Failed;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // -1 makes poll wait without a limit when seconds is 0 or less.
        int timeoutMs = -1;
        if (seconds > 0) {
            // Rounded up: 0.4 ms left polls for 1 ms, not 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeoutMs = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd entry{socket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready > 0) return SocketWait::Readable;
        if (ready == 0) return SocketWait::TimedOut;
        if (errno != EINTR) return SocketWait::Failed;
    }
}

}  // namespace tunox
