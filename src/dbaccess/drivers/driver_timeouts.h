#pragma once
// The two limits that keep a backup run from waiting for ever on a server
// that does not answer: one for opening the connection, one for the
// silence of the server while a statement runs. An unattended run that
// hangs holds its backup lock and the server's snapshot open; a run that
// fails says why and ends.
//
// Each driver reads them from the connection's `Properties` under the
// names of its client library (README, "Driver options").

#include <string>
#include <string_view>

#include "util/string_list.h"

namespace tunox {

inline constexpr int kDefaultConnectTimeoutSeconds = 30;
inline constexpr int kDefaultInactivityTimeoutSeconds = 600;

// `text` as whole seconds of a limit; `fallback` when it is not a whole
// number of at least 0 (blanks around it are ignored).
int TimeoutValue(std::string_view text, int fallback);

// The value of the last entry named `name` (letter case and surrounding
// blanks ignored) as whole seconds; `fallback` when there is none or its
// value is not a whole number of at least 0. 0 means no limit.
int TimeoutSeconds(const TStringList& properties, std::string_view name, int fallback);

// The reason given when the server has sent nothing for `seconds`; names
// the property that sets the limit.
std::string InactivityTimeoutMessage(int seconds, std::string_view propertyName);

}  // namespace tunox
