/*
 * Runs a loopback TCP proxy on its own thread that passes bytes between each client and a
 * connection it opens to the target port. Once a client has sent the marker, the server's answer
 * to that pair is held to the budget; after that many bytes the server socket is no longer read,
 * so the client waits. The owner steers the loop with one-byte commands through a pipe that poll
 * watches: r lifts every stall for good, c closes all pairs, s ends the loop. SilentListener only
 * opens such a listening socket and closes it on destruction.
 */
#include "support/stalling_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tunox::test {

namespace {

// A socket listening on 127.0.0.1 at a free port.
int ListenOnLoopback(int& port) {
    // The zeroed address has port 0, so the kernel picks a free port, which getsockname reads back
    // into port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

int ConnectToLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Failure gives -1 rather than throwing, since this runs on the serving thread, which then
    // closes the client.
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE; partial sends are
        // resumed until all bytes are out.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// One client and its connection to the server.
struct Pair {
    int client = -1;
    int server = -1;
    std::string seen;  // the client's last bytes, to find a marker split across reads
    bool stalled = false;
    // Bytes the server may still pass to the client while the pair is stalled.
    std::size_t budget = 0;
};

}  // namespace

SilentListener::SilentListener() { socket_ = ListenOnLoopback(port_); }

SilentListener::~SilentListener() { ::close(socket_); }

StallingProxy::StallingProxy(int targetPort, std::string marker, std::size_t budget)
    : targetPort_(targetPort), marker_(std::move(marker)), budget_(budget) {
    listener_ = ListenOnLoopback(port_);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("pipe failed");
    }
    thread_ = std::thread([this] { Serve(); });
}

// The write's result is discarded; the byte wakes poll in Serve.
void StallingProxy::Command(char command) { (void)!::write(stopPipe_[1], &command, 1); }

void StallingProxy::Resume() { Command('r'); }

void StallingProxy::Cut() { Command('c'); }

StallingProxy::~StallingProxy() {
    // 's' ends Serve's loop, so join returns before the descriptors it polls are closed.
    Command('s');
    thread_.join();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    ::close(listener_);
}

void StallingProxy::Serve() {
    std::vector<Pair> pairs;
    const auto closePair = [](Pair& p) {
        ::close(p.client);
        ::close(p.server);
        p.client = p.server = -1;
    };
    char buffer[16384];
    bool resumed = false;
    for (;;) {
        // fds holds the pipe at 0 and the listener at 1; pair i has its client at 2 + 2i and its
        // server at 3 + 2i.
        std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            // A stalled server is no longer read once its budget is spent.
            fds.push_back({p.server, static_cast<short>(p.stalled && p.budget == 0 ? 0 : POLLIN), 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        bool resume = false;
        if (fds[0].revents != 0) {
            char command = 's';
            if (::read(stopPipe_[0], &command, 1) != 1 || command == 's') break;
            if (command == 'c') {
                for (Pair& p : pairs) closePair(p);
                pairs.clear();
                // continue skips this round's events, whose pairs are gone; the next round builds
                // fds anew.
                continue;
            }
            resume = true;
        }
        const std::size_t polled = pairs.size();  // a pair accepted now is polled next time
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? ConnectToLoopback(targetPort_) : -1;
            if (server >= 0)
                pairs.push_back({client, server, {}, false, 0});
            else if (client >= 0)
                ::close(client);
        }
        for (std::size_t i = 0; i < polled; ++i) {
            Pair& p = pairs[i];
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            if (fromClient != 0) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                // Client bytes always reach the server; the stall only limits the other direction.
                if (!p.stalled && !resumed) {
                    p.seen.append(buffer, static_cast<std::size_t>(n));
                    // seen keeps only the last marker-length bytes, so a marker split across reads
                    // is still found. With marker "SELECT", a read ending in "SEL" leaves those
                    // bytes at the tail, and the next read's "ECT" completes the match.
                    if (p.seen.find(marker_) != std::string::npos) {
                        p.stalled = true;
                        p.budget = budget_;
                        stalled_ = true;
                        if (budget_ == 0) spent_ = true;
                    } else if (p.seen.size() > marker_.size()) {
                        p.seen.erase(0, p.seen.size() - marker_.size());
                    }
                }
                if (!SendAll(p.server, buffer, static_cast<std::size_t>(n))) {
                    closePair(p);
                    continue;
                }
            }
            if (fromServer != 0) {
                // A stalled pair reads at most its remaining budget, so no more than the budget is
                // forwarded after the stall.
                const std::size_t room = p.stalled ? std::min(p.budget, sizeof buffer) : sizeof buffer;
                const ssize_t n = ::recv(p.server, buffer, room, 0);
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                if (p.stalled) p.budget -= static_cast<std::size_t>(n);
                if (!SendAll(p.client, buffer, static_cast<std::size_t>(n))) closePair(p);
                if (p.stalled && p.budget == 0) spent_ = true;
            }
        }
        // Closed pairs are removed only now, so the indexes into fds stay valid for the whole
        // round.
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
        if (resume) {
            for (Pair& p : pairs) p.stalled = false;
            resumed = true;  // no stall again
        }
    }
    for (Pair& p : pairs) closePair(p);
}

}  // namespace tunox::test
