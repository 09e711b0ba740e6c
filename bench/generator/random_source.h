#pragma once
// A small deterministic random source (SplitMix64). The same seed gives the
// same numbers on every machine and with every standard library, which the
// standard distributions do not promise.

#include <cstdint>
#include <string_view>

namespace tunox::bench {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number in [low, high].
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // True with the given chance in percent.
    bool Chance(int percent) { return static_cast<int>(Next() % 100) < percent; }

private:
    std::uint64_t state_;
};

// A stable hash of a name, to give each table a stream of its own.
inline std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash;
}

}  // namespace tunox::bench
