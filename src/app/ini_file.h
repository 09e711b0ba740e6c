#pragma once
// The reader of the INI text, the way the Tunox application reads its INI
// file: a line "[name]" opens a section; a line "key=value" gives a key of
// the current section, key and value trimmed, quotes kept in the value; a
// line whose first non-blank character is ";" is a comment ("#" is not); a
// line without "=" gives no key, and lines before the first section belong
// to none. Section and key names match without regard to letter case; when
// a name occurs twice, the first section or key of that name wins.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunox {

class IniFile {
public:
    using KeyValue = std::pair<std::string, std::string>;

    IniFile() = default;
    // Parses a UTF-8 text; lines end with LF, CR LF or CR.
    explicit IniFile(std::string_view text);

    bool SectionExists(std::string_view section) const;
    // Whether the section holds the key, with any value (empty included).
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The value of the key, possibly empty; `def` when the key or its section is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // The value read as a 32-bit integer (decimal, "$1F" or "0x1F"); `def`
    // when the key is missing or its value is empty or not such a number.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // The keys of the section with their values, in file order.
    std::vector<KeyValue> ReadSectionValues(std::string_view section) const;

private:
    struct Section {
        std::string name;
        std::vector<KeyValue> keys;
    };
    const Section* FindSection(std::string_view name) const;
    const std::string* FindValue(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_;
};

}  // namespace tunox
