#include "util/guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tunox {

namespace {

// Random bytes drawn from the system a block at a time: a table copy makes
// a GUID for every row without one, and one system call per GUID showed in
// its profile. Each thread has a block of its own, so no lock is needed.
struct RandomBlock {
    std::array<std::uint8_t, 4096> bytes{};
    std::size_t used = bytes.size();  // all used: the first draw fills it

    bool Take(std::uint8_t* out, std::size_t count) {
        if (bytes.size() - used < count && !Refill()) return false;
        std::memcpy(out, bytes.data() + used, count);
        // Bytes handed out are not kept: no two GUIDs share them.
        std::memset(bytes.data() + used, 0, count);
        used += count;
        return true;
    }

    bool Refill() {
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
            if (got <= 0) return false;
            filled += static_cast<std::size_t>(got);
        }
        used = 0;
        return true;
    }
};

thread_local RandomBlock randomBlock;

// A forked child starts with a copy of its parent's block; drawing from it
// would repeat the parent's GUIDs. The child's only thread is the forking
// one, so forgetting that thread's block is enough.
void ForgetBlockInChild() { randomBlock.used = randomBlock.bytes.size(); }
[[maybe_unused]] const int forkHandlerRegistered = pthread_atfork(nullptr, nullptr, ForgetBlockInChild);

// The braced text of 16 bytes in the order in which the text shows them.
std::string BracedText(const std::array<std::uint8_t, 16>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(38, '-');
    text.front() = '{';
    text.back() = '}';
    // Byte positions in the text: groups of 4, 2, 2, 2 and 6 bytes.
    std::size_t at = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // the hyphen
        text[at++] = kDigits[bytes[i] >> 4];
        text[at++] = kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::string NewGuidString() {
    std::array<std::uint8_t, 16> bytes{};
    if (!randomBlock.Take(bytes.data(), bytes.size())) return {};
    // Version 4 (random) and the RFC 4122 variant, in their usual places.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return BracedText(bytes);
}

std::string GuidTextOfWindowsBytes(const std::array<std::uint8_t, 16>& bytes) {
    // The groups of 4, 2 and 2 bytes turned around; the last 8 stay.
    static constexpr std::size_t kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::array<std::uint8_t, 16> ordered{};
    for (std::size_t i = 0; i < ordered.size(); ++i) ordered[i] = bytes[kTextOrder[i]];
    return BracedText(ordered);
}

}  // namespace tunox
