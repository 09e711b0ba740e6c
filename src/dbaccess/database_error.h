#pragma once
#include "util/exception.h"

namespace tunox {

// A failure reported by the database layer or a client library; the message
// carries the client library's or server's own text.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EDatabaseError"; }
};

}  // namespace tunox
