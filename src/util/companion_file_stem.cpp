#include "util/companion_file_stem.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace tunox {

namespace {

constexpr std::size_t kHashDigits = 16;
constexpr std::size_t kKeptEnd = 4;  // ".sq3"

// FNV-1a: stable across runs and builds, as a name that a later run must
// find again requires.
std::uint64_t NameHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// `length` moved back off the continuation bytes of a UTF-8 character.
std::size_t CharacterBoundary(std::string_view text, std::size_t length) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

std::string CompanionStem(std::string_view fileName) {
    if (fileName.size() <= kMaxCompanionStem || fileName.size() > NAME_MAX) return std::string(fileName);
    const std::size_t begin = CharacterBoundary(fileName, kMaxCompanionStem - 1 - kHashDigits - kKeptEnd);
    char hash[kHashDigits + 1];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(fileName)));
    return std::string(fileName.substr(0, begin)) + "~" + hash +
           std::string(fileName.substr(fileName.size() - kKeptEnd));
}

}  // namespace tunox
