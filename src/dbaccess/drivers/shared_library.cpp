#include "dbaccess/drivers/shared_library.h"

#include <dlfcn.h>

#include "dbaccess/database_error.h"
#include "dbaccess/database_kinds.h"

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
    // RTLD_NODELETE: a client library, once loaded, stays for the process,
    // and so do the libraries it brings in (TLS, Kerberos): their
    // once-per-process state stays valid and reachable instead of being
    // unmapped under it when the last connection goes.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr) throw EDatabaseError("Cannot load the client library \"" + file + "\": " + LoaderError());
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* symbol) const {
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (address == nullptr)
        throw EDatabaseError("The client library \"" + file_ + "\" has no function " + symbol + ": " + LoaderError());
    return address;
}

void* SharedLibrary::OptionalSymbol(const char* symbol) const { return dlsym(handle_, symbol); }

std::unique_ptr<SharedLibrary> LoadClientLibrary(const std::string& location, DriverKind driver) {
    if (!location.empty()) return std::make_unique<SharedLibrary>(location);
    std::string reasons;
    for (const std::string_view name : DatabaseKindOfDriver(driver).defaultLibraries) {
        try {
            return std::make_unique<SharedLibrary>(std::string(name));
        } catch (const EDatabaseError& error) {
            if (!reasons.empty()) reasons += "; ";
            reasons += error.Message();
        }
    }
    throw EDatabaseError(reasons);
}

}  // namespace tunox
