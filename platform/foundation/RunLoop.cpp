/*
 * Gives each thread a loop that runs posted tasks, timers, delayed performs and file-descriptor
 * sources, and wakes a blocked wait through an eventfd. post() and wakeUp() may come from any
 * thread. They push under m_mutex and write to the eventfd, so the loop's poll() returns. Each
 * turn of runOnce() does the same three steps in order: it fires the due timers, then runs the
 * posted tasks, then polls the sources. Timers live in a multimap ordered by fire date, and
 * delayed performs are such timers, kept in m_performs so they can be cancelled by target and
 * selector. A Handle shares a mutex-guarded back pointer with its loop, which the destructor
 * clears.
 */
#include "foundation/RunLoop.h"

#include "foundation/Clock.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ns {
namespace {

// Static initialisation runs on the process's first thread: that thread is the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();

// The main thread's loop, made on the first call and never destroyed.
RunLoop& mainLoop()
{
    static RunLoop* loop = new RunLoop(); // lives for the whole process, used by threads until exit
    return *loop;
}

// The loop of each thread other than the main one. It is destroyed when its thread exits, and that
// clears the loop pointer in its handle state.
thread_local std::unique_ptr<RunLoop> t_loop;

TimeInterval now()
{
    return Clock::current().now();
}

} // namespace

// MARK: RunLoop

RunLoop::RunLoop() : m_thread(std::this_thread::get_id()), m_handleState(std::make_shared<Handle::State>())
{
    // An eventfd holds a counter that wakeUp() adds to and pollSources() reads back to zero. It is
    // non-blocking, so neither side can stall. If it could not be made, the value stays negative
    // and every use checks for that.
    m_wakeFd[0] = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_handleState->loop = this;
}

RunLoop::~RunLoop()
{
    {
        // Waits for a post through a handle that is under way; later ones find no loop.
        std::lock_guard lock(m_handleState->mutex);
        // After this, Handle::post and isAlive report false, because a handle's shared state
        // outlives the loop.
        m_handleState->loop = nullptr;
    }
    if (m_wakeFd[0] >= 0)
        close(m_wakeFd[0]);
}

RunLoop& RunLoop::current()
{
    // The main thread always gets mainLoop(), never a thread-local loop, so main() and current()
    // agree there.
    if (std::this_thread::get_id() == g_mainThread)
        return mainLoop();
    if (!t_loop)
        t_loop = std::make_unique<RunLoop>();
    return *t_loop;
}

RunLoop& RunLoop::main()
{
    RunLoop& loop = mainLoop();
    return loop;
}

bool RunLoop::isMainThread()
{
    return std::this_thread::get_id() == g_mainThread;
}

void RunLoop::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(task));
    }
    // The wake-up comes after the lock is released, so a poll() blocked in runOnce() returns and
    // runs the task on this turn.
    wakeUp();
}

bool RunLoop::Handle::post(std::function<void()> task) const
{
    if (!m_state)
        return false;
    // The lock is held through the post, so the destructor, which takes the same mutex, cannot
    // free the loop in between.
    std::lock_guard lock(m_state->mutex);
    if (!m_state->loop)
        return false;
    m_state->loop->post(std::move(task));
    return true;
}

bool RunLoop::Handle::isAlive() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->loop != nullptr;
}

void RunLoop::wakeUp()
{
    uint64_t one = 1;
    if (m_wakeFd[0] >= 0) {
        // A failed write is ignored: with a non-blocking eventfd it only happens when the counter
        // is already near its maximum, and the loop is then woken anyway.
        ssize_t written = write(m_wakeFd[0], &one, sizeof one);
        (void)written;
    }
}

void RunLoop::schedule(const Ref<Timer>& timer)
{
    std::lock_guard lock(m_mutex);
    // The sequence breaks ties in the key. Two timers both due at 5.0, with sequences 3 and 4,
    // fire in the order they were scheduled.
    timer->m_sequence = m_nextSequence++;
    m_timers.emplace(std::make_pair(timer->m_fireDate, timer->m_sequence), timer);
}

void RunLoop::unschedule(Timer* timer)
{
    std::lock_guard lock(m_mutex);
    auto found = m_timers.find(std::make_pair(timer->m_fireDate, timer->m_sequence));
    // The key alone is not trusted: only the entry holding this very timer is erased.
    if (found != m_timers.end() && found->second.get() == timer)
        m_timers.erase(found);
}

void RunLoop::performAfterDelay(const void* target, std::string selector, TimeInterval delay,
                                std::function<void()> action)
{
    // A negative delay is clamped to zero, so the perform fires on the next turn instead of in the
    // past.
    auto timer = Timer::make(this, std::max(delay, 0.0), false, nullptr);
    Timer* raw = timer.get();
    timer->m_action = [this, raw, action = std::move(action)] {
        {
            std::lock_guard lock(m_mutex);
            // The perform's own entry goes first, so hasPendingPerform() is false while the action
            // runs, and a cancelPerforms() call from inside it does not invalidate the timer that
            // is firing.
            std::erase_if(m_performs, [raw](const Perform& perform) { return perform.timer.get() == raw; });
        }
        action();
    };
    timer->m_fireDate = now() + timer->m_interval;
    {
        std::lock_guard lock(m_mutex);
        m_performs.push_back(Perform{target, std::move(selector), timer});
    }
    schedule(timer);
}

void RunLoop::cancelPerforms(const void* target)
{
    std::vector<Ref<Timer>> cancelled;
    {
        std::lock_guard lock(m_mutex);
        for (auto& perform : m_performs)
            if (perform.target == target)
                cancelled.push_back(perform.timer);
        // Matching timers are collected before erasing and invalidated only after the lock is
        // released. std::mutex is not recursive, and the timer may come back into schedule() or
        // unschedule().
        std::erase_if(m_performs, [target](const Perform& perform) { return perform.target == target; });
    }
    for (auto& timer : cancelled)
        timer->invalidate();
}

void RunLoop::cancelPerforms(const void* target, std::string_view selector)
{
    std::vector<Ref<Timer>> cancelled;
    {
        std::lock_guard lock(m_mutex);
        auto matches = [&](const Perform& perform) {
            return perform.target == target && perform.selector == selector;
        };
        for (auto& perform : m_performs)
            if (matches(perform))
                cancelled.push_back(perform.timer);
        std::erase_if(m_performs, matches);
    }
    for (auto& timer : cancelled)
        timer->invalidate();
}

bool RunLoop::hasPendingPerform(const void* target, std::string_view selector) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_performs.begin(), m_performs.end(), [&](const Perform& perform) {
        return perform.target == target && perform.selector == selector;
    });
}

int RunLoop::addSource(int fd, short events, std::function<void(short)> ready)
{
    std::lock_guard lock(m_mutex);
    int id = m_nextSource++;
    m_sources.emplace(id, Source{fd, events, std::move(ready)});
    return id;
}

void RunLoop::removeSource(int id)
{
    std::lock_guard lock(m_mutex);
    m_sources.erase(id);
}

TimeInterval RunLoop::nextFireDate() const
{
    std::lock_guard lock(m_mutex);
    // Infinity means "no timer"; runOnce() turns it into an unbounded wait.
    return m_timers.empty() ? std::numeric_limits<TimeInterval>::infinity() : m_timers.begin()->first.first;
}

bool RunLoop::hasPostedTasks() const
{
    std::lock_guard lock(m_mutex);
    return !m_posted.empty();
}

bool RunLoop::fireNextTimerAtOrBefore(TimeInterval time)
{
    Ref<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        if (m_timers.empty() || m_timers.begin()->first.first > time)
            return false;
        // The Ref keeps the timer alive while it fires outside the lock, even if its action
        // unschedules it.
        timer = m_timers.begin()->second;
    }
    timer->fire();
    return true;
}

bool RunLoop::runPostedTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        // Swapping empties the queue at once. Tasks posted while these run wait for the next call,
        // so a task that reposts itself cannot keep this call running.
        tasks.swap(m_posted);
    }
    for (auto& task : tasks)
        task();
    return !tasks.empty();
}

bool RunLoop::pollSources(int timeoutMs)
{
    // A loop watches a handful of sources and polls several times a turn: up to a few, the lists stay on
    // the stack. A callback may run a loop of its own, so they are never shared between calls.
    constexpr std::size_t Inline = 16;
    pollfd inlineFds[Inline];
    int inlineIds[Inline];
    std::vector<pollfd> moreFds;
    std::vector<int> moreIds;
    pollfd* fds = inlineFds;
    int* ids = inlineIds;
    std::size_t size;
    {
        std::lock_guard lock(m_mutex);
        // The extra slot is the eventfd. For example, 15 sources give 16 slots and stay on the
        // stack, while 16 sources use the vectors.
        size = m_sources.size() + 1;
        if (size > Inline) {
            moreFds.resize(size);
            moreIds.resize(size);
            fds = moreFds.data();
            ids = moreIds.data();
        }
        fds[0] = pollfd{m_wakeFd[0], POLLIN, 0};
        // Slot 0 is the wake fd; source ids start at 1, so 0 never names a source.
        ids[0] = 0;
        std::size_t at = 1;
        for (auto& [id, source] : m_sources) {
            fds[at] = pollfd{source.fd, source.events, 0};
            ids[at] = id;
            ++at;
        }
    }
    int count = ::poll(fds, size, timeoutMs);
    // A timeout (0) or an error such as EINTR (-1) counts as no work.
    if (count <= 0)
        return false;
    bool ran = false;
    if (fds[0].revents) {
        // A consumed wake-up counts as work: the task or stop it announced may have come after the
        // posted tasks were run, and the caller must look again before it blocks.
        uint64_t value = 0;
        ran = read(m_wakeFd[0], &value, sizeof value) > 0;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (!fds[i].revents)
            continue;
        std::function<void(short)> ready;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_sources.find(ids[i]);
            if (found == m_sources.end())
                continue; // removed by an earlier callback of this round
            ready = found->second.ready;
        }
        // The callback was copied under the lock and is called outside it, so it may add or remove
        // sources, or poll again itself.
        ready(fds[i].revents);
        ran = true;
    }
    return ran;
}

void RunLoop::runDue()
{
    // Rounds repeat while a round did something, up to 1000. For example, a task that posts
    // another task is run in the next round of the same call.
    bool ran = true;
    // Bounded so that timers re-armed at once cannot hold the loop forever.
    for (int round = 0; ran && round < 1000; ++round) {
        ran = false;
        TimeInterval time = now();
        while (fireNextTimerAtOrBefore(time))
            ran = true;
        ran = runPostedTasks() || ran;
        ran = pollSources(0) || ran;
    }
}

bool RunLoop::runOnce(TimeInterval timeout)
{
    bool ran = false;
    {
        TimeInterval time = now();
        while (fireNextTimerAtOrBefore(time))
            ran = true;
        ran = runPostedTasks() || ran;
        ran = pollSources(0) || ran;
    }
    // Work that was already due ends the turn without waiting, and so does a timeout of zero or
    // less.
    if (ran || timeout <= 0)
        return ran;
    TimeInterval wait = timeout;
    if (!Clock::current().isManual())
        wait = std::min(wait, std::max(0.0, nextFireDate() - now()));
    // Infinity gives -1, so poll() blocks until woken. For example, a wait of 0.0012 s becomes
    // ceil(1.2) = 2 ms, which rounds up so the timer is due on waking. The 3600 s cap keeps the
    // value within an int.
    int waitMs = std::isinf(wait) ? -1 : static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000));
    ran = pollSources(waitMs) || ran;
    TimeInterval time = now();
    while (fireNextTimerAtOrBefore(time))
        ran = true;
    ran = runPostedTasks() || ran;
    return ran;
}

bool RunLoop::runUntil(const std::function<bool()>& done, TimeInterval limit)
{
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // For example, with limit 0.12 and 0.10 s gone, the next slice is 0.02 s. Once the limit
        // has passed, done() is checked one last time.
        if (elapsed >= limit)
            return done();
        // Short slices, so that a condition changed by another thread is seen promptly.
        runOnce(std::min(0.05, limit - elapsed));
    }
    return true;
}

void RunLoop::run()
{
    // It is cleared on entry, so a stop() from before this run does not end it at once.
    m_stopped = false;
    while (!m_stopped)
        runOnce(std::numeric_limits<TimeInterval>::infinity());
}

void RunLoop::stop()
{
    // The wake-up makes a runOnce() blocked in poll() return, so the flag is read again.
    m_stopped = true;
    wakeUp();
}

void performOnMainThread(std::function<void()> task, bool waitUntilDone)
{
    // If the main thread posted to itself and waited, nothing would ever run the task, so it runs
    // inline instead.
    if (RunLoop::isMainThread() && waitUntilDone) {
        task();
        return;
    }
    if (!waitUntilDone) {
        RunLoop::main().post(std::move(task));
        return;
    }
    // The promise carries either completion or the task's exception across threads.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    RunLoop::main().post([task = std::move(task), done] {
        try {
            task();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    // This blocks the calling thread until the main loop has run the task, and it rethrows
    // whatever the task threw.
    finished.get();
}

} // namespace ns
