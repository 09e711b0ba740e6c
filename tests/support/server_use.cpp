#include "support/server_use.h"

#include <iostream>
#include <mutex>

namespace tunox::test {

// On standard error: some tests read their own child's standard output.
void NoteServerUse() {
    static std::once_flag noted;
    std::call_once(noted, [] { std::cerr << kServerUseMark << std::endl; });
}

}  // namespace tunox::test
