#pragma once
// The error type that every failure of the program raises. The run sequence
// reports an escaped exception as "Exception at <address>: <class>:\n<message>."
// so each kind of failure names its own class.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tunox {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    // The class name shown in the exception report.
    virtual const char* ClassName() const { return "Exception"; }
    const std::string& Message() const { return message_; }
    // A code address near the place where the exception was made.
    std::uintptr_t Address() const { return address_; }

private:
    std::string message_;
    std::uintptr_t address_;
};

// A file could not be opened, created, read or written.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EFOpenError"; }
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EFCreateError"; }
};

}  // namespace tunox
