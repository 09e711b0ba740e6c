#include "util/message_text.h"

#include "util/text.h"

namespace tunox {

namespace {
bool IsWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
}
}  // namespace

std::string RedactSecret(std::string_view text, std::string_view secret) {
    if (secret.empty()) return std::string(text);
    std::string result;
    std::size_t copied = 0;  // text before this is in `result`
    for (std::size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
        if (at < copied) continue;  // overlaps a replaced occurrence
        const std::size_t end = at + secret.size();
        const bool wordStart = at == 0 || !IsWordByte(text[at - 1]);
        const bool wordEnd = end == text.size() || !IsWordByte(text[end]);
        if (!wordStart || !wordEnd) continue;
        result.append(text.substr(copied, at - copied));
        result += "***";
        copied = end;
    }
    result.append(text.substr(copied));
    return result;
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
