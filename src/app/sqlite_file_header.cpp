/*
 * Reads a database header's page size and page count as big-endian integers, checks them, and
 * returns both only when the count can be trusted.
 */
#include "app/sqlite_file_header.h"

namespace tunox {

namespace {

// Header fields are big-endian.
std::uint32_t BigEndian(std::string_view bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    // Each byte shifts in at the low end, so the bytes 0x10 0x00 with a size of 2 give 4096.
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

constexpr std::size_t kPageSizeOffset = 16;
constexpr std::size_t kChangeCounterOffset = 24;
constexpr std::size_t kPageCountOffset = 28;
constexpr std::size_t kVersionValidForOffset = 92;

}  // namespace

std::optional<SqlitePageCount> PageCountInHeader(std::string_view header) {
    if (header.size() < kSqliteHeaderSize) return std::nullopt;
    std::uint32_t pageSize = BigEndian(header, kPageSizeOffset, 2);
    if (pageSize == 1) pageSize = 65536;  // does not fit the field's two bytes
    // A power of two has a single bit set, so 4096 & 4095 is 0, while 3000 is rejected.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
    const std::uint32_t pages = BigEndian(header, kPageCountOffset, 4);
    if (pages == 0 || BigEndian(header, kChangeCounterOffset, 4) != BigEndian(header, kVersionValidForOffset, 4))
        return std::nullopt;
    return SqlitePageCount{pageSize, pages};
}

}  // namespace tunox
