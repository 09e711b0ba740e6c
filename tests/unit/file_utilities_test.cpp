/*
 * Checks file helpers against a real temporary folder. ForceDirectoryPath builds directory chains,
 * CopyFileTo copies files and reports why it failed, CanLoadLibrary probes for libraries, and
 * NewGuidString forms GUID texts. The TempFolder fixture gives each test a fresh folder and
 * removes it afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "util/directories.h"
#include "util/file_copy.h"
#include "util/guid.h"
#include "util/library_probe.h"

namespace tunox {
namespace {

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tunox-files-XXXXXX";
        // mkdtemp fills in the XXXXXX in place and returns that buffer, so the path is copied into
        // root_ before the array goes out of scope.
        root_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
};

using ForceDirectoryPathTest = TempFolder;

TEST_F(ForceDirectoryPathTest, CreatesEveryMissingLevel) {
    ForceDirectoryPath(Path("a/b/c"));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
}

TEST_F(ForceDirectoryPathTest, CreatesRelativeLevelsUnderTheWorkingDirectory) {
    const fs::path saved = fs::current_path();
    // Relative paths resolve against the working directory, so the test moves into root_ and moves
    // back before checking through absolute paths.
    fs::current_path(root_);
    ForceDirectoryPath("backups/new");
    fs::current_path(saved);
    EXPECT_TRUE(DirectoryExists(Path("backups/new")));
}

TEST_F(ForceDirectoryPathTest, IgnoresDotPathsAndStopsBelowAFile) {
    const fs::path saved = fs::current_path();
    fs::current_path(root_);
    for (const char* path : {"", ".", "./x", ".hidden/x"}) ForceDirectoryPath(path);
    fs::current_path(saved);
    EXPECT_TRUE(fs::is_empty(root_));

    Write("file", "x");
    // A regular file in the chain stops creation below it without an exception escaping.
    ForceDirectoryPath(Path("file/sub/deeper"));
    EXPECT_FALSE(fs::exists(Path("file/sub")));
}

using CopyFileToTest = TempFolder;

TEST_F(CopyFileToTest, CopiesByteForByteOverALongerFile) {
    std::string content(3 << 20, '\0');
    // Taking the product modulo 251 gives a pattern whose period is not a power of two, so
    // misplaced blocks would not compare equal.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7919 % 251);
    Write("source", content);
    Write("dest", std::string(5 << 20, 'x'));
    EXPECT_TRUE(CopyFileTo(Path("source"), Path("dest"), false));
    EXPECT_EQ(Read(Path("dest")), content);
}

TEST_F(CopyFileToTest, EmptySourceGivesAnEmptyFile) {
    Write("empty", "");
    EXPECT_TRUE(CopyFileTo(Path("empty"), Path("dest"), false));
    EXPECT_TRUE(fs::exists(Path("dest")));
    EXPECT_EQ(fs::file_size(Path("dest")), 0u);
}

TEST_F(CopyFileToTest, MissingSourceFailsWithoutCreatingTheDestination) {
    std::string reason;
    EXPECT_FALSE(CopyFileTo(Path("missing"), Path("dest"), false, &reason));
    EXPECT_FALSE(fs::exists(Path("dest")));
    EXPECT_NE(reason.find("missing"), std::string::npos);
    EXPECT_NE(reason.find("No such file"), std::string::npos);
}

TEST_F(CopyFileToTest, KeepDateSetsTheSourceModificationTime) {
    Write("source", "data");
    struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("source").c_str(), times, 0), 0);

    ASSERT_TRUE(CopyFileTo(Path("source"), Path("kept"), true));
    ASSERT_TRUE(CopyFileTo(Path("source"), Path("fresh"), false));
    struct stat kept {
    }, fresh{};
    stat(Path("kept").c_str(), &kept);
    stat(Path("fresh").c_str(), &fresh);
    EXPECT_EQ(kept.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_GT(fresh.st_mtim.tv_sec, 1'600'000'000);
}

// A second process that holds a POSIX write lock on the source, the way an
// SQLite writer does, keeps the copy out until it lets go.
TEST_F(CopyFileToTest, WaitsForAWriterAndFailsWhenItHoldsOn) {
    Write("source", "committed data");
    // The pipe lets the child report that it holds the lock, so the parent starts the copy only
    // once the lock is in place.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(Path("source").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;  // where SQLite takes its pending and reserved locks
        lock.l_len = 2;
        // _exit ends the child without running the test framework's exit handlers or flushing
        // inherited buffers a second time.
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        sleep(30);
        _exit(0);
    }
    // The parent closes its write end so that, if the child exits without writing, read returns 0
    // and the assertion fails instead of blocking.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    EXPECT_FALSE(CopyFileTo(Path("source"), Path("dest"), false, &reason));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The copy keeps trying for at least 4 seconds before giving up with a reason that mentions
    // the lock.
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_NE(reason.find("locked"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(Path("dest")));

    // Killing and reaping the child ends its process, which releases its fcntl lock, so the next
    // copy goes through.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_TRUE(CopyFileTo(Path("source"), Path("dest"), false));
    EXPECT_EQ(Read(Path("dest")), "committed data");
}

TEST(LibraryProbeTest, LoadsOnlyLibrariesThatExist) {
    EXPECT_TRUE(CanLoadLibrary("libc.so.6"));
    EXPECT_FALSE(CanLoadLibrary("libtunox-no-such-library.so.1"));
    EXPECT_FALSE(CanLoadLibrary("/nonexistent/libc.so.6"));
}

TEST(GuidTest, MakesDistinctBracedUpperCaseTexts) {
    // The pattern requires version digit 4 and a variant of 8, 9, A or B, in upper-case hex inside
    // braces. 32 digits, 4 hyphens and 2 braces make 38 characters.
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    const std::string first = NewGuidString();
    const std::string second = NewGuidString();
    EXPECT_EQ(first.size(), 38u);
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tunox
