#pragma once
// What the header of an SQLite database file (its first 100 bytes) says
// about the file's length, so that a copy of the file can be checked to
// hold every page the database has.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tunox {

inline constexpr std::size_t kSqliteHeaderSize = 100;

struct SqlitePageCount {
    std::uint32_t pageSize = 0;
    std::uint32_t pages = 0;
    std::uint64_t Bytes() const { return std::uint64_t{pageSize} * pages; }
};

// The pages that `header` says the database has, where the header's count
// can be trusted: SQLite keeps it only when the count is not zero and the
// change counter equals the version-valid-for number (otherwise the file's
// length is the database's), and only with a page size that SQLite knows.
// Nothing when the header is shorter than kSqliteHeaderSize or gives no
// count to trust.
std::optional<SqlitePageCount> PageCountInHeader(std::string_view header);

}  // namespace tunox
