/*
 * Parses INI text once into a list of sections, each holding its key/value pairs in file order.
 * The constructor does all of the parsing through ForEachLine. FindSection and FindValue then scan
 * that list in a straight line with case-insensitive comparison, and the public readers fall back
 * to defaults on them.
 */
#include "app/ini_file.h"

#include "util/text.h"

namespace tunox {

namespace {

// Calls `onLine` for each line of `text`; LF, CR LF and a lone CR end a line.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine onLine) {
    // Example: "a\r\nb\rc\n" yields "a", "b" and "c"; the empty text left after the last line
    // ending adds no empty line.
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            onLine(text);
            return;
        }
        onLine(text.substr(0, end));
        // CR followed by LF is one line ending; a CR that is the last character counts as a lone
        // one.
        const std::size_t next =
            (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
}

}  // namespace

IniFile::IniFile(std::string_view text) {
    // Stays false until the first header, so key lines before any section are dropped.
    bool inSection = false;
    ForEachLine(text, [&](std::string_view rawLine) {
        const std::string line = Trim(rawLine);
        if (line.empty() || line.front() == ';') return;
        // The line is non-empty here, so front and back are valid; "[]" opens a section with an
        // empty name. A repeated name adds a second section that FindSection never reaches.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            sections_.push_back({line.substr(1, line.size() - 2), {}});
            inSection = true;
            return;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) return;
        std::string key = Trim(std::string_view(line).substr(0, eq));
        if (key.empty()) return;  // "=value" names nothing
        // Keys go to the latest section; a repeated key is stored too, but FindValue returns the
        // first one.
        sections_.back().keys.emplace_back(std::move(key), Trim(std::string_view(line).substr(eq + 1)));
    });
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    for (const Section& section : sections_)
        if (SameText(section.name, name)) return &section;
    return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
    if (const Section* found = FindSection(section)) {
        for (const auto& [name, value] : found->keys)
            if (SameText(name, key)) return &value;
    }
    return nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* value = FindValue(section, key);
    return value != nullptr ? *value : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    // A missing key reaches StrToIntDef as "" and so gives `def`, like an empty value.
    return StrToIntDef(ReadString(section, key, ""), def);
}

std::vector<IniFile::KeyValue> IniFile::ReadSectionValues(std::string_view section) const {
    const Section* found = FindSection(section);
    // Returns a copy of the section's pairs, or an empty list for an unknown section.
    return found != nullptr ? found->keys : std::vector<KeyValue>{};
}

}  // namespace tunox
