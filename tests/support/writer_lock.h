#pragma once
// A POSIX write lock over a whole file, as an SQLite writer holds while it
// commits: a run that copies an SQLite source waits inside its copy, with
// its temporary file made, until the lock goes.

#include <string>

namespace tunox::test {

class WriterLock {
public:
    explicit WriterLock(const std::string& path);  // throws std::runtime_error when it cannot lock
    ~WriterLock() { Release(); }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    void Release();

private:
    int fd_;
};

}  // namespace tunox::test
