#pragma once
// Values written as text for a server or a column: the shortest exact text
// of a double, and a date-time number in the form its column expects.

#include <string>

#include "dbaccess/field_type.h"

namespace tunox {

// The shortest decimal text that reads back as exactly `value` ("-0" for -0.0).
std::string ExactFloatText(double value);

// A date-time number as "YYYY-MM-DD" (ftDate), "HH:NN:SS.ZZZ" (ftTime) or
// "YYYY-MM-DD HH:NN:SS.ZZZ" (the other date kinds).
std::string DateTimeTextFor(double value, TFieldType column);

}  // namespace tunox
