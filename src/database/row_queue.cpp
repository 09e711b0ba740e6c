/*
 * Implements the bounded queue with one mutex and one condition variable. Every change to the
 * items or the flags wakes all waiters, so the producer and the consumer each recheck their own
 * condition.
 */
#include "database/row_queue.h"

namespace tunox {

std::size_t CopyItem::Bytes() const {
    // This is an estimate, not an exact count: the item itself, its value slots, and the text
    // buffers of its values.
    std::size_t bytes = sizeof(CopyItem) + values.capacity() * sizeof(CarriedValue);
    for (const CarriedValue& carried : values) bytes += carried.value.text.capacity();
    return bytes;
}

bool RowQueue::Push(CopyItem&& item) {
    const std::size_t bytes = item.Bytes();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        // With limits of 100 rows and 1000 bytes, a 1500-byte item waits until the queue has
        // drained empty and then enters alone.
        if (abandoned_ || items_.empty()) return true;
        return items_.size() < limits_.rows && bytes_ + bytes <= limits_.bytes;
    });
    if (abandoned_) return false;
    items_.emplace_back(std::move(item), bytes);
    bytes_ += bytes;
    lock.unlock();
    changed_.notify_all();
    return true;
}

std::optional<CopyItem> RowQueue::Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || inputFinished_ || !items_.empty(); });
    if (abandoned_ || items_.empty()) return std::nullopt;
    std::optional<CopyItem> item(std::move(items_.front().first));
    bytes_ -= items_.front().second;
    items_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return item;
}

void RowQueue::FinishInput() {
    {
        std::lock_guard lock(mutex_);
        inputFinished_ = true;
    }
    changed_.notify_all();
}

void RowQueue::Abandon() {
    std::deque<std::pair<CopyItem, std::size_t>> dropped;
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        dropped.swap(items_);
        bytes_ = 0;
    }
    changed_.notify_all();
}  // the dropped rows are freed here, outside the lock

}  // namespace tunox
