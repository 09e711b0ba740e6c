/*
 * Keeps the message and the constructor's return address, where the exception was made.
 */
#include "util/exception.h"

namespace tunox {

Exception::Exception(const std::string& message)
    : std::runtime_error(message),
      message_(message),
      address_(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))) {}

}  // namespace tunox
