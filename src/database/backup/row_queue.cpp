/*
 * Hands batches of rows from the reading thread to the writing thread under one mutex and one
 * condition variable, which every change of state notifies. Push waits while the caps would be
 * exceeded and Pop waits while nothing is queued and input is open; FinishInput and Abandon set
 * flags that end both waits. Spent batches come back through a separate list under the same mutex,
 * so their buffers are reused.
 */
#include "database/backup/row_queue.h"

#include <string>

namespace tunox {

namespace {
// A value buffer larger than this (a photo) is freed rather than kept for
// reuse: kept, every batch in circulation could hold one.
constexpr std::size_t kReusedValueCapacity = 64 * 1024;
}  // namespace

std::size_t CopyBatch::Bytes() const {
    // Counts reserved capacity rather than used size, because that is the memory the batch keeps.
    std::size_t bytes = sizeof(CopyBatch) + values.capacity() * sizeof(CarriedValue);
    for (const CarriedValue& carried : values) bytes += carried.value.text.capacity();
    return bytes;
}

bool RowQueue::Push(CopyBatch&& batch) {
    const std::size_t bytes = batch.Bytes();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        // An empty queue takes any batch. A batch of 5000 rows against a cap of 1000 rows
        // therefore passes on its own and does not wait forever.
        if (abandoned_ || batches_.empty()) return true;
        return rows_ + batch.rows <= limits_.rows && bytes_ + bytes <= limits_.bytes;
    });
    if (abandoned_) return false;
    rows_ += batch.rows;
    bytes_ += bytes;
    batches_.push_back({std::move(batch), bytes});
    lock.unlock();
    changed_.notify_all();
    return true;
}

std::optional<CopyBatch> RowQueue::Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || inputFinished_ || !batches_.empty(); });
    // After FinishInput the queued batches still come out; only an empty queue answers nothing.
    if (abandoned_ || batches_.empty()) return std::nullopt;
    std::optional<CopyBatch> batch(std::move(batches_.front().batch));
    rows_ -= batch->rows;
    bytes_ -= batches_.front().bytes;
    batches_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return batch;
}

void RowQueue::FinishInput() {
    {
        std::lock_guard lock(mutex_);
        inputFinished_ = true;
    }
    changed_.notify_all();
}

void RowQueue::Abandon() {
    std::deque<Queued> dropped;
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        dropped.swap(batches_);
        rows_ = 0;
        bytes_ = 0;
    }
    changed_.notify_all();
}  // the dropped rows are freed here, outside the lock

void RowQueue::GiveBack(CopyBatch&& batch) {
    for (CarriedValue& carried : batch.values)
        if (carried.value.text.capacity() > kReusedValueCapacity) {
            // Swapped out: assigning an empty string would keep the buffer.
            std::string().swap(carried.value.text);
            carried.value.SetNull();
        }
    batch.rows = 0;
    batch.endOfTable = false;
    std::lock_guard lock(mutex_);
    spent_.push_back(std::move(batch));
}

CopyBatch RowQueue::TakeSpent() {
    std::lock_guard lock(mutex_);
    if (spent_.empty()) return {};
    CopyBatch batch = std::move(spent_.back());
    spent_.pop_back();
    return batch;
}

}  // namespace tunox
