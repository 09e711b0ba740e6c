#pragma once
// Servers that stop answering, for the tests of the program's time limits,
// on 127.0.0.1:
// - SilentListener takes connections (the kernel completes them) and never
//   sends a byte;
// - StallingProxy stands in front of a real server and forwards both ways
//   until the client has sent a marker text (the statement at which the
//   server is to go silent); from then on it lets only `budget` more bytes
//   of the server's answer through and holds back everything after them,
//   keeping both connections open, as a server or network that hangs
//   mid-result would, until resumed or cut.
// Each serves from a thread of its own until destroyed. Not copyable.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace tunox::test {

class SilentListener {
public:
    SilentListener();  // throws std::runtime_error when it cannot listen
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

class StallingProxy {
public:
    StallingProxy(int targetPort, std::string marker, std::size_t budget);
    ~StallingProxy();
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;
    int Port() const { return port_; }
    // Whether a client has sent the marker (the stall has begun).
    bool Stalled() const { return stalled_; }
    // Whether the budget has gone through to the client since the stall
    // began: the client has had all of the answer that it will get.
    bool Spent() const { return spent_; }
    // Ends the stall: everything held back, and all that follows, goes through.
    void Resume();
    // Closes every connection it carries, both sides, as a network or a
    // server that drops them; what was held back is lost.
    void Cut();

private:
    void Serve();
    void Command(char command);

    int listener_ = -1;
    int port_ = 0;
    int targetPort_;
    std::string marker_;
    std::size_t budget_;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> spent_{false};
    std::thread thread_;
};

}  // namespace tunox::test
