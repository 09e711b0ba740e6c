// The INI file as the program reads it: the encoding guess, the conversion
// to UTF-8 and the INI reader over the converted text. The file is written
// by the Tunox application, by editors on other systems and by hand, so any
// bytes may arrive.

#include <array>
#include <map>

#include "app/ini_file.h"
#include "fuzz_check.h"
#include "util/text.h"
#include "util/text_encoding.h"

using namespace tunox;

namespace {

bool HasBom(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// The 8-bit text back from its UTF-8 form, through the inverse of the
// conversion of each single byte; the round trip shows that the conversion
// goes byte by byte and loses none.
std::string EightBitFromUtf8(std::string_view text) {
    static const std::map<std::string, char> byteOf = [] {
        std::map<std::string, char> inverse;
        for (int byte = 0; byte < 256; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            inverse.emplace(ConvertEncodingToUtf8(one, EncodingCP1252), static_cast<char>(byte));
        }
        return inverse;
    }();
    TUNOX_FUZZ_CHECK(byteOf.size() == 256, "two bytes give the same character");
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        const auto found = byteOf.find(std::string(text.substr(i, length)));
        TUNOX_FUZZ_CHECK(found != byteOf.end(), "character of no 8-bit byte");
        bytes += found->second;
        i += length;
    }
    return bytes;
}

// Windows-1252 gives a C1 control character (U+0080 to U+009F) only for its
// five unassigned bytes; every other byte of 80-9F is a visible character.
bool HasOnlyUnassignedControls(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '\xC2') continue;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next <= 0x9F && next != 0x81 && next != 0x8D && next != 0x8F && next != 0x90 && next != 0x9D) return false;
    }
    return true;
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
    for (const char* key :
         {"Protocol", "HostName", "Database", "User", "Password", "PasswordC", "ConnectionString", "LibraryLocation"})
        static_cast<void>(ini.ReadString("DB", key, "default"));
    static_cast<void>(ini.ReadInteger("DB", "Port", 3306));
    static_cast<void>(ini.ReadSectionValues("DB_Properties"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    const std::string encoding = GuessEncoding(bytes);
    const std::array<std::string_view, 5> known = {EncodingUTF8, EncodingUTF8BOM, EncodingUCS2LE, EncodingUCS2BE,
                                                   EncodingCP1252};
    bool isKnown = false;
    for (const auto name : known) isKnown = isKnown || encoding == name;
    TUNOX_FUZZ_CHECK(isKnown, encoding);
    TUNOX_FUZZ_CHECK((encoding == EncodingUTF8) == (!HasBom(bytes) && IsValidUtf8(bytes)), encoding);

    const std::string text = ConvertEncodingToUtf8(bytes, encoding);
    if (encoding == EncodingUTF8) TUNOX_FUZZ_CHECK(text == bytes, "UTF-8 text changed by its conversion");
    if (encoding == EncodingUTF8BOM) TUNOX_FUZZ_CHECK(text == bytes.substr(3), "only the mark is dropped");
    if (encoding == EncodingCP1252) {
        TUNOX_FUZZ_CHECK(EightBitFromUtf8(text) == bytes, "8-bit text not kept");
        TUNOX_FUZZ_CHECK(HasOnlyUnassignedControls(text), "8-bit byte read as an invisible control character");
    }
    // Whatever a UTF-16 or 8-bit text holds, the program gets valid UTF-8.
    if (encoding != EncodingUTF8BOM) TUNOX_FUZZ_CHECK(IsValidUtf8(text), encoding);

    // Every conversion copes with bytes that do not fit its name.
    for (const auto name : known) {
        const std::string other = ConvertEncodingToUtf8(bytes, name);
        if (name == EncodingUCS2LE || name == EncodingUCS2BE || name == EncodingCP1252)
            TUNOX_FUZZ_CHECK(IsValidUtf8(other), name);
    }

    CheckReader(text);
    return 0;
}
