#pragma once
#include <string>

namespace tunox {

// True when the shared library `name` can be loaded; it is unloaded again at
// once. A name without "/" is searched where the dynamic loader searches.
bool CanLoadLibrary(const std::string& name);

}  // namespace tunox
