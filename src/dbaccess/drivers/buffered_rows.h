#pragma once
// Rows of a streaming result read ahead into memory. A server connection
// carries one statement at a time: when another statement must run while a
// result is still streaming (Edit + Post on the row being read), the rest
// of that result is read here first, so both can go on.
//
// A failure while reading ahead belongs to the result being read, not to
// the statement that asked for the connection: it is kept here and raised
// to the result's own reader after the rows that came before it. Reading
// ahead therefore never throws a database error, and can run where nothing
// may be thrown (a destructor that frees the connection).

#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "dbaccess/database_error.h"
#include "dbaccess/field.h"

namespace tunox {

class BufferedRows {
public:
    // True when neither a row nor a kept failure waits to be handed out.
    bool Empty() const { return rows_.empty() && !failure_; }

    // Reads rows into fresh slots with `readRow` (false at the end) until
    // the end or a failure, which is kept.
    template <typename ReadRow>
    void ReadAll(std::size_t columns, ReadRow readRow) {
        try {
            for (;;) {
                std::vector<FieldValue> row(columns);
                std::vector<FieldValue*> slots;
                for (FieldValue& value : row) slots.push_back(&value);
                if (!readRow(std::span<FieldValue* const>(slots))) return;
                rows_.push_back(std::move(row));
            }
        } catch (const EDatabaseError& e) {
            failure_ = e;
        }
    }

    // Hands out the oldest kept row; false when none is left. Once the rows
    // are used up, a kept failure is raised (once).
    bool Pop(std::span<FieldValue* const> row) {
        if (rows_.empty()) {
            if (!failure_) return false;
            const EDatabaseError failure = std::move(*failure_);
            failure_.reset();
            throw failure;
        }
        for (std::size_t i = 0; i < row.size(); ++i) *row[i] = std::move(rows_.front()[i]);
        rows_.pop_front();
        return true;
    }

private:
    std::deque<std::vector<FieldValue>> rows_;
    std::optional<EDatabaseError> failure_;  // what ended the rows read ahead, with its code
};

}  // namespace tunox
