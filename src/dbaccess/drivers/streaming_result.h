#pragma once
// A result read row by row from a server connection that carries one
// command at a time (MySQL, PostgreSQL, DB-Library), and the connection's
// side of it.
//
// The connection (StreamingSession) knows the one result still arriving.
// Before it sends another command it calls MakeReady, which reads the rest
// of that result into memory (BufferedRows): a failure while reading ahead
// belongs to that result and is kept for its own reader, never thrown at
// the statement that asked for the connection. A result registers itself
// when its rows start to arrive and leaves when they end or when it goes;
// no destructor here throws.
//
// Not thread-safe: a session and its results are used by one thread.

#include <memory>
#include <span>
#include <vector>

#include "dbaccess/driver.h"
#include "dbaccess/drivers/buffered_rows.h"

namespace tunox {

class StreamingResult;

class StreamingSession {
public:
    // Frees the connection for the next command: the result still
    // streaming, if any, is read ahead. Throws no database error (only an
    // allocation failure can leave it).
    void MakeReady();

private:
    friend class StreamingResult;
    StreamingResult* streaming_ = nullptr;
};

class StreamingResult : public DriverResult {
public:
    ~StreamingResult() override { End(); }
    StreamingResult(const StreamingResult&) = delete;
    StreamingResult& operator=(const StreamingResult&) = delete;

    const std::vector<ColumnInfo>& Columns() const final { return columns_; }

    // Rows read ahead come first, then the kept failure, then the server's rows.
    bool Fetch(std::span<FieldValue* const> row) final {
        if (!buffer_.Empty()) return buffer_.Pop(row);
        if (ended_) return false;
        return ReadFromServer(row);
    }

    // Reads the rest of the rows into memory and frees the connection; a
    // failure is kept for this result's reader.
    void ReadAhead() {
        buffer_.ReadAll(columns_.size(), [this](auto row) { return !ended_ && ReadFromServer(row); });
    }

protected:
    // `session` is kept alive by this result, so it can leave it at the end.
    explicit StreamingResult(std::shared_ptr<StreamingSession> session) : session_(std::move(session)) {}

    // The next row from the server into `row`; false at the end, after
    // calling End(). Throws EDatabaseError on a failure.
    virtual bool ReadFromServer(std::span<FieldValue* const> row) = 0;

    // The rows start to arrive: the session must read them ahead before
    // another command.
    void StartStreaming() noexcept { session_->streaming_ = this; }
    // No more rows come from the server; the connection is free.
    void End() noexcept {
        ended_ = true;
        if (session_->streaming_ == this) session_->streaming_ = nullptr;
    }
    bool Ended() const noexcept { return ended_; }

    // Runs clean-up work in a destructor, where nothing may be thrown: a
    // failure there is the connection's, and its next command reports it.
    template <typename Work>
    static void WithoutThrowing(Work work) noexcept {
        try {
            work();
        } catch (...) {
        }
    }

    std::vector<ColumnInfo> columns_;

private:
    std::shared_ptr<StreamingSession> session_;
    bool ended_ = false;
    BufferedRows buffer_;
};

inline void StreamingSession::MakeReady() {
    if (streaming_ != nullptr) streaming_->ReadAhead();
}

}  // namespace tunox
