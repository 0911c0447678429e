/*
 * Tests for the operation queue: many operations run on worker threads under a concurrency limit,
 * a cancelled operation skips its work yet still finishes, the main queue runs its work on the
 * main thread, and a process-wide count tracks operations in background. CountingOperation is the
 * shared probe; each run bumps a counter the test owns and checks that it is off the main thread.
 * The last test uses one worker, a blocking first block and a condition variable to pin down when
 * each of two operations stops counting.
 */
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Holds a reference to a counter owned by the test, so that counter must outlive every queued
// operation; each test waits for the queue to finish before the counter goes out of scope.
class CountingOperation : public ns::Operation
{
public:
    explicit CountingOperation(std::atomic<int>& count) : m_count(count) {}
    void main() override
    {
        // Runs on whichever thread executes main, so it fails if the queue ever runs an operation
        // on the calling main thread.
        EXPECT_FALSE(ns::RunLoop::isMainThread());
        ++m_count;
    }

private:
    std::atomic<int>& m_count;
};

TEST(OperationQueue, RunsEveryOperationOffTheMainThread)
{
    std::atomic<int> count{0};
    ns::OperationQueue queue;
    // Three workers for twenty operations forces a backlog, so a final count of 20 shows that no
    // waiting operation was lost.
    queue.setMaxConcurrentOperationCount(3);
    for (int i = 0; i < 20; ++i)
        queue.addOperation(ns::make<CountingOperation>(count));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(count, 20);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, ACancelledOperationSkipsItsMainButFinishes)
{
    std::atomic<int> count{0};
    auto operation = ns::make<CountingOperation>(count);
    bool completed = false;
    operation->setCompletionBlock([&] { completed = true; });
    // Cancelled before start, so start sees the flag: count stays 0, yet the operation is still
    // finished and its completion block still runs.
    operation->cancel();
    operation->start();
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(completed);
}

TEST(OperationQueue, TheMainQueueRunsOnTheMainRunLoop)
{
    bool ran = false;
    ns::OperationQueue::mainQueue().addOperationWithBlock([&] { ran = ns::RunLoop::isMainThread(); });
    // Adding only queues the block; it has not run yet. Waiting is what lets it run, and the block
    // records whether that happened on the main thread.
    EXPECT_FALSE(ran);
    ns::OperationQueue::mainQueue().waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ran);
}

// An operation counts from its queueing until it has run, or until its queue goes and drops it.
TEST(OperationQueue, OperationsInBackgroundCountUntilTheyEndOrAreDropped)
{
    std::size_t before = ns::OperationQueue::operationsInBackground();
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false;
    auto queue = std::make_unique<ns::OperationQueue>();
    // With one worker the second block stays queued behind the blocking first one, so it is still
    // waiting when the queue is destroyed.
    queue->setMaxConcurrentOperationCount(1);
    queue->addOperationWithBlock([&] {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    queue->addOperationWithBlock([] {});
    // Both operations count from the moment they are queued, including the one that has not
    // started.
    EXPECT_EQ(ns::OperationQueue::operationsInBackground(), before + 2);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }

    // The queue goes while the first runs: the second is dropped, the first counts until it ends.
    std::thread closing([&] { queue.reset(); });
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Dropping the queued block happens on another thread, so this polls until only the running
    // block counts (before + 1). The ten-second limit ends the wait instead of hanging if the
    // count never gets there.
    while (ns::OperationQueue::operationsInBackground() != before + 1 &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_EQ(ns::OperationQueue::operationsInBackground(), before + 1);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    closing.join();
    EXPECT_EQ(ns::OperationQueue::operationsInBackground(), before);
}

} // namespace
