#pragma once
// Waiting for a server's next bytes with a limit, for client libraries that
// leave the waiting to their caller (libpq's asynchronous calls).

namespace tunox {

enum class SocketWait { Readable, TimedOut, Failed };

// Waits until `socket` can be read (data, its end, or an error to collect)
// or `seconds` have passed without that; 0 seconds waits without a limit.
// A signal that interrupts the wait does not shorten the limit.
SocketWait WaitUntilReadable(int socket, int seconds);

}  // namespace tunox
