#pragma once
// An ordered list of texts, each with an optional integer tag: the list type
// of the module state (table catalogue, protocol lists) and of statement
// lines. Lookups by name ignore the letter case of A to Z.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tunox {

class TStringList {
public:
    struct Entry {
        std::string text;
        std::intptr_t object = 0;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    const std::string& operator[](int index) const { return entries_.at(static_cast<std::size_t>(index)).text; }
    std::intptr_t Object(int index) const { return entries_.at(static_cast<std::size_t>(index)).object; }

    void Add(std::string text) { entries_.push_back({std::move(text), 0}); }
    void AddObject(std::string text, std::intptr_t object) { entries_.push_back({std::move(text), object}); }
    void Delete(int index) { entries_.erase(entries_.begin() + index); }
    void Clear() { entries_.clear(); }
    // Index of the first entry equal to `text` ignoring case, or -1.
    int IndexOf(std::string_view text) const;

    // For "name=value" entries: the value of the first entry whose name
    // equals `name` ignoring case (empty when none), and setting it, which
    // replaces that entry or adds one at the end.
    std::string Value(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);
    std::string Name(int index) const;
    std::string ValueFromIndex(int index) const;

    // The entries joined, each followed by a line feed.
    std::string Text() const;

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace tunox
