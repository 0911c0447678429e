#include "foundation/Thread.h"

#include "foundation/Log.h"
#include "foundation/RunLoop.h"

#include <atomic>
#include <exception>
#include <thread>

namespace ns {
namespace {

std::atomic<int> g_running{0};

// Counts its thread as running until the thread's own objects are gone too: the run loop and the loader
// that a thread makes on first use are thread-local, made after this and so destroyed before it. Whoever
// waits for quiet then knows that no thread is still taking its things down.
struct Running
{
    Running() = default;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() { --g_running; }
};

} // namespace

void Thread::detach(std::function<void()> body)
{
    ++g_running;
    std::thread([body = std::move(body)]() mutable {
        thread_local Running running;
        try {
            body();
        } catch (const std::exception& error) {
            // An exception may not leave a thread: the process would end. Say what it was instead.
            log("*** Terminating thread after uncaught exception: %s", error.what());
        } catch (...) {
            log("*** Terminating thread after uncaught exception");
        }
        body = nullptr;
    }).detach();
}

bool Thread::isMainThread()
{
    return RunLoop::isMainThread();
}

int Thread::runningDetachedThreads()
{
    return g_running.load();
}

void performInBackground(std::function<void()> body, std::function<void()> completion)
{
    Thread::detach([body = std::move(body), completion = std::move(completion)] {
        body();
        if (completion)
            performOnMainThread(completion, false);
    });
}

} // namespace ns
