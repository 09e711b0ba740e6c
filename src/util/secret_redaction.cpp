/*
 * Prepares server and client-library messages for output: each occurrence of a secret becomes
 * "***" through ReplaceAll, and line breaks fold into single blanks.
 */
#include "util/secret_redaction.h"

#include "util/text.h"

namespace tunox {

std::string RedactSecret(std::string_view text, std::string_view secret) {
    // An empty secret returns early, before ReplaceAll is asked to search for it.
    if (secret.empty()) return std::string(text);
    return ReplaceAll(text, secret, "***");
}

std::string SingleLine(std::string_view text) {
    std::string result;
    bool pendingBlank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) result.pop_back();
            while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\n' ||
                                           text[i + 1] == '\r'))
                ++i;
            // For example "a \n\t b" becomes "a b"; a break with no text before it owes no blank.
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) {
            result += ' ';
            pendingBlank = false;
        }
        result += c;
    }
    return Trim(result);
}

}  // namespace tunox
