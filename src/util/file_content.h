#pragma once
// Reading a whole file and replacing a file's content, for the INI file that
// the program shares with the Tunox application. Both take an advisory lock,
// so a file that the application holds is left alone. Both raise on failure,
// naming the file and the system's reason.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/exception.h"

namespace tunox {

// The whole content of `path`, read under a shared advisory lock (flock).
// A conflicting lock is waited for a few seconds, as long as another run
// holds one for its rewrite. Raises EFOpenError "Unable to open file
// "<path>": <reason>" when the file cannot be opened, locked or read (a lock
// still held: "the file is locked by another process"), and
// with the reason of EFBIG ("File too large") when it holds more than
// `maxSize` bytes; at most one byte beyond `maxSize` is ever read.
std::string ReadFileContents(const std::string& path, std::size_t maxSize);

// Replaces the content of the existing file `path` with `bytes` so that the
// file is never lost or half written: the new content goes to a temporary
// file in the same folder, is flushed to disk and given the original's
// permission bits (and owner, where allowed), then renamed over the
// original. A symbolic link is followed and stays a link. The original is
// held under an exclusive advisory lock meanwhile, taken without waiting.
// Raises EFCreateError "Unable to create file "<path>": <reason>" (a lock
// held: "the file is locked by another process") and leaves the original
// untouched on any failure.
//
// Where no temporary file can be made beside it (a folder that may not be
// written, while the file itself may), the file is rewritten in place:
// truncated, written and flushed. Should that fail, the old content is put
// back as far as possible before EFCreateError is raised.
void ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace tunox
