#pragma once
#include <string>
#include <utility>

#include "util/exception.h"

namespace tunox {

// A failure reported by the database layer or a client library; the message
// carries the client library's or server's own text, and the error's code
// where the driver gives one:
//   SQLite      ErrorCode(): the extended result code (SQLITE_CONSTRAINT_UNIQUE, ...)
//   MariaDB     ErrorCode(): the error number (mysql_errno / mysql_stmt_errno)
//   PostgreSQL  SqlState(): the five-character SQLSTATE ("42P01"); its
//               characters are letters and digits, so it stays text
//   FreeTDS     ErrorCode(): the number of the first message that the
//               failure noted (the server's msgno, or DB-Library's dberr)
// A failure of the layer itself (a conversion, a missing field) has none:
// ErrorCode() 0 and SqlState() empty.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const std::string& message) : Exception(message) {}
    EDatabaseError(const std::string& message, int errorCode) : Exception(message), errorCode_(errorCode) {}
    EDatabaseError(const std::string& message, std::string sqlState)
        : Exception(message), sqlState_(std::move(sqlState)) {}

    const char* ClassName() const override { return "EDatabaseError"; }
    [[nodiscard]] int ErrorCode() const noexcept { return errorCode_; }
    [[nodiscard]] const std::string& SqlState() const noexcept { return sqlState_; }

private:
    int errorCode_ = 0;
    std::string sqlState_;
};

}  // namespace tunox
