#pragma once
// A tmpfs mounted while the object lives (mounting needs root): a file
// system that a test can fill up, of bytes or of inodes.

#include <string>

namespace tunox::test {

class SmallFileSystem {
public:
    // Mounts a tmpfs at `path` (made when missing) with `options`, such as
    // "size=64k" or "nr_inodes=16".
    SmallFileSystem(std::string path, const std::string& options);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount failed.
    const std::string& error() const { return error_; }
    // Writes a filler file until no byte more fits; false if it never filled.
    bool Fill() const;
    // Makes empty files in the folder `folder` (under the mount) until no
    // inode is left; false if the file system never ran out of them.
    bool FillInodes(const std::string& folder) const;

private:
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace tunox::test
