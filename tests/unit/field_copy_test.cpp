/*
 * Checks CopyField, which moves one column value from a source field into a backup field through a
 * caller-owned buffer. The cases cover NULLs, the IDGUID and AendDatum columns with their own
 * handling, dates kept as server text, every value kind copied bit for bit, and large blobs
 * repeated row after row. FieldValueAccess reaches each field's stored value directly, both to
 * preload a source and to inspect a destination's kind.
 */
#include "database/backup/field_copy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "dbaccess/field_value_access.h"

namespace tunox {
namespace {

// A source made this way holds nothing, which is how NULL is modelled here until a value is set
// through FieldValueAccess.
TField Source(const char* name, TFieldType type) { return TField(name, type); }

TEST(CopyField, NullStaysAnExplicitNull) {
    std::string buffer;
    for (TFieldType type : {ftString, ftInteger, ftFloat, ftDate, ftDateTime, ftMemo, ftBlob, ftLargeint}) {
        TField source = Source("Bemerkung", type);  // NULL: nothing read into it
        TField destination("Bemerkung", type);
        // The destination starts read-only to show that the copy clears that flag before writing.
        destination.SetReadOnly(true);
        CopyField(source, destination, buffer);
        EXPECT_FALSE(destination.ReadOnly());
        EXPECT_TRUE(FieldValueAccess::Assigned(destination)) << type;  // so that no column default replaces it
        EXPECT_TRUE(destination.IsNull()) << type;
    }
}

TEST(CopyField, NullIdGuidGetsAFreshGuidEachTime) {
    std::string buffer;
    std::set<std::string> guids;
    // A NULL IDGUID, named in any letter case, gets a new braced GUID of 38 characters on every
    // copy, so three copies must give three distinct texts.
    for (int i = 0; i < 3; ++i) {
        TField source = Source("idguid", ftString);
        TField destination("IDGUID", ftString);
        CopyField(source, destination, buffer);
        const std::string guid = destination.AsString();
        ASSERT_EQ(guid.size(), 38u);
        EXPECT_EQ(guid.front(), '{');
        EXPECT_EQ(guid.back(), '}');
        guids.insert(guid);
    }
    EXPECT_EQ(guids.size(), 3u);

    // A non-NULL IDGUID is copied as it stands, even when it is not shaped like a GUID.
    TField source = Source("IDGUID", ftString);
    FieldValueAccess::Value(source).SetText("{kept}");
    TField destination("IDGUID", ftString);
    CopyField(source, destination, buffer);
    EXPECT_EQ(destination.AsString(), "{kept}");
}

TEST(CopyField, AendDatumTravelsAsADateTimeNumber) {
    std::string buffer;
    TField source = Source("aenddatum", ftString);
    // The date-time column, named here in another letter case, arrives as text and leaves as a
    // Float date-time number that formats back to the same text with milliseconds.
    FieldValueAccess::Value(source).SetText("2024-02-29 13:45:30.250");
    TField destination("AendDatum", ftDateTime);
    CopyField(source, destination, buffer);
    ASSERT_EQ(FieldValueAccess::Value(destination).kind, FieldValue::Float);
    EXPECT_EQ(destination.AsString(), "2024-02-29 13:45:30.250");
}

// Dates that the calendar cannot hold come from the drivers as the
// server's text; they stay that text, never another date and never a
// failed backup.
TEST(CopyField, DatesTheCalendarCannotHoldStayTheServersText) {
    std::string buffer;
    const std::pair<TFieldType, const char*> cases[] = {
        {ftDate, "infinity"},      {ftDateTime, "-infinity"},
        {ftDate, "4713-01-01 BC"}, {ftDateTime, "4713-01-01 00:00:00 BC"},
        {ftDate, "2020-05-00"},    {ftDateTime, "2020-00-00 10:11:12.500"},
        {ftTime, "24:00:00"},
    };
    // Both the plain date column and the AendDatum column, whose text is otherwise converted, must
    // keep such text as Text without throwing.
    for (const char* name : {"Datum", "AendDatum"}) {
        for (const auto& [type, text] : cases) {
            TField source = Source(name, type);
            FieldValueAccess::Value(source).SetText(text);
            TField destination(name, ftDateTime);
            ASSERT_NO_THROW(CopyField(source, destination, buffer)) << name << " " << text;
            EXPECT_EQ(FieldValueAccess::Value(destination).kind, FieldValue::Text) << name << " " << text;
            EXPECT_EQ(destination.AsString(), text) << name;
        }
    }
}

TEST(CopyField, ValuesKeepEveryBitByKind) {
    std::string buffer;
    const std::string utf8 =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE4\xB8\xAD\xE6\x96\x87";
    const std::string binary("\x00\xFF\x01\x80", 4);
    // These are cases a loose comparison could hide: numbers with no exact binary form, one near
    // the top of the range, the smallest subnormal, and negative zero.
    const double awkward[] = {0.1, 1.0 / 3.0, 1e308, 5e-324, -0.0};

    // Every text-like kind, fixed or wide, keeps multibyte UTF-8 bytes unchanged in a string
    // destination.
    for (TFieldType type : {ftString, ftWideString, ftFixedWideChar, ftFixedChar, ftGuid}) {
        TField source = Source("Text", type);
        FieldValueAccess::Value(source).SetText(utf8);
        TField destination("Text", ftString);
        CopyField(source, destination, buffer);
        EXPECT_EQ(destination.AsString(), utf8) << type;
    }
    {
        TField source = Source("Text", ftString);
        FieldValueAccess::Value(source).SetText("");
        TField destination("Text", ftString);
        CopyField(source, destination, buffer);
        EXPECT_FALSE(destination.IsNull());  // an empty text is no NULL
        EXPECT_EQ(destination.AsString(), "");
    }
    for (TFieldType type : {ftSmallint, ftInteger, ftWord, ftBoolean, ftAutoInc}) {
        TField source = Source("Nr", type);
        // The smallest 32-bit int is written as -2147483647 - 1 because 2147483648 alone is not an
        // int literal. It must survive each small integer kind.
        FieldValueAccess::Value(source).SetInteger(-2147483647 - 1);
        TField destination("Nr", ftInteger);
        CopyField(source, destination, buffer);
        EXPECT_EQ(FieldValueAccess::Value(destination).kind, FieldValue::Integer);
        EXPECT_EQ(destination.AsInteger(), -2147483647 - 1) << type;
    }
    {
        TField source = Source("Big", ftLargeint);
        FieldValueAccess::Value(source).SetInteger(std::numeric_limits<std::int64_t>::max());
        TField destination("Big", ftLargeint);
        CopyField(source, destination, buffer);
        EXPECT_EQ(destination.AsLargeInt(), std::numeric_limits<std::int64_t>::max());
    }
    for (double value : awkward) {
        TField source = Source("Wert", ftFloat);
        FieldValueAccess::Value(source).SetFloat(value);
        TField destination("Wert", ftFloat);
        CopyField(source, destination, buffer);
        const double copied = destination.AsFloat();
        // memcmp compares the bytes, so a -0.0 copied as 0.0 would fail here, although EXPECT_EQ
        // on doubles would pass it.
        EXPECT_EQ(std::memcmp(&copied, &value, sizeof value), 0) << value;
    }
    for (TFieldType type : {ftDate, ftDateTime, ftTime, ftTimeStamp}) {
        TField source = Source("Datum", type);
        // Date kinds are copied as the number itself, fraction included, not reformatted.
        FieldValueAccess::Value(source).SetFloat(45351.5);
        TField destination("Datum", type);
        CopyField(source, destination, buffer);
        EXPECT_EQ(destination.AsFloat(), 45351.5) << type;
    }
    for (TFieldType type : {ftBytes, ftVarBytes}) {
        TField source = Source("Raw", type);
        FieldValueAccess::Value(source).SetBytes(binary);
        // Byte kinds may land in a blob destination and keep every byte, zero and high bytes
        // included.
        TField destination("Raw", ftBlob);
        CopyField(source, destination, buffer);
        EXPECT_EQ(destination.AsBytes(), binary) << type;
    }
}

TEST(CopyField, BlobsPassThroughTheBufferWhichIsLeftEmpty) {
    std::string buffer;
    // The blob is 3 MiB and 7 bytes, so the copy must not drop a short tail.
    const std::string photo(3 * 1024 * 1024 + 7, '\xA5');
    TField source = Source("Bild", ftBlob);
    FieldValueAccess::Value(source).SetBytes(photo);
    TField destination("Bild", ftBlob);
    CopyField(source, destination, buffer);
    EXPECT_EQ(FieldValueAccess::Value(destination).kind, FieldValue::Bytes);
    EXPECT_EQ(destination.AsBytes(), photo);
    // The buffer serves the copy only and ends empty, so no copy of the blob stays held in it.
    EXPECT_TRUE(buffer.empty());

    TField emptyBlob = Source("Bild", ftBlob);
    FieldValueAccess::Value(emptyBlob).SetBytes("");
    TField emptyDestination("Bild", ftBlob);
    CopyField(emptyBlob, emptyDestination, buffer);
    EXPECT_FALSE(emptyDestination.IsNull());  // an empty blob is no NULL

    for (TFieldType type : {ftMemo, ftWideMemo, ftFmtMemo}) {
        TField memo = Source("Text", type);
        FieldValueAccess::Value(memo).SetText("Zeile 1\nZeile 2\n");
        TField memoDestination("Text", ftMemo);
        CopyField(memo, memoDestination, buffer);
        EXPECT_EQ(memoDestination.AsString(), "Zeile 1\nZeile 2\n") << type;
        EXPECT_TRUE(buffer.empty());
    }
}

// Row after row into the same backup field, as a table copy does: each
// value arrives whole whatever the size of the one before, the source keeps
// its value and the buffer is left empty.
TEST(CopyField, ConsecutiveBlobsOfChangingSizeEachArriveWhole) {
    std::string buffer;
    TField source = Source("Bild", ftBlob);
    TField destination("Bild", ftBlob);
    // Sizes shrink and grow from row to row and include zero, so any tail left over from a larger
    // earlier row would show up in a smaller one.
    const std::size_t sizes[] = {3 * 1024 * 1024, 10, 300 * 1024, 0, 1024 * 1024 + 1, 2 * 1024 * 1024, 5};
    for (std::size_t n = 0; n < std::size(sizes); ++n) {
        std::string value(sizes[n], '\0');
        // The row number n shifts the byte pattern, so two rows of the same length still differ
        // byte for byte.
        for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>((i * 7 + n) & 0xFF);
        FieldValueAccess::Value(source).SetBytes(value);
        CopyField(source, destination, buffer);
        ASSERT_EQ(FieldValueAccess::Value(destination).kind, FieldValue::Bytes) << n;
        EXPECT_TRUE(destination.AsBytes() == value) << "row " << n << ", " << sizes[n] << " bytes";
        // Copying must neither move the value out of the source nor change it.
        EXPECT_TRUE(source.AsBytes() == value) << n;
        EXPECT_TRUE(buffer.empty()) << n;
    }
}

TEST(CopyField, KindsWithoutAConversionKeepTheValueRead) {
    std::string buffer;
    // A variant source is not converted: the Float read into it is copied as it is, and so is the
    // text of an unknown kind.
    TField source = Source("Wert", ftVariant);
    FieldValueAccess::Value(source).SetFloat(2.5);
    TField destination("Wert", ftFloat);
    CopyField(source, destination, buffer);
    EXPECT_EQ(destination.AsFloat(), 2.5);

    TField unknown = Source("Wert", ftUnknown);
    FieldValueAccess::Value(unknown).SetText("kept");
    TField unknownDestination("Wert", ftString);
    CopyField(unknown, unknownDestination, buffer);
    EXPECT_EQ(unknownDestination.AsString(), "kept");
}

}  // namespace
}  // namespace tunox
