#include "util/path_resolution.h"

#include <algorithm>

#include "util/app_path.h"
#include "util/env_expansion.h"

namespace tunox {

void UnifyPathDelimiters(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

namespace {

// The text being resolved. Its first `literal` characters are the program
// directory (or a folder above it) put in front of the user's text: the name
// of a real folder, so "$", "%" or "\" in it are plain characters that no
// later step may take for a reference the user wrote.
struct ResolvingText {
    std::string text;
    std::size_t literal = 0;

    void Erase(std::size_t pos, std::size_t count = std::string::npos) {
        count = std::min(count, text.size() - pos);
        if (pos < literal) literal -= std::min(count, literal - pos);
        text.erase(pos, count);
    }
    void PutInFront(std::string base, std::string_view rest) {
        literal = base.size();
        text = std::move(base) + std::string(rest);
    }
};

// The folder above `folder`, which the system named: only "/" separates.
std::string ParentFolder(const std::string& folder) {
    const std::size_t pos = folder.rfind('/');
    return pos == std::string::npos || pos == 0 ? std::string("/") : folder.substr(0, pos);
}

// Leading "../" parts go up from the program directory; the root stays the root.
void ResolveParentPrefix(ResolvingText& resolving) {
    const std::string& text = resolving.text;
    if (!text.starts_with("../")) return;
    std::string_view rest = std::string_view(text).substr(3);
    std::string base = ParentFolder(ProgramDirectory());
    while (rest.starts_with("../")) {
        rest.remove_prefix(3);
        base = ParentFolder(base);
    }
    const std::string joined = "/" + std::string(rest);
    resolving.PutInFront(std::move(base), joined);
    ++resolving.literal;  // the separator after the folder is no part of the user's text either
    const std::size_t doubled = resolving.text.find("//");
    if (doubled != std::string::npos) resolving.Erase(doubled, 1);
}

// Folds "/x/../" pairs from the left. A text that begins with "/../" stays
// as it is; a text whose first component has no "/" before it loses each
// "/.." instead.
void FoldParentParts(ResolvingText& resolving) {
    const std::string& text = resolving.text;
    for (std::size_t pos; (pos = text.find("/../")) != std::string::npos && pos > 0;) {
        const std::size_t before = text.rfind('/', pos - 1);
        if (before != std::string::npos) {
            resolving.Erase(before, pos + 3 - before);
            continue;
        }
        resolving.Erase(pos, 3);
        while ((pos = text.find("/../")) != std::string::npos) resolving.Erase(pos, 3);
        return;
    }
}

}  // namespace

std::string ResolvePath(std::string_view path) {
    if (path.empty()) return {};
    ResolvingText resolving{std::string(path)};
    std::string& text = resolving.text;
    if (text.back() == '/') text.pop_back();
    UnifyPathDelimiters(text);

    if (text.starts_with("./") || text == ".") resolving.PutInFront(ProgramDirectory(), text.substr(1));
    for (std::size_t pos; (pos = text.find("/./")) != std::string::npos;) resolving.Erase(pos, 2);
    ResolveParentPrefix(resolving);
    FoldParentParts(resolving);
    if (text.ends_with("/.")) resolving.Erase(text.size() - 2);
    if (text.ends_with("/..") && text.size() > 3) {
        const std::size_t before = text.rfind('/', text.size() - 4);
        if (before != std::string::npos) resolving.Erase(before);
    }

    // Only what the user wrote may hold environment references.
    text = text.substr(0, resolving.literal) + ExpandEnvVars(std::string_view(text).substr(resolving.literal));
    if (text.find(":\\\\") == 1) text.erase(2, 1);
    if (!text.empty() && text.find_first_of("/\\") == std::string::npos) text = ProgramDirectoryPath() + text;
    return text;
}

}  // namespace tunox
