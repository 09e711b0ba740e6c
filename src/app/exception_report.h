#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tunox {

// "Exception at <16 hex digits>: <class>" and, for an exception of the
// program's own kind, ":", a line feed and the message; a final "." is
// added when missing, and the text is cut at 255 characters.
std::string ExceptionReportText(std::uintptr_t address, std::string_view className, const std::string* message);

}  // namespace tunox
