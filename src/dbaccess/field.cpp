/*
 * Implements a field's reads and writes. Reads go through the const Value(), which gives another
 * field's value while one is shown, and convert from whatever kind is held; NULL reads as empty or
 * zero. Text that does not parse whole throws EDatabaseError. Every write first calls Assign,
 * which refuses read-only fields, marks the field assigned and modified and drops any shown value,
 * and then stores into the field's own value.
 */
#include "dbaccess/field.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "dbaccess/database_error.h"
#include "dbaccess/drivers/value_text.h"
#include "util/date_time_number.h"

namespace tunox {

namespace {

EDatabaseError ConversionError(const std::string& field, const std::string& text, const char* kind) {
    return EDatabaseError("\"" + text + "\" is not a valid " + kind + " value for field \"" + field + "\"");
}

}  // namespace

void TField::Assign() {
    if (readOnly_) throw EDatabaseError("Field '" + name_ + "' cannot be modified");
    assigned_ = true;
    modified_ = true;
    // Dropping the shown pointer makes the field's own value the one read afterwards; ShowValueOf
    // sets it again after this call.
    shown_ = nullptr;
}

void TField::ShowValueOf(const TField& other) {
    Assign();
    // Only the address is kept; the non-const Value() copies it in on the first write access.
    shown_ = &other.Value();
}

FieldValue& TField::Value() {
    if (shown_ != nullptr) {
        // A driver or caller writing through this reference changes this field's copy, never the
        // other field's value.
        value_ = *shown_;
        shown_ = nullptr;
    }
    return value_;
}

std::string TField::AsString() const {
    const FieldValue& held = Value();
    switch (held.kind) {
        case FieldValue::Null:
            return {};
        case FieldValue::Integer:
            return std::to_string(held.integer);
        case FieldValue::Float:
            // A date column prints only the date, other date-time kinds print date and time, and
            // any other float prints its exact shortest text.
            if (type_ == ftDate) return FormatDateText(held.number);
            if (IsDateTimeKind(type_)) return FormatDateTimeText(held.number);
            return ExactFloatText(held.number);
        case FieldValue::Text:
        case FieldValue::Bytes:
            return held.text;
    }
    return {};
}

std::int64_t TField::AsLargeInt() const {
    const FieldValue& held = Value();
    switch (held.kind) {
        case FieldValue::Null:
            return 0;
        case FieldValue::Integer:
            return held.integer;
        case FieldValue::Float:
            // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
            return static_cast<std::int64_t>(std::llround(held.number));
        case FieldValue::Text:
        case FieldValue::Bytes: {
            std::int64_t result = 0;
            const char* begin = held.text.data();
            const char* end = begin + held.text.size();
            const auto parsed = std::from_chars(begin, end, result);
            // The whole text must be a number: "12" gives 12, while " 12", "12 ", "+12" or a value
            // beyond 64 bits throws.
            if (parsed.ec != std::errc() || parsed.ptr != end) throw ConversionError(name_, held.text, "integer");
            return result;
        }
    }
    return 0;
}

std::int32_t TField::AsInteger() const {
    const std::int64_t value = AsLargeInt();
    // The range is checked after reading 64 bits, so 3000000000 throws rather than wrapping.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw EDatabaseError("Value " + std::to_string(value) + " of field \"" + name_ +
                             "\" is out of the 32-bit range");
    return static_cast<std::int32_t>(value);
}

double TField::AsFloat() const {
    const FieldValue& held = Value();
    switch (held.kind) {
        case FieldValue::Null:
            return 0;
        case FieldValue::Integer:
            return static_cast<double>(held.integer);
        case FieldValue::Float:
            return held.number;
        case FieldValue::Text:
        case FieldValue::Bytes: {
            double result = 0;
            // A date text is tried first, so "2024-01-01"-style text reads as its date-time number
            // instead of failing the numeric parse.
            if (ParseDateTimeText(held.text, result)) return result;
            const char* begin = held.text.data();
            const char* end = begin + held.text.size();
            const auto parsed = std::from_chars(begin, end, result);
            if (parsed.ec != std::errc() || parsed.ptr != end) throw ConversionError(name_, held.text, "float");
            return result;
        }
    }
    return 0;
}

double TField::AsDateTime() const { return AsFloat(); }

// Text and bytes come back unchanged through AsString; numbers come back as their text.
std::string TField::AsBytes() const { return Value().kind == FieldValue::Null ? std::string() : AsString(); }

void TField::SetAsString(std::string_view value) {
    Assign();
    value_.SetText(value);
}

void TField::SetAsInteger(std::int32_t value) {
    Assign();
    value_.SetInteger(value);
}

void TField::SetAsLargeInt(std::int64_t value) {
    Assign();
    value_.SetInteger(value);
}

void TField::SetAsFloat(double value) {
    Assign();
    value_.SetFloat(value);
}

void TField::SetAsDateTime(double value) { SetAsFloat(value); }

void TField::SetAsBytes(std::string_view value) {
    Assign();
    value_.SetBytes(value);
}

void TField::Clear() {
    Assign();
    value_.SetNull();
}

void TField::ExchangeValue(FieldValue& value) {
    Assign();
    value_.Swap(value);
}

void TField::SaveToStream(std::string& stream) const {
    const FieldValue& held = Value();
    // assign copies into the caller's buffer and keeps its capacity; other kinds are converted by
    // AsString.
    if (held.kind == FieldValue::Text || held.kind == FieldValue::Bytes)
        stream.assign(held.text);
    else
        stream = AsString();
}

namespace {
bool HoldsBytes(TFieldType type) {
    return type == ftBlob || type == ftGraphic || type == ftBytes || type == ftVarBytes;
}
}  // namespace

void TField::LoadFromStream(const std::string& stream) {
    Assign();
    // The field's type, not the content, decides whether the stream is stored as bytes or as text.
    if (HoldsBytes(type_))
        value_.SetBytes(stream);
    else
        value_.SetText(stream);
}

void TField::TakeFromStream(std::string& stream) {
    Assign();
    // The kind is set directly because SetBytes or SetText would copy; the swap hands over the
    // buffer instead.
    value_.kind = HoldsBytes(type_) ? FieldValue::Bytes : FieldValue::Text;
    value_.text.swap(stream);
    // clear() keeps the old buffer's capacity in the stream for the next call.
    stream.clear();
}

}  // namespace tunox
