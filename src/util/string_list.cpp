/*
 * Implements TStringList's lookups and its "name=value" handling: an entry's name is its text
 * before the first "=", its value all after it, and names compare through SameText.
 */
#include "util/string_list.h"

#include "util/text.h"

namespace tunox {

int TStringList::IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (SameText(entries_[i].text, text)) return static_cast<int>(i);
    return -1;
}

namespace {
// An entry without "=" is a name alone, so "host" has the name "host".
std::string_view NamePart(std::string_view entry) { return entry.substr(0, entry.find('=')); }
}  // namespace

std::string TStringList::Name(int index) const { return std::string(NamePart((*this)[index])); }

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& entry = (*this)[index];
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

std::string TStringList::Value(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(NamePart((*this)[i]), name) && (*this)[i].find('=') != std::string::npos) return ValueFromIndex(i);
    return {};
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    std::string entry = std::string(name) + "=" + std::string(value);
    for (auto& existing : entries_) {
        // A bare "host" entry matches too and becomes "host=value"; only the first match is
        // replaced.
        if (SameText(NamePart(existing.text), name)) {
            existing.text = std::move(entry);
            return;
        }
    }
    Add(std::move(entry));
}

std::string TStringList::Text() const {
    std::string result;
    for (const auto& entry : entries_) {
        result += entry.text;
        result += '\n';
    }
    return result;
}

}  // namespace tunox
