// The integration tests connect and disconnect many times in one process,
// and a driver unloads its client library with its last connection. libpq
// and the libraries it brings (OpenSSL, Kerberos) keep thread-local storage;
// once they are unloaded, LeakSanitizer's scan at exit may read their stale
// thread-local blocks and crash, depending on the memory layout. The program
// loads each library once per run, so this test process keeps libpq loaded.

#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const pinnedLibpq = dlopen("libpq.so.5", RTLD_NOW | RTLD_NODELETE);

}  // namespace
