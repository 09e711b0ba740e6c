/*
 * Replaces %NAME% and $NAME references in a path with values from an environment of NAME=VALUE
 * entries, walking the entries once. The walk stops early once no '%' or '$' is left. The process
 * environment is read only when the path holds one of these markers.
 */
#include "util/env_expansion.h"

#include <algorithm>

#include "util/text.h"

extern char** environ;

namespace tunox {

namespace {

std::vector<std::string> ProcessEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

// The walk order: with the dollar form active, the entries sorted without
// regard to case and met from the end, so that HOMEDIR comes before HOME and
// "$HOMEDIR" is not taken as "$HOME" followed by "DIR".
std::vector<std::string> WalkOrder(const std::vector<std::string>& environment, bool sorted) {
    std::vector<std::string> list;
    for (auto it = environment.rbegin(); it != environment.rend(); ++it) {
        if (it->size() < 2 || (*it)[0] == '=') continue;
        if (sorted) {
            // Walking from the end and skipping an entry that CompareText finds equal to one
            // already listed keeps the last such entry of the input.
            auto pos = std::lower_bound(list.begin(), list.end(), *it, [](const std::string& a, const std::string& b) {
                return CompareText(a, b) < 0;
            });
            if (pos != list.end() && CompareText(*pos, *it) == 0) continue;
            list.insert(pos, *it);
        } else {
            list.push_back(*it);
        }
    }
    // The list was built from the end, so reversing it restores the input order when unsorted.
    // When sorted, it yields descending order, which puts HOMEDIR ahead of HOME.
    std::reverse(list.begin(), list.end());
    return list;
}

}  // namespace

std::string ExpandEnvVars(std::string_view path, const std::vector<std::string>& environment) {
    std::string result(path);
    bool percent = result.find('%') != std::string::npos;
    bool dollar = result.find('$') != std::string::npos;
    if (!percent && !dollar) return result;

    // Each entry is applied once; a reference inside an inserted value is replaced only by entries
    // met later in the walk.
    for (const std::string& entry : WalkOrder(environment, dollar)) {
        if (!percent && !dollar) break;
        const std::size_t eq = entry.find('=');
        const std::string_view name = std::string_view(entry).substr(0, eq);
        const std::string_view value =
            eq == std::string::npos ? std::string_view() : std::string_view(entry).substr(eq + 1);
        if (percent) {
            result = ReplaceAllText(result, "%" + std::string(name) + "%", value);
            // The markers are looked for again after each replacement, so the loop ends as soon as
            // neither kind is left.
            percent = result.find('%') != std::string::npos;
        }
        if (dollar) {
            result = ReplaceAll(result, "$" + std::string(name), value);
            dollar = result.find('$') != std::string::npos;
        }
    }
    return result;
}

std::string ExpandEnvVars(std::string_view path) {
    // Without a marker, the environment is never read.
    if (path.find_first_of("%$") == std::string_view::npos) return std::string(path);
    return ExpandEnvVars(path, ProcessEnvironment());
}

}  // namespace tunox
