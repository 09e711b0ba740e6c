#pragma once
// Rows of a streaming result read ahead into memory. A server connection
// carries one statement at a time: when another statement must run while a
// result is still streaming (Edit + Post on the row being read), the rest
// of that result is read here first, so both can go on.

#include <deque>
#include <span>
#include <vector>

#include "dbaccess/field.h"

namespace tunox {

class BufferedRows {
public:
    bool Empty() const { return rows_.empty(); }
    // Reads one row into fresh slots and keeps it.
    template <typename ReadRow>
    bool ReadAhead(std::size_t columns, ReadRow readRow) {
        std::vector<FieldValue> row(columns);
        std::vector<FieldValue*> slots;
        for (FieldValue& value : row) slots.push_back(&value);
        if (!readRow(std::span<FieldValue* const>(slots))) return false;
        rows_.push_back(std::move(row));
        return true;
    }
    // Hands out the oldest kept row; false when none is left.
    bool Pop(std::span<FieldValue* const> row) {
        if (rows_.empty()) return false;
        for (std::size_t i = 0; i < row.size(); ++i) *row[i] = std::move(rows_.front()[i]);
        rows_.pop_front();
        return true;
    }

private:
    std::deque<std::vector<FieldValue>> rows_;
};

}  // namespace tunox
