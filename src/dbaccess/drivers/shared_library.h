#pragma once
// A client library loaded at run time. Owns the dlopen handle; the library
// stays mapped until the process ends (see the constructor). Not copyable.

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/driver_kind.h"

namespace tunox {

class SharedLibrary {
public:
    // Loads `file` exactly as given (a name without "/" is searched where
    // the dynamic loader searches). Throws EDatabaseError naming the file and
    // the loader's reason.
    explicit SharedLibrary(const std::string& file);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    const std::string& File() const { return file_; }
    // The loader's handle; the same for every load of one file.
    void* Handle() const { return handle_; }

    // The address of `symbol`; throws EDatabaseError when the library lacks it.
    void* Symbol(const char* symbol) const;

    // Fills a function pointer from the symbol of the same name.
    template <typename Function>
    void Load(Function*& function, const char* symbol) const {
        function = reinterpret_cast<Function*>(Symbol(symbol));
    }

    // As Load, but leaves the pointer null when the library lacks the symbol.
    template <typename Function>
    void LoadOptional(Function*& function, const char* symbol) const {
        function = reinterpret_cast<Function*>(OptionalSymbol(symbol));
    }

private:
    void* OptionalSymbol(const char* symbol) const;

    std::string file_;
    void* handle_ = nullptr;
};

// The library a connection uses: `location` when it is set, otherwise the
// first of the default names of the driver's database kind that loads.
std::unique_ptr<SharedLibrary> LoadClientLibrary(const std::string& location, DriverKind driver);

}  // namespace tunox
