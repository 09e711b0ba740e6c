/*
 * Reads the connect and inactivity limits from a connection's properties, and words the reason
 * given when the server stays silent too long.
 */
#include "dbaccess/drivers/driver_timeouts.h"

#include <charconv>

#include "util/text.h"

namespace tunox {

int TimeoutValue(std::string_view text, int fallback) {
    const std::string value = Trim(text);
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The whole trimmed text must parse: "12abc" leaves letters behind, "-5" is below 0, and a
    // number too large for int sets an error; each gives the fallback.
    return !value.empty() && error == std::errc() && end == value.data() + value.size() && seconds >= 0 ? seconds
                                                                                                        : fallback;
}

int TimeoutSeconds(const TStringList& properties, std::string_view name, int fallback) {
    int seconds = fallback;
    const std::string wanted = LowerCaseAscii(name);
    // No break: a later entry with the same name overrides an earlier one, and one with an invalid
    // value resets the limit to the fallback.
    for (int i = 0; i < properties.Count(); ++i) {
        if (LowerCaseAscii(Trim(properties.Name(i))) != wanted) continue;
        seconds = TimeoutValue(properties.ValueFromIndex(i), fallback);
    }
    return seconds;
}

std::string InactivityTimeoutMessage(int seconds, std::string_view propertyName) {
    return "Timeout: the server sent nothing for " + std::to_string(seconds) + " seconds (" +
           std::string(propertyName) + ")";
}

}  // namespace tunox
