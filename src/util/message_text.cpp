#include "util/message_text.h"

#include "util/text.h"

namespace tunox {

namespace {

// The code point of the UTF-8 character that starts at `at`, or of the
// lone byte there when it starts none.
char32_t CodePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || at + length > text.size()) return lead;
    char32_t code = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return lead;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    return code;
}

// The start of the character that ends just before `end`.
std::size_t CharacterStartBefore(std::string_view text, std::size_t end) {
    std::size_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

// Letters and digits of any script; punctuation, symbols and blanks are
// not. Outside ASCII the common ranges of punctuation and symbols (the
// quotes „“«», dashes, arithmetic signs) count as boundaries, the rest as
// letters: a password is hidden only where it is a word of its own.
bool IsWordCharacter(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c <= 0xBF || c == 0xD7 || c == 0xF7) return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF01 && c <= 0xFF0F))
        return false;
    return true;
}

}  // namespace

std::string RedactSecret(std::string_view text, std::string_view secret) {
    if (secret.empty()) return std::string(text);
    std::string result;
    std::size_t copied = 0;  // text before this is in `result`
    for (std::size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
        if (at < copied) continue;  // overlaps a replaced occurrence
        const std::size_t end = at + secret.size();
        const bool wordStart = at == 0 || !IsWordCharacter(CodePointAt(text, CharacterStartBefore(text, at)));
        const bool wordEnd = end == text.size() || !IsWordCharacter(CodePointAt(text, end));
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
            while (i + 1 < text.size() &&
                   (text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\n' || text[i + 1] == '\r'))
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
