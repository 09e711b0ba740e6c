#include "util/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace tunox {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One conversion descriptor of the C library, closed with its owner.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// The length of the well-formed UTF-8 sequence at `pos`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    if (at(pos + 1) < low || at(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((at(pos + i) & 0xC0) != 0x80) return 0;
    return length;
}

// The characters of the bytes 80 to 9F in Windows-1252; from A0 on the
// code page agrees with Unicode. An unassigned byte keeps its own number.
constexpr char16_t kCp1252HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t Cp1252Character(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252HighControls[byte - 0x80];
    return byte;
}

// A character of the Basic Multilingual Plane in UTF-8.
void AppendUtf8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) AppendUtf8(result, Cp1252Character(static_cast<unsigned char>(c)));
    return result;
}

// UTF-16 without its byte-order mark to UTF-8. An odd last byte is dropped;
// a unit that does not form a character gives U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, const char* encoding) {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) bytes.remove_suffix(1);
    const IconvHandle converter("UTF-8", encoding);
    if (!converter.valid()) return {};

    std::string result;
    result.resize(bytes.size() * 3 / 2 + 16);  // a UTF-16 unit gives at most 3 bytes
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* out = result.data() + used;
        std::size_t outLeft = result.size() - used;
        const std::size_t done = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        used = result.size() - outLeft;
        if (done != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            result.resize(result.size() * 2);
            continue;
        }
        // EILSEQ (an unpaired surrogate) or EINVAL (a pair cut off at the end).
        if (result.size() - used < kReplacementCharacter.size()) result.resize(result.size() * 2);
        result.replace(used, kReplacementCharacter.size(), kReplacementCharacter);
        used += kReplacementCharacter.size();
        const std::size_t skip = inLeft < 2 ? inLeft : 2;
        in += skip;
        inLeft -= skip;
    }
    result.resize(used);
    return result;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, pos);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++pos;
        } else {
            text.append(bytes, pos, length);
            pos += length;
        }
    }
    return text;
}

std::string GuessEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) return std::string(EncodingUTF8BOM);
    if (bytes.starts_with("\xFF\xFE")) return std::string(EncodingUCS2LE);
    if (bytes.starts_with("\xFE\xFF")) return std::string(EncodingUCS2BE);
    if (IsValidUtf8(bytes)) return std::string(EncodingUTF8);
    return std::string(EncodingCP1252);
}

std::string ConvertEncodingToUtf8(std::string_view bytes, std::string_view encoding) {
    if (encoding == EncodingUTF8) return std::string(bytes);
    if (encoding == EncodingUTF8BOM) {
        if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
        return std::string(bytes);
    }
    if (encoding == EncodingUCS2LE && bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes, "UTF-16LE");
    if (encoding == EncodingUCS2BE && bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes, "UTF-16BE");
    return Cp1252ToUtf8(bytes);
}

}  // namespace tunox
