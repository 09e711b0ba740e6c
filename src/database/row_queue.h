#pragma once
// The bounded hand-over of rows from the thread that reads the source to the
// thread that writes the backup file.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "dbaccess/field.h"

namespace tunox {

// One column value of a row on its way to the backup: the value as the
// backup column is to receive it and the column's position in the backup
// query. An unassigned value leaves the column to its default.
struct CarriedValue {
    int destination = 0;
    bool assigned = false;
    FieldValue value;
};

// What passes through the queue: one row, or the end of a table's rows.
struct CopyItem {
    bool endOfTable = false;
    std::vector<CarriedValue> values;

    // The memory the item holds, as the queue counts it against its cap.
    std::size_t Bytes() const;
};

struct QueueLimits {
    std::size_t rows;
    std::size_t bytes;
};

// A first-in first-out queue with a cap in items and in bytes; a producer
// waits while it is full, a consumer while it is empty. An item larger
// than the byte cap passes when the queue is empty, so every row gets
// through. Either side can close it, and no one is left waiting:
//   FinishInput  the producer has no more items (or failed): the consumer
//                takes what is queued, then Pop answers nothing;
//   Abandon      the consumer gives up: queued items are dropped and every
//                Push, waiting or later, answers false.
class RowQueue {
public:
    explicit RowQueue(QueueLimits limits) : limits_(limits) {}

    // Waits for room; false when the queue has been abandoned.
    bool Push(CopyItem&& item);
    // Waits for an item; nothing when the input is finished and all taken,
    // or when the queue has been abandoned.
    std::optional<CopyItem> Pop();
    void FinishInput();
    void Abandon();

private:
    const QueueLimits limits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<CopyItem, std::size_t>> items_;  // with their byte counts
    std::size_t bytes_ = 0;
    bool inputFinished_ = false;
    bool abandoned_ = false;
};

}  // namespace tunox
