#pragma once
// The narrow way to a field's driver side: its value as the driver holds
// it, and the marks that decide the INSERT and UPDATE of a row. Only the
// query code, the drivers and code that carries values between fields
// without converting them (the backup's field and table copy) come through
// here; everyone else reads and writes fields through TField's As... and
// SetAs... members.

#include "dbaccess/field.h"

namespace tunox {

class FieldValueAccess {
public:
    // The non-const form is the field's own value, for writing: a value
    // shown from another field is copied in first.
    [[nodiscard]] static FieldValue& Value(TField& field) { return field.Value(); }
    [[nodiscard]] static const FieldValue& Value(const TField& field) noexcept { return field.Value(); }
    [[nodiscard]] static bool Assigned(const TField& field) noexcept { return field.Assigned(); }
    static void SetAssigned(TField& field, bool assigned) noexcept { field.SetAssigned(assigned); }
    [[nodiscard]] static bool Modified(const TField& field) noexcept { return field.Modified(); }
    static void SetModified(TField& field, bool modified) noexcept { field.SetModified(modified); }
};

}  // namespace tunox
