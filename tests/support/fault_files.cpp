/*
 * Makes a folder unwritable for the program under test and undoes it on destruction. As root it
 * first tries the immutable flag; otherwise it sets mode 0555, and a root caller also has the
 * program run as nobody, because root ignores mode bits.
 */
#include "support/fault_files.h"

#include <unistd.h>

namespace tunox::fault_test {

UnwritableFolder::UnwritableFolder(const std::string& folder) : folder_(folder) {
    if (geteuid() == 0 && test::SetImmutableFlag(folder_, true)) {
        immutable_ = true;
        how_ = "immutable attribute (chattr +i), program run as root";
        return;
    }
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    how_ = "folder mode 0555";
    if (geteuid() == 0) {
        options_.asNobody = true;
        how_ += ", program run as user nobody";
    }
}

UnwritableFolder::~UnwritableFolder() {
    if (immutable_) test::SetImmutableFlag(folder_, false);
    std::error_code ignored;
    // The error_code overload reports failure into ignored instead of throwing from the
    // destructor.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
}

}  // namespace tunox::fault_test
