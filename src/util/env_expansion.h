#pragma once
// Replacement of environment references in path texts: "%NAME%" (letter
// case ignored) and "$NAME" (case-sensitive, no end marker). One pass over
// the environment; a reference to an unknown name stays in the text.

#include <string>
#include <string_view>
#include <vector>

namespace tunox {

std::string ExpandEnvVars(std::string_view path);
// The same over an explicit environment of "NAME=VALUE" entries, in the
// order in which the process environment would list them.
std::string ExpandEnvVars(std::string_view path, const std::vector<std::string>& environment);

}  // namespace tunox
