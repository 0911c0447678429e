#include "testing/BoundedChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

// A library's helper thread holds a lock the work needs when the test forks: the child would wait for ever
// on it, as it once did on a font sort still under way, unless the fork waits until the helper has ended.
// A thread of the program's own, idle, does not hold the fork up.
TEST(BoundedChild, ForksOnlyOnceNoLibrarysHelperThreadRuns)
{
    std::mutex idle;
    std::unique_lock parked(idle);
    std::thread own([&] { std::lock_guard guard(idle); });

    std::mutex lock;
    std::atomic<bool> held{false};
    std::thread helper([&] {
        ::pthread_setname_np(::pthread_self(), "[lib] helper");
        std::lock_guard guard(lock);
        held = true;
        volatile unsigned long sum = 0;
        for (unsigned long i = 0; i < 200'000'000ul; ++i)
            sum = sum + i;
    });
    while (!held)
        std::this_thread::yield();
    auto outcome = testkit::BoundedChild::run(
        [&] {
            std::lock_guard guard(lock);
            return true;
        },
        {.cpuSeconds = 10, .addressSpaceBytes = std::size_t(1) << 30, .wallSeconds = 20});
    helper.join();
    parked.unlock();
    own.join();
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
}
