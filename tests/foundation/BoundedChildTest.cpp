#include "testing/BoundedChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

// A thread at work holds a lock the work needs when the test forks: the child would wait for ever on it, as
// it once did on a font sort still under way, unless the fork waits until that thread has ended. It may be
// a library's helper, named, or one not yet named, which carries the program's name. A thread of the
// program's own, idle, does not hold the fork up.
TEST(BoundedChild, ForksOnlyOnceNoOtherThreadIsAtWork)
{
    struct Row
    {
        const char* name;
        const char* threadName; // none: the program's own
    } rows[] = {
        {"a library's named helper", "[lib] helper"},
        {"a thread not yet named", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::mutex idle;
        std::unique_lock parked(idle);
        std::thread own([&] { std::lock_guard guard(idle); });

        std::mutex lock;
        std::atomic<bool> held{false};
        std::thread helper([&] {
            if (row.threadName)
                ::pthread_setname_np(::pthread_self(), row.threadName);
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
}
