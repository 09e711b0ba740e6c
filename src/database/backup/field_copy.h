#pragma once
// Carrying one column value of a source row into the row being appended to
// the backup, by the kind of the source field.

#include <string>

#include "dbaccess/field.h"

namespace tunox {

// Writes the value of `source` into `destination`. A NULL stays an explicit
// NULL, except in IDGUID, which gets a fresh GUID text; AendDatum always
// travels as a date-time number. A date that the calendar cannot hold
// arrives as the server's text and stays that text, AendDatum included. `blobBuffer` carries blob and memo content
// and is left empty, keeping its capacity for the next value unless that
// is large.
void CopyField(const TField& source, TField& destination, std::string& blobBuffer);

}  // namespace tunox
