/*
 * Builds a printable report of an exception from its address, class name and an optional message,
 * kept within a fixed length.
 */
#include "app/exception_report.h"

#include <cstdio>

namespace tunox {

std::string ExceptionReportText(std::uintptr_t address, std::string_view className, const std::string* message) {
    char hex[17];
    // Zero-padded upper-case hex, so address 0x401A2C prints as 0000000000401A2C; 17 bytes leave
    // room for the terminating NUL.
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(address));
    std::string text = "Exception at " + std::string(hex) + ": " + std::string(className);
    if (message != nullptr) text += ":\n" + *message;
    if (!text.ends_with('.')) text += '.';
    // The cut comes after the dot is added, so a text longer than 255 characters ends without it.
    if (text.size() > 255) text.resize(255);
    return text;
}

}  // namespace tunox
