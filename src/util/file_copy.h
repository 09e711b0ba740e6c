#pragma once
#include <sys/types.h>

#include <string>

namespace tunox {

// Copies the file `source` byte for byte to `dest` (created anew, an
// existing file truncated). While the copy runs the source holds a POSIX
// read lock over the whole file, the kind of lock SQLite itself uses, so no
// writer can commit into it meanwhile; a writer that holds its lock is waited
// for a few seconds, then the copy fails without copying. With `keepDate`
// the destination gets the source's modification time, to the second.
// Returns false on any failure and, when `reason` is given, says why. A
// destination that was already created stays, possibly incomplete.
bool CopyFileTo(const std::string& source, const std::string& dest, bool keepDate, std::string* reason = nullptr);

// Copies the first `length` bytes of the open file `from` into the open file
// `to`, both from offset 0, by the kernel's own copy where it can (as fast
// as cp), else by reads and writes. Looks for an interruption of the run
// between chunks. True only when all `length` bytes were copied: a `from`
// that ends sooner was cut short meanwhile, and a copy of it is no copy.
// False on a failure, an interruption or such an early end, with the
// reason ("File too large", "interrupted by signal SIGTERM", "the file
// being copied ended after 4096 of 8192 bytes") when `reason` is given.
bool CopyFileContent(int from, int to, off_t length, std::string* reason = nullptr);

}  // namespace tunox
