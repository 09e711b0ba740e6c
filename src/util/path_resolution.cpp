#include "util/path_resolution.h"

#include <algorithm>

#include "util/app_path.h"
#include "util/env_expansion.h"

namespace tunox {

void UnifyPathDelimiters(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

namespace {

// Leading "../" parts go up from the program directory; the root stays the root.
void ResolveParentPrefix(std::string& text) {
    if (!text.starts_with("../")) return;
    std::string rest = text.substr(3);
    std::string base = DirectoryOf(ProgramDirectory());
    while (rest.starts_with("../")) {
        rest.erase(0, 3);
        base = DirectoryOf(base);
        if (base.empty()) base = "/";
    }
    text = base + "/" + rest;
    const std::size_t doubled = text.find("//");
    if (doubled != std::string::npos) text.erase(doubled, 1);
}

// Folds "/x/../" pairs from the left. A text that begins with "/../" stays
// as it is; a text whose first component has no "/" before it loses each
// "/.." instead.
void FoldParentParts(std::string& text) {
    for (std::size_t pos; (pos = text.find("/../")) != std::string::npos && pos > 0;) {
        const std::size_t before = text.rfind('/', pos - 1);
        if (before != std::string::npos) {
            text.erase(before, pos + 3 - before);
            continue;
        }
        text.erase(pos, 3);
        while ((pos = text.find("/../")) != std::string::npos) text.erase(pos, 3);
        return;
    }
}

}  // namespace

std::string ResolvePath(std::string_view path) {
    if (path.empty()) return {};
    std::string text(path);
    if (text.back() == '/') text.pop_back();
    UnifyPathDelimiters(text);

    if (text.starts_with("./") || text == ".") text = ProgramDirectory() + text.substr(1);
    for (std::size_t pos; (pos = text.find("/./")) != std::string::npos;) text.erase(pos, 2);
    ResolveParentPrefix(text);
    FoldParentParts(text);
    if (text.ends_with("/.")) text.erase(text.size() - 2);
    if (text.ends_with("/..") && text.size() > 3) {
        const std::size_t before = text.rfind('/', text.size() - 4);
        if (before != std::string::npos) text.erase(before);
    }

    text = ExpandEnvVars(text);
    if (text.find(":\\\\") == 1) text.erase(2, 1);
    if (!text.empty() && text.find_first_of("/\\") == std::string::npos) text = ProgramDirectoryPath() + text;
    return text;
}

}  // namespace tunox
