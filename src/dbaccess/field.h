#pragma once
// One column of a query's current row: its name, its kind and its value.
// A field of a row being appended or edited also knows whether it was
// assigned (a value or an explicit NULL): an unassigned column is left out
// of the INSERT, so that the database supplies its default.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "dbaccess/field_type.h"

namespace tunox {

// The value held by a field. Drivers fill it; the text buffer keeps its
// capacity from row to row, so streaming a table allocates little.
struct FieldValue {
    enum Kind { Null, Integer, Float, Text, Bytes };
    Kind kind = Null;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;  // Text: UTF-8; Bytes: raw bytes

    void SetNull() { kind = Null; }
    void SetInteger(std::int64_t v) {
        kind = Integer;
        integer = v;
    }
    void SetFloat(double v) {
        kind = Float;
        number = v;
    }
    void SetText(std::string_view v) {
        kind = Text;
        text.assign(v.data(), v.size());
    }
    void SetBytes(std::string_view v) {
        kind = Bytes;
        text.assign(v.data(), v.size());
    }
    // Member by member: the text buffers change hands, nothing is copied.
    void Swap(FieldValue& other) noexcept {
        std::swap(kind, other.kind);
        std::swap(integer, other.integer);
        std::swap(number, other.number);
        text.swap(other.text);
    }
};

class TField {
public:
    TField(std::string name, TFieldType type) : name_(std::move(name)), type_(type) {}

    [[nodiscard]] const std::string& FieldName() const noexcept { return name_; }
    [[nodiscard]] TFieldType DataType() const noexcept { return type_; }
    [[nodiscard]] bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }

    [[nodiscard]] bool IsNull() const noexcept { return Value().kind == FieldValue::Null; }

    // Reading converts between kinds where that makes sense: a number as
    // text, a date text as a date-time number, and so on. Reading a NULL
    // gives an empty text, 0 or an empty byte string.
    std::string AsString() const;
    std::int32_t AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsDateTime() const;  // the date-time number
    std::string AsBytes() const;

    // Writing assigns the field in the row being appended or edited.
    void SetAsString(std::string_view value);
    void SetAsInteger(std::int32_t value);
    void SetAsLargeInt(std::int64_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(double value);
    void SetAsBytes(std::string_view value);
    void Clear();  // an explicit NULL
    // Assigns `value` whole by exchanging it with the field's value: the
    // field takes over its buffer instead of copying it, and `value` is left
    // holding the field's former value (whose buffer can serve again).
    void ExchangeValue(FieldValue& value);

    // Blob content as a whole, through a reusable byte buffer.
    void SaveToStream(std::string& stream) const;
    void LoadFromStream(const std::string& stream);
    // The same, taking over the stream's buffer instead of copying it: the
    // stream is left empty (holding what was the field's old buffer).
    void TakeFromStream(std::string& stream);

    // Assigns the value of `other` without copying it: the field shows
    // that value until it is assigned again or its assignment ends (the
    // row's Post, Append, Edit or Cancel). `other` must keep its value
    // until then. A table copy carries large texts and blobs so.
    void ShowValueOf(const TField& other);
    // Whether the field shows `value`, another field's (see ShowValueOf).
    [[nodiscard]] bool Shows(const FieldValue& value) const noexcept { return shown_ == &value; }

private:
    // Driver side, reached through FieldValueAccess only. The non-const
    // form is the field's own value, for writing: a value shown from
    // another field is copied in first.
    friend class FieldValueAccess;
    FieldValue& Value();
    const FieldValue& Value() const noexcept { return shown_ != nullptr ? *shown_ : value_; }
    bool Assigned() const noexcept { return assigned_; }
    void SetAssigned(bool assigned) noexcept {
        assigned_ = assigned;
        if (!assigned) shown_ = nullptr;
    }
    bool Modified() const noexcept { return modified_; }
    void SetModified(bool modified) noexcept { modified_ = modified; }

    void Assign();

    std::string name_;
    TFieldType type_;
    bool readOnly_ = false;
    bool assigned_ = false;
    bool modified_ = false;
    FieldValue value_;
    const FieldValue* shown_ = nullptr;  // another field's value, see ShowValueOf
};

}  // namespace tunox
