#include "support/server_use.h"

#include <iostream>
#include <mutex>

namespace tunox::test {

void NoteServerUse() {
    static std::once_flag noted;
    std::call_once(noted, [] { std::cout << kServerUseMark << std::endl; });
}

}  // namespace tunox::test
