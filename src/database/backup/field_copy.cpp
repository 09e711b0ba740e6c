#include "database/backup/field_copy.h"

#include "dbaccess/field_value_access.h"
#include "util/guid.h"
#include "util/text.h"

namespace tunox {

namespace {

// A text value is shown from the source, without a copy (the table copy
// then moves it out of the source row before the source moves on); other
// kinds convert as the field reads them.
void CopyText(const TField& source, TField& destination) {
    if (FieldValueAccess::Value(source).kind == FieldValue::Text)
        destination.ShowValueOf(source);
    else
        destination.SetAsString(source.AsString());
}

bool HoldsBytes(TFieldType type) {
    return type == ftBlob || type == ftGraphic || type == ftBytes || type == ftVarBytes;
}

// A date or time that the calendar cannot hold (PostgreSQL's infinity, a
// BC date, a MariaDB date with a zero month or day) reaches a date field as
// the server's own text: no date-time number stands for it.
bool HoldsDateText(const TField& field) {
    return IsDateTimeKind(field.DataType()) && FieldValueAccess::Value(field).kind == FieldValue::Text;
}

// Above this size the blob buffer gives its memory back after each value:
// kept, it would hold one more copy of a large blob (a photo of megabytes)
// beside the source's and the backup's own copies of the value.
constexpr std::size_t kKeptBlobCapacity = 256 * 1024;

// Copies the value as the source holds it, keeping its own kind.
void CopyValueAsHeld(const TField& source, TField& destination) {
    const FieldValue& value = FieldValueAccess::Value(source);
    switch (value.kind) {
        case FieldValue::Null:
            destination.Clear();
            break;
        case FieldValue::Integer:
            destination.SetAsLargeInt(value.integer);
            break;
        case FieldValue::Float:
            destination.SetAsFloat(value.number);
            break;
        case FieldValue::Text:
            destination.SetAsString(value.text);
            break;
        case FieldValue::Bytes:
            destination.SetAsBytes(value.text);
            break;
    }
}

}  // namespace

void CopyField(const TField& source, TField& destination, std::string& blobBuffer) {
    destination.SetReadOnly(false);
    if (source.IsNull()) {
        if (SameText(source.FieldName(), "IDGUID"))
            destination.SetAsString(NewGuidString());
        else
            destination.Clear();  // explicit, so that no column default replaces it
        return;
    }
    if (HoldsDateText(source)) {
        // Kept as the server wrote it: turned into a number it would name
        // another day, or stop the backup.
        destination.SetAsString(FieldValueAccess::Value(source).text);
        return;
    }
    if (SameText(source.FieldName(), "AendDatum")) {
        destination.SetAsFloat(source.AsFloat());
        return;
    }
    switch (source.DataType()) {
        case ftString:
        case ftFixedWideChar:
        case ftWideString:
        case ftFixedChar:
        case ftGuid:
            CopyText(source, destination);
            break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
        case ftAutoInc:
            destination.SetAsInteger(source.AsInteger());
            break;
        case ftLargeint:
            // 64 bits all the way, so that no value is cut.
            destination.SetAsLargeInt(source.AsLargeInt());
            break;
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            destination.SetAsFloat(source.AsFloat());
            break;
        case ftBCD:
        case ftFMTBcd:
            // The decimal text, exact to its last digit.
            CopyText(source, destination);
            break;
        case ftBytes:
        case ftVarBytes:
            if (FieldValueAccess::Value(source).kind == FieldValue::Bytes)
                destination.ShowValueOf(source);
            else
                destination.SetAsBytes(source.AsBytes());
            break;
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftWideMemo:
        case ftOraBlob:
        case ftOraClob:
        case ftTypedBinary:
            // A large value is not copied: the destination shows the
            // source's value when that is already of the kind the backup
            // column takes (bytes for a blob column, text otherwise), and
            // the table copy then moves it out of the source row.
            if (const FieldValue::Kind kind = FieldValueAccess::Value(source).kind;
                (kind == FieldValue::Bytes || kind == FieldValue::Text) &&
                (kind == FieldValue::Bytes) == HoldsBytes(destination.DataType())) {
                destination.ShowValueOf(source);
                break;
            }
            // Otherwise the buffer's content moves into the destination; the
            // buffer gets the destination's former one back.
            source.SaveToStream(blobBuffer);
            destination.TakeFromStream(blobBuffer);
            if (blobBuffer.capacity() > kKeptBlobCapacity) blobBuffer.shrink_to_fit();
            break;
        default:
            // Variants and any kind without a conversion of its own keep
            // the value the driver read, so that nothing is dropped.
            CopyValueAsHeld(source, destination);
            break;
    }
}

}  // namespace tunox
