#pragma once
// Helpers shared by the fuzz targets: splitting one input into several
// texts, and a property check that stops the run with a message (libFuzzer
// then keeps the input as a crash artifact).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tunox::fuzz {

// Reports a broken property and aborts, so that the input is kept.
[[noreturn]] inline void Fail(const char* property, std::string_view detail = {}) {
    std::fprintf(stderr, "property broken: %s\n", property);
    if (!detail.empty()) std::fprintf(stderr, "  detail: %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

#define TUNOX_FUZZ_CHECK(condition, detail)                          \
    do {                                                             \
        if (!(condition)) ::tunox::fuzz::Fail(#condition, (detail)); \
    } while (false)

// The input cut at every NUL byte: the pieces, in order (possibly empty ones).
inline std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    return pieces;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tunox::fuzz
