#pragma once
// What the tests of the TDS test server share: the server's login, a
// sample table of every type, large test values, and a fixture that
// starts a server on an SQLite file of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "integration/dblib_test_client.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"

namespace tunox::test::tds {

using namespace tunox::test::dblib;

inline const std::string kUser = "tunox";
inline const std::string kPassword = "S3cret'pass";
inline const std::string kDatabase = "TunoxParts";

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// 1 MiB of every byte value, in an order that is not a simple count.
inline std::string MegabyteBlob() {
    std::string blob(1 << 20, '\0');
    std::mt19937 generator(20240229);
    for (auto& byte : blob) byte = static_cast<char>(generator() & 0xFF);
    blob[0] = '\0';  // a leading zero byte must survive too
    return blob;
}

// 100,000 UTF-16 characters of German and CJK text (UTF-8 encoded).
inline std::string LongUnicodeText() {
    const std::string piece = "Grüße aus Köln, Straße 5 – 日本語のテキスト、中文字符 ÄÖÜäöüß ";
    std::string text;
    size_t characters = 0;
    while (characters < 100000) {
        // Count UTF-8 lead bytes of one character at a time: every
        // character here lies in the Basic Multilingual Plane.
        for (size_t i = 0; i < piece.size() && characters < 100000;) {
            size_t length = (static_cast<unsigned char>(piece[i]) < 0x80)   ? 1
                            : (static_cast<unsigned char>(piece[i]) < 0xE0) ? 2
                                                                            : 3;
            text.append(piece, i, length);
            i += length;
            ++characters;
        }
    }
    return text;
}

inline std::string SqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

template <typename T>
T As(const DbValue& value) {
    T result{};
    EXPECT_EQ(value.bytes.size(), sizeof(T));
    std::memcpy(&result, value.bytes.data(), std::min(sizeof(T), value.bytes.size()));
    return result;
}

struct DateTimeParts {
    int32_t days;   // since 1900-01-01
    int32_t ticks;  // 1/300 s since midnight
};

// The sample table: one row of values, one of NULLs, one of empty values.
inline const char* const kSampleSchema = R"sql(
CREATE TABLE sample (
  ID INTEGER PRIMARY KEY, Count32 INTEGER, Count64 BIGINT, Ratio DOUBLE,
  Name VARCHAR(50), Memo TEXT, Extra JSON, Picture BLOB, Changed DATETIME, Born DATE);
)sql";

inline std::string SampleInitSql() {
    return std::string(kSampleSchema) +
           "INSERT INTO sample VALUES (1, -2147483648, 9007199254740993, 0.1, "
           "'Grüße 日本', 'Memo ''quoted''', '{\"a\": [1, 2]}', X'00FF7F80', "
           "'2024-02-29 13:45:56.789', '2023-01-15');\n"
           "INSERT INTO sample (ID) VALUES (2);\n"
           "INSERT INTO sample VALUES (3, 0, 0, 0, '', '', '', X'', '1900-01-01', '1900-01-01');\n";
}

class TdsServerTest : public ::testing::Test {
protected:
    void StartServer(const std::string& init_sql) {
        server_ =
            std::make_unique<TdsTestServer>(scratch_.File("source.sqlite"), kUser, kPassword, kDatabase, init_sql);
    }
    DbLoginSettings Login() const { return {server_->ServerName(), kUser, kPassword, kDatabase, DBVERSION_74, 0}; }
    std::unique_ptr<DbConnection> Connect() { return std::make_unique<DbConnection>(Login()); }

    TempDirectory scratch_{"tunox-tds-"};  // a directory of its own for each test
    std::unique_ptr<TdsTestServer> server_;
};

}  // namespace tunox::test::tds
