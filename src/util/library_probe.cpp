/*
 * Probes a shared library by loading it locally with lazy binding, then unloading it at once.
 */
#include "util/library_probe.h"

#include <dlfcn.h>

namespace tunox {

bool CanLoadLibrary(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

}  // namespace tunox
