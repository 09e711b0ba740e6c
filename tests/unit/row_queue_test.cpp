// The row queue between the reading and the writing thread: its cap, and
// that either side can close it without leaving the other waiting.

#include "database/backup/row_queue.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace tunox {
namespace {

using namespace std::chrono_literals;

CopyBatch Rows(std::size_t rows, std::size_t textBytes = 0) {
    CopyBatch batch;
    batch.rows = rows;
    batch.values.resize(1);
    batch.values[0].value.SetText(std::string(textBytes, 'x'));
    return batch;
}

// True once the thread `tid` of this process sleeps (a waiting Push or
// Pop), or when it has ended. The kernel's view of the thread, so that the
// test checks the queue only when the thread is really waiting in it.
bool SleepsOrEnded(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t end = text.rfind(')');  // the name may hold blanks
    return end == std::string::npos || end + 2 >= text.size() || text[end + 2] == 'S';
}

// A thread that makes one call on the queue, which the test can wait to see
// blocked in that call.
class QueueCall {
public:
    explicit QueueCall(std::function<void()> call)
        : thread_([this, call = std::move(call)] {
              tid_ = static_cast<pid_t>(syscall(SYS_gettid));
              call();
              returned_ = true;
          }) {}
    ~QueueCall() { Join(); }
    QueueCall(const QueueCall&) = delete;
    QueueCall& operator=(const QueueCall&) = delete;

    // Waits until the thread sleeps or its call has returned; true when it
    // is still waiting inside the call.
    bool Blocked() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((tid_ == 0 || !SleepsOrEnded(tid_)) && !returned_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return !returned_ && std::chrono::steady_clock::now() < deadline;
    }
    bool Returned() const { return returned_; }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> returned_{false};
    std::thread thread_;  // last: it uses the members above
};

TEST(RowQueue, FullQueueHoldsTheProducerUntilTheConsumerTakesABatch) {
    RowQueue queue({2, 1 << 20});
    ASSERT_TRUE(queue.Push(Rows(1)));
    ASSERT_TRUE(queue.Push(Rows(1)));
    QueueCall producer([&] { EXPECT_TRUE(queue.Push(Rows(1))); });
    EXPECT_TRUE(producer.Blocked()) << "a third row passed a cap of two";
    ASSERT_TRUE(queue.Pop().has_value());
    producer.Join();
    EXPECT_TRUE(producer.Returned());
}

TEST(RowQueue, BatchBeyondTheByteCapPassesAloneIntoAnEmptyQueue) {
    RowQueue queue({100, 1024});
    ASSERT_TRUE(queue.Push(Rows(1, 4096)));  // would wait for ever if it had to fit
    std::optional<CopyBatch> batch = queue.Pop();
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->values[0].value.text.size(), 4096u);
}

TEST(RowQueue, FinishedInputIsTakenToTheEndThenNothing) {
    RowQueue queue({10, 1 << 20});
    ASSERT_TRUE(queue.Push(Rows(1)));
    ASSERT_TRUE(queue.Push(Rows(2)));
    queue.FinishInput();
    ASSERT_TRUE(queue.Pop().has_value());
    std::optional<CopyBatch> second = queue.Pop();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->rows, 2u);
    EXPECT_FALSE(queue.Pop().has_value());
}

TEST(RowQueue, FinishingTheInputReleasesAWaitingConsumer) {
    RowQueue queue({10, 1 << 20});
    QueueCall consumer([&] { EXPECT_FALSE(queue.Pop().has_value()); });
    EXPECT_TRUE(consumer.Blocked()) << "an empty queue let the consumer go on";
    queue.FinishInput();
    consumer.Join();
    EXPECT_TRUE(consumer.Returned());
}

TEST(RowQueue, AbandoningReleasesAWaitingProducerAndRefusesLaterBatches) {
    RowQueue queue({1, 1 << 20});
    ASSERT_TRUE(queue.Push(Rows(1)));
    QueueCall producer([&] { EXPECT_FALSE(queue.Push(Rows(1))); });
    EXPECT_TRUE(producer.Blocked()) << "a second row passed a cap of one";
    queue.Abandon();
    producer.Join();
    EXPECT_TRUE(producer.Returned());
    EXPECT_FALSE(queue.Push(Rows(1)));
    EXPECT_FALSE(queue.Pop().has_value()) << "queued rows are dropped";
}

TEST(RowQueue, SpentBatchesComeBackWithoutLargeBuffers) {
    RowQueue queue({10, 1 << 20});
    CopyBatch spent = Rows(3, 100);
    spent.values.resize(2);
    spent.values[1].value.SetBytes(std::string(1 << 20, 'p'));  // a photo
    spent.endOfTable = true;
    queue.GiveBack(std::move(spent));
    CopyBatch again = queue.TakeSpent();
    EXPECT_EQ(again.rows, 0u);
    EXPECT_FALSE(again.endOfTable);
    ASSERT_EQ(again.values.size(), 2u);
    EXPECT_GE(again.values[0].value.text.capacity(), 100u) << "small buffers serve again";
    EXPECT_LT(again.values[1].value.text.capacity(), 1u << 20) << "a photo's buffer is not kept";
    EXPECT_TRUE(queue.TakeSpent().values.empty()) << "none left: a new batch";
}

}  // namespace
}  // namespace tunox
