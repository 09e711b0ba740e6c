#pragma once
// The files that belong to a backup while it is written lie hidden beside
// it and are named after it: its lock ".<stem>.lock" and its temporary file
// ".<stem>.<pid>.tmp" (with SQLite's "-journal" beside that). The stem is
// the backup's own file name, unless that name is too long to carry these
// additions within the file system's limit of a name (NAME_MAX): then it is
// shortened, so that every name the file system accepts can be backed up.

#include <string>
#include <string_view>

namespace tunox {

// The longest stem: room for ".", ".<pid>.tmp" and "-journal" within NAME_MAX.
inline constexpr std::size_t kMaxCompanionStem = 231;

// The stem for the backup file name `fileName` (without its folder). A name
// of up to kMaxCompanionStem bytes is its own stem. A longer one (up to
// NAME_MAX) becomes its beginning (cut at a character boundary), "~", 16 hex
// digits of a hash of the whole name and its last 4 bytes, its ".sq3"
// extension: different names keep different stems, and the rotation and
// the clean-up still see whose files these are. A name beyond NAME_MAX
// cannot be a file at all and stays as it is, so that the run fails at once.
std::string CompanionStem(std::string_view fileName);

}  // namespace tunox
