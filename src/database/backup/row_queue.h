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

// What passes through the queue: a batch of rows of one table, all with the
// same columns, their values one row after the other; the last batch of a
// table says so. Rows travel in batches so that the two threads meet (and
// wake each other) once per batch rather than once per row.
struct CopyBatch {
    std::vector<CarriedValue> values;
    std::size_t rows = 0;
    bool endOfTable = false;

    // The memory the batch holds, as the queue counts it against its cap.
    std::size_t Bytes() const;
};

struct QueueLimits {
    std::size_t rows;   // rows queued at most
    std::size_t bytes;  // bytes queued at most
};

// A first-in first-out queue of batches with a cap in rows and in bytes; a
// producer waits while it is full, a consumer while it is empty. A batch
// beyond the caps passes when the queue is empty, so every row gets
// through. Either side can close it, and no one is left waiting:
//   FinishInput  the producer has no more batches (or failed): the consumer
//                takes what is queued, then Pop answers nothing;
//   Abandon      the consumer gives up: queued batches are dropped and every
//                Push, waiting or later, answers false.
class RowQueue {
public:
    explicit RowQueue(QueueLimits limits) : limits_(limits) {}

    // Waits for room; false when the queue has been abandoned.
    bool Push(CopyBatch&& batch);
    // Waits for a batch; nothing when the input is finished and all taken,
    // or when the queue has been abandoned.
    std::optional<CopyBatch> Pop();
    void FinishInput();
    void Abandon();

    // Spent batches go back to the producer, so that their buffers (and
    // their values' buffers) serve again instead of being freed on one
    // thread and allocated anew on the other.
    void GiveBack(CopyBatch&& batch);
    // A spent batch, or a new one when none is back yet.
    CopyBatch TakeSpent();

private:
    struct Queued {
        CopyBatch batch;
        std::size_t bytes;
    };
    const QueueLimits limits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> batches_;
    std::size_t rows_ = 0;
    std::size_t bytes_ = 0;
    bool inputFinished_ = false;
    bool abandoned_ = false;
    std::vector<CopyBatch> spent_;
};

}  // namespace tunox
