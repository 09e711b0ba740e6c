// The INI file as the program reads it: the encoding guess, the conversion
// to UTF-8 and the INI reader over the converted text. The file is written
// by the Tunox application, by editors on other systems and by hand, so any
// bytes may arrive.

#include <array>

#include "app/ini_file.h"
#include "fuzz_check.h"
#include "util/text.h"
#include "util/text_encoding.h"

using namespace tunox;

namespace {

bool HasBom(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// ISO-8859-1 back from UTF-8, for the round trip of the 8-bit conversion.
std::string Latin1FromUtf8(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else {
            TUNOX_FUZZ_CHECK(i + 1 < text.size(), "cut-off two-byte sequence");
            bytes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        }
    }
    return bytes;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A key or value as the reader gives it: trimmed, on one line.
void CheckOneLineTrimmed(const std::string& text) {
    TUNOX_FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos, text);
    TUNOX_FUZZ_CHECK(text.empty() || (!IsBlankOrControl(text.front()) && !IsBlankOrControl(text.back())), text);
}

void CheckReader(const std::string& text) {
    const IniFile ini(text);
    // Every "[name]" line opens a section that can be found by its name, in
    // any letter case; its keys can be read back.
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
        const std::string name = line.substr(1, line.size() - 2);
        TUNOX_FUZZ_CHECK(ini.SectionExists(name), name);
        TUNOX_FUZZ_CHECK(ini.SectionExists(UpperCaseAscii(name)), name);
        for (const auto& [key, value] : ini.ReadSectionValues(name)) {
            TUNOX_FUZZ_CHECK(!key.empty(), name);
            CheckOneLineTrimmed(key);
            CheckOneLineTrimmed(value);
            TUNOX_FUZZ_CHECK(key.find('=') == std::string::npos, key);
            // The first key of a name wins, so the value read may differ
            // from this one, but the key is always found.
            TUNOX_FUZZ_CHECK(ini.ReadString(name, LowerCaseAscii(key), "\x01missing") != "\x01missing", key);
            static_cast<void>(ini.ReadInteger(name, key, -7));
        }
    }
    // The keys that the program reads never fail, whatever the text.
    for (const char* key : {"IniLocation", "IniLocationOnly"}) static_cast<void>(ini.ReadString("Programm", key, ""));
    static_cast<void>(ini.ReadInteger("Programm", "IniLocationOnly", 0));
    for (const char* key : {"Protocol", "HostName", "Database", "User", "Password", "PasswordC", "ConnectionString",
                            "LibraryLocation"})
        static_cast<void>(ini.ReadString("DB", key, "default"));
    static_cast<void>(ini.ReadInteger("DB", "Port", 3306));
    static_cast<void>(ini.ReadSectionValues("DB_Properties"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    const std::string encoding = GuessEncoding(bytes);
    const std::array<std::string_view, 5> known = {EncodingUTF8, EncodingUTF8BOM, EncodingUCS2LE, EncodingUCS2BE,
                                                   EncodingLatin1};
    bool isKnown = false;
    for (const auto name : known) isKnown = isKnown || encoding == name;
    TUNOX_FUZZ_CHECK(isKnown, encoding);
    TUNOX_FUZZ_CHECK((encoding == EncodingUTF8) == (!HasBom(bytes) && IsValidUtf8(bytes)), encoding);

    const std::string text = ConvertEncodingToUtf8(bytes, encoding);
    if (encoding == EncodingUTF8) TUNOX_FUZZ_CHECK(text == bytes, "UTF-8 text changed by its conversion");
    if (encoding == EncodingUTF8BOM) TUNOX_FUZZ_CHECK(text == bytes.substr(3), "only the mark is dropped");
    if (encoding == EncodingLatin1) TUNOX_FUZZ_CHECK(Latin1FromUtf8(text) == bytes, "8-bit text not kept");
    // Whatever a UTF-16 or 8-bit text holds, the program gets valid UTF-8.
    if (encoding != EncodingUTF8BOM) TUNOX_FUZZ_CHECK(IsValidUtf8(text), encoding);

    // Every conversion copes with bytes that do not fit its name.
    for (const auto name : known) {
        const std::string other = ConvertEncodingToUtf8(bytes, name);
        if (name == EncodingUCS2LE || name == EncodingUCS2BE || name == EncodingLatin1)
            TUNOX_FUZZ_CHECK(IsValidUtf8(other), name);
    }

    CheckReader(text);
    return 0;
}
