#include "dbaccess/drivers/shared_library.h"

#include <dlfcn.h>

#include "dbaccess/database_error.h"

namespace tunox {

namespace {
std::string LoaderError() {
    const char* error = dlerror();
    return error != nullptr ? error : "unknown reason";
}
}  // namespace

SharedLibrary::SharedLibrary(const std::string& file) : file_(file) {
    // RTLD_LOCAL: two client libraries that export the same names (MySQL's
    // and MariaDB's) must not resolve into each other.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw EDatabaseError("Cannot load the client library \"" + file + "\": " + LoaderError());
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* symbol) const {
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (address == nullptr)
        throw EDatabaseError("The client library \"" + file_ + "\" has no function " + symbol + ": " +
                             LoaderError());
    return address;
}

void* SharedLibrary::OptionalSymbol(const char* symbol) const { return dlsym(handle_, symbol); }

std::unique_ptr<SharedLibrary> LoadClientLibrary(const std::string& location,
                                                 const std::vector<std::string>& defaultNames) {
    if (!location.empty()) return std::make_unique<SharedLibrary>(location);
    std::string reasons;
    for (const std::string& name : defaultNames) {
        try {
            return std::make_unique<SharedLibrary>(name);
        } catch (const EDatabaseError& error) {
            if (!reasons.empty()) reasons += "; ";
            reasons += error.Message();
        }
    }
    throw EDatabaseError(reasons);
}

}  // namespace tunox
