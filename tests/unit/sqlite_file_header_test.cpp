// The length that an SQLite file's header promises, and when it promises
// nothing that can be trusted.

#include "app/sqlite_file_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tunox {
namespace {

// Writes the low `size` bytes of `value` most significant first, so 4096 at size 2 becomes the
// bytes 0x10 0x00; any higher bits that do not fit are dropped.
void PutBigEndian(std::string& header, std::size_t offset, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) header[offset + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

std::string Header(std::uint32_t pageSizeField, std::uint32_t pages, std::uint32_t changeCounter,
                   std::uint32_t versionValidFor) {
    // The two-argument string constructor keeps the magic's terminating NUL, so the magic fills
    // exactly 16 bytes and zeros pad the rest to kSqliteHeaderSize.
    std::string header(std::string("SQLite format 3\0", 16) + std::string(kSqliteHeaderSize - 16, '\0'));
    // Fields at the SQLite file format's offsets: page size at 16, change counter at 24, page
    // count at 28, version-valid-for at 92.
    PutBigEndian(header, 16, pageSizeField, 2);
    PutBigEndian(header, 24, changeCounter, 4);
    PutBigEndian(header, 28, pages, 4);
    PutBigEndian(header, 92, versionValidFor, 4);
    return header;
}

// Each case gives the byte length expected from the header, or none. Per the cases, the count is
// kept only when it is non-zero, the change counter equals version-valid-for, and the page size
// field is valid. A field of 1 stands for 65536.
TEST(SqliteFileHeader, PromisesPagesOnlyWhereTheCountIsKept) {
    struct Case {
        const char* what;
        std::string header;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"kept count", Header(4096, 754, 7, 7), 4096ull * 754},
        {"largest page size", Header(1, 3, 2, 2), 65536ull * 3},
        {"count of zero", Header(4096, 0, 7, 7), std::nullopt},
        {"count not kept by the last writer", Header(4096, 754, 8, 7), std::nullopt},
        {"page size no SQLite writes", Header(1000, 754, 7, 7), std::nullopt},
        {"header cut short", Header(4096, 754, 7, 7).substr(0, 99), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<SqlitePageCount> count = PageCountInHeader(c.header);
        // An absent count and an expected nullopt compare equal. The first case gives 4096 × 754 =
        // 3,088,384 bytes.
        EXPECT_EQ(count ? std::optional<std::uint64_t>(count->Bytes()) : std::nullopt, c.bytes) << c.what;
    }
}

}  // namespace
}  // namespace tunox
