// GUIDs drawn from blocks of random bytes: every one distinct, across
// blocks, across threads and across a fork.

#include "util/guid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tunox {
namespace {

bool IsVersion4Guid(const std::string& guid) {
    if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        const char c = guid[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    // The version digit and the variant's first digit.
    return guid[15] == '4' && std::string("89AB").find(guid[20]) != std::string::npos;
}

TEST(NewGuidString, ThousandsAcrossBlocksAndThreadsAreWellFormedAndDistinct) {
    std::set<std::string> guids;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::vector<std::string> mine;
            for (int i = 0; i < 1000; ++i) mine.push_back(NewGuidString());  // several blocks each
            std::lock_guard lock(mutex);
            guids.insert(mine.begin(), mine.end());
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(guids.size(), 4000u);
    for (const std::string& guid : guids) ASSERT_TRUE(IsVersion4Guid(guid)) << guid;
}

TEST(NewGuidString, ForkedChildDoesNotRepeatItsParentsGuids) {
    NewGuidString();  // the parent's block is drawn
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string guid = NewGuidString();
        const bool written = write(pipeEnds[1], guid.data(), guid.size()) == static_cast<ssize_t>(guid.size());
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    const std::string parents = NewGuidString();
    char text[38];
    const ssize_t got = read(pipeEnds[0], text, sizeof text);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, 38);
    EXPECT_NE(std::string(text, 38), parents);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The layout of Windows and of SQL Server's uniqueidentifier: the first
// three groups little-endian.
TEST(GuidTextOfWindowsBytes, TurnsTheFirstThreeGroupsAround) {
    EXPECT_EQ(GuidTextOfWindowsBytes(
                  {0xFF, 0x19, 0x96, 0x6F, 0x86, 0x8B, 0x11, 0xD0, 0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}),
              "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
}

}  // namespace
}  // namespace tunox
