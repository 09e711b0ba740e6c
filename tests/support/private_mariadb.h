#pragma once
// A MariaDB server of one test's own, on loopback, in a throwaway
// directory: a test may kill it (SIGKILL) without disturbing the servers
// that the other tests share, and start it again on the same data to see
// what was durably written.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/server_source.h"

namespace tunox::fault_test {

class PrivateMariaDb {
public:
    // Creates the data directory, starts the server (with `serverOptions`
    // added to its command line, "--ssl-ca=..." and the like) and makes the
    // user "tunox" with `password` (every privilege, granting them too, so
    // that a test can make users of its own) and the database
    // "tunox_admin". Throws std::runtime_error when the server cannot be
    // made (the test fails).
    explicit PrivateMariaDb(std::string password, std::vector<std::string> serverOptions = {});
    ~PrivateMariaDb();
    PrivateMariaDb(const PrivateMariaDb&) = delete;
    PrivateMariaDb& operator=(const PrivateMariaDb&) = delete;

    test::ServerAccess Access() const;
    // Ends the server process with SIGKILL, as a crash would.
    void Kill();
    // Starts the server again on the same data (after Kill).
    void Start();
    bool Running() const { return pid_ > 0; }
    // The last `bytes` of the server's error log: what a failed test shows,
    // so that a server that went away says why.
    std::string ErrorLogTail(std::size_t bytes = 3000) const;

private:
    void Create();
    bool Answers() const;
    std::string Client() const;

    std::string dir_;
    std::string password_;
    std::vector<std::string> serverOptions_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tunox::fault_test
