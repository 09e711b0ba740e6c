#pragma once
// Converting one column value of a source row into a field of the backup
// column's kind, by the kind of the source field. The table copy's reading
// thread converts each value into a scratch field of its own and hands the
// result to the writing thread.

#include <string>

#include "dbaccess/field.h"

namespace tunox {

// Writes the value of `source` into `destination`. A NULL stays an explicit
// NULL, except in IDGUID, which gets a fresh GUID text; AendDatum always
// travels as a date-time number. A date that the calendar cannot hold
// arrives as the server's text and stays that text, AendDatum included. A
// text, byte or blob value of the kind the destination takes is not
// copied: `destination` shows the source's value (see
// TField::ShowValueOf), and `source` must keep it until the caller has
// taken it. `blobBuffer` carries other blob and memo content and is left
// empty, keeping its capacity for the next value unless that is large.
void CopyField(const TField& source, TField& destination, std::string& blobBuffer);

}  // namespace tunox
