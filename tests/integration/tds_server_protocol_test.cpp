// The TDS test server (tests/tds/) driven through the real FreeTDS
// DB-Library client: large values over many packets, long requests,
// cancelling, concurrent sessions, TDS versions and packet sizes, and the
// start-up helper's own lifetime.

#include <string>
#include <vector>

#include "integration/tds_server_test_support.h"

namespace tunox::test::tds {
namespace {

TEST_F(TdsServerTest, CarriesAMegabyteBlobAndLongUnicodeTextAcrossManyPackets) {
    const std::string blob = MegabyteBlob();
    const std::string text = LongUnicodeText();
    StartServer(std::string(kSampleSchema) + "INSERT INTO sample (ID, Memo, Picture) VALUES (1, " + SqlText(text) +
                ", X'" + Hex(blob) + "');\n");
    auto connection = Connect();
    auto sets = connection->Execute("SELECT Memo, Picture FROM sample");
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].rows.size(), 1u);
    EXPECT_TRUE(sets[0].rows[0][0].bytes == text)
        << "text of " << sets[0].rows[0][0].bytes.size() << " bytes, expected " << text.size();
    EXPECT_TRUE(sets[0].rows[0][1].bytes == blob)
        << "blob of " << sets[0].rows[0][1].bytes.size() << " bytes, expected " << blob.size();
}

TEST_F(TdsServerTest, TakesRequestsLongerThanOnePacket) {
    // The statement text alone is over 4 MB of UTF-16: about a thousand
    // packets from the client.
    const std::string blob = MegabyteBlob();
    const std::string text = LongUnicodeText();
    StartServer(kSampleSchema);
    auto connection = Connect();
    auto insert = connection->Execute("INSERT INTO sample (ID, Memo, Picture) VALUES (7, N" + SqlText(text) + ", 0x" +
                                      Hex(blob) + ")");
    EXPECT_EQ(insert[0].count, 1);
    auto sets = connection->Execute("SELECT Memo, Picture FROM sample WHERE ID = 7");
    ASSERT_EQ(sets[0].rows.size(), 1u);
    EXPECT_TRUE(sets[0].rows[0][0].bytes == text);
    EXPECT_TRUE(sets[0].rows[0][1].bytes == blob);
}

TEST_F(TdsServerTest, CancelsAResultInTheMiddleAndServesTheNextBatch) {
    // About 8 MB of rows: far more than the socket buffers hold, so the
    // cancel meets the server while it is still sending.
    StartServer(std::string(kSampleSchema) +
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                "INSERT INTO sample (ID, Memo) SELECT i, printf('%.1000c', 'x') FROM n;\n");
    auto connection = Connect();
    // The large result, and a small one that the server has sent whole
    // before the cancel comes (it is acknowledged all the same).
    for (const char* sql :
         {"SELECT ID, Memo FROM sample ORDER BY ID", "SELECT ID FROM sample WHERE ID <= 2 ORDER BY ID; SELECT 1"}) {
        SCOPED_TRACE(sql);
        DbResultSet first;
        ASSERT_TRUE(connection->StartReading(sql, 1, first));
        EXPECT_EQ(connection->Cancel(), SUCCEED);
        ASSERT_EQ(first.rows.size(), 1u);
        EXPECT_EQ(As<int32_t>(first.rows[0][0]), 1);
        auto sets = connection->Execute("SELECT COUNT(*) FROM sample");
        EXPECT_EQ(As<int32_t>(sets[0].rows[0][0]), 4000);
    }
}

TEST_F(TdsServerTest, ServesAReaderAndAWriterAtOnce) {
    StartServer(std::string(kSampleSchema) +
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO sample (ID, Memo) SELECT i, printf('%.1000c', 'x') FROM n;\n");
    auto reader = Connect();
    auto writer = Connect();
    // The reader's result is still open on the server (its session is
    // blocked in sending) while the writer changes the table, as when a
    // backup writes its status row while it reads a table.
    DbResultSet first;
    ASSERT_TRUE(reader->StartReading("SELECT ID, Memo FROM sample ORDER BY ID", 1, first));
    auto update = writer->Execute("UPDATE sample SET Count32 = 8 WHERE ID = 1");
    EXPECT_EQ(update[0].count, 1);
    EXPECT_EQ(reader->Cancel(), SUCCEED);
    auto changed = reader->Execute("SELECT Count32 FROM sample WHERE ID = 1");
    EXPECT_EQ(As<int32_t>(changed[0].rows[0][0]), 8);
}

TEST_F(TdsServerTest, KeepsCharactersBeyondTheBasicPlaneWhole) {
    // "😀" is a UTF-16 surrogate pair. In the long text it straddles the
    // boundary of two 8000-byte chunks of the large-value encoding.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string across_chunks = std::string(3999, 'a') + emoji + "z";
    StartServer(std::string(kSampleSchema) + "INSERT INTO sample (ID, Name, Memo) VALUES (1, '" + emoji + "x" + emoji +
                "', '" + across_chunks + "');\n");
    auto sets = Connect()->Execute("SELECT Name, Memo FROM sample");
    EXPECT_EQ(sets[0].rows[0][0].bytes, emoji + "x" + emoji);
    EXPECT_TRUE(sets[0].rows[0][1].bytes == across_chunks);
}

TEST_F(TdsServerTest, CutsLargeValuesToTheTextSizeOnlyWhenTheClientSetsOne) {
    // As SQL Server does for a FreeTDS login (which asks for ODBC
    // behaviour): no limit until the session sets one with SET TEXTSIZE.
    const std::string text = LongUnicodeText();
    const std::string blob = MegabyteBlob();
    StartServer(std::string(kSampleSchema) + "INSERT INTO sample (ID, Memo, Picture) VALUES (1, " + SqlText(text) +
                ", X'" + Hex(blob) + "');\n");
    auto connection = Connect();
    auto whole = connection->Execute("SELECT Memo, Picture FROM sample");
    EXPECT_EQ(whole[0].rows[0][0].bytes.size(), text.size());
    EXPECT_EQ(whole[0].rows[0][1].bytes.size(), blob.size());
    // 10 bytes: five UTF-16 characters, "Grüße".
    auto cut = connection->Execute("SET TEXTSIZE 10; SELECT Memo, Picture FROM sample");
    EXPECT_EQ(cut.back().rows[0][0].bytes, "Grüße");
    EXPECT_EQ(cut.back().rows[0][1].bytes, blob.substr(0, 10));
    auto again = connection->Execute("SET TEXTSIZE 2147483647; SELECT Memo, Picture FROM sample");
    EXPECT_TRUE(again.back().rows[0][0].bytes == text);
    EXPECT_TRUE(again.back().rows[0][1].bytes == blob);
}

TEST_F(TdsServerTest, StopsListeningWhenTheHelperIsDestroyed) {
    StartServer("");
    const std::string name = server_->ServerName();
    EXPECT_TRUE(TryLogin({name, kUser, kPassword, kDatabase, DBVERSION_74, 0}).logged_in);
    server_.reset();
    EXPECT_FALSE(TryLogin({name, kUser, kPassword, kDatabase, DBVERSION_74, 0}).logged_in);
}

TEST_F(TdsServerTest, FailsWhenTheServerCannotStart) {
    EXPECT_THROW(StartServer("THIS IS NOT SQL;"), std::runtime_error);
}

// Each TDS version and packet size the client may choose.
struct ProtocolCase {
    int tds_version;
    long packet_size;
};

class TdsProtocolTest : public TdsServerTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(TdsProtocolTest, SelectsAllTypesWithTheNegotiatedVersionAndPacketSize) {
    const std::string blob = MegabyteBlob().substr(0, 300000);
    const std::string text = LongUnicodeText();
    StartServer(SampleInitSql() + "UPDATE sample SET Memo = " + SqlText(text) + ", Picture = X'" + Hex(blob) +
                "' WHERE ID = 3;\n");
    DbLoginSettings settings = Login();
    settings.tds_version = GetParam().tds_version;
    settings.packet_size = GetParam().packet_size;
    DbConnection connection(settings);
    EXPECT_EQ(connection.PacketSize(), GetParam().packet_size);
    auto sets = connection.Execute("SELECT * FROM sample ORDER BY ID");
    ASSERT_EQ(sets[0].rows.size(), 3u);
    EXPECT_EQ(As<int64_t>(sets[0].rows[0][2]), 9007199254740993LL);
    EXPECT_EQ(sets[0].rows[0][4].bytes, "Grüße 日本");
    EXPECT_EQ(As<DateTimeParts>(sets[0].rows[0][8]).ticks, 14867037);
    for (size_t column = 1; column < sets[0].rows[1].size(); ++column) {
        EXPECT_TRUE(sets[0].rows[1][column].is_null) << column;
    }
    EXPECT_TRUE(sets[0].rows[2][5].bytes == text);
    EXPECT_TRUE(sets[0].rows[2][7].bytes == blob);
}

INSTANTIATE_TEST_SUITE_P(VersionsAndPacketSizes, TdsProtocolTest,
                         ::testing::Values(ProtocolCase{DBVERSION_74, 4096}, ProtocolCase{DBVERSION_74, 10000},
                                           ProtocolCase{DBVERSION_74, 32767}, ProtocolCase{DBVERSION_73, 4096},
                                           ProtocolCase{DBVERSION_72, 8192}),
                         [](const auto& info) {
                             return "tds7" + std::to_string(info.param.tds_version - DBVERSION_70) + "_packet" +
                                    std::to_string(info.param.packet_size);
                         });

}  // namespace
}  // namespace tunox::test::tds
