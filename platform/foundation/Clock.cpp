#include "foundation/Clock.h"

#include "foundation/RunLoop.h"

#include <chrono>

namespace ns {
namespace {

// A detached thread reads the clock for as long as it runs, which may be after main has returned and the
// statics are being destroyed: the installed clock and its lock are never destroyed.
std::mutex& clockMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<Clock>& installed()
{
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

} // namespace

Clock& Clock::current()
{
    return *currentShared();
}

std::shared_ptr<Clock> Clock::currentShared()
{
    std::lock_guard lock(clockMutex());
    return installed();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(clockMutex());
    installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

TimeInterval SystemClock::now() const
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

TimeInterval ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void ManualClock::setNow(TimeInterval now)
{
    std::lock_guard lock(m_mutex);
    m_now = now;
}

// Steps summed at this clock's magnitude drift by a few tenths of a microsecond each: twenty steps of
// 0.02 s may stop just short of a timer set 0.4 s ahead. A timer due this little after the target fires
// in the same advance, so that the path the clock took to a moment does not change what happens there.
constexpr TimeInterval kSlack = 1e-5;

void ManualClock::advance(TimeInterval seconds)
{
    TimeInterval target = now() + (seconds > 0 ? seconds : 0);
    RunLoop& loop = RunLoop::main();
    loop.runDue();
    while (loop.nextFireDate() <= target + kSlack) {
        TimeInterval due = loop.nextFireDate();
        if (due > now())
            setNow(due);
        loop.fireNextTimerAtOrBefore(now());
        loop.runDue();
    }
    if (target > now())
        setNow(target);
    loop.runDue();
}

ManualClockScope::ManualClockScope(TimeInterval start)
    : m_clock(std::make_shared<ManualClock>(start)), m_previous(Clock::currentShared())
{
    Clock::setCurrent(m_clock);
}

ManualClockScope::~ManualClockScope()
{
    Clock::setCurrent(m_previous);
}

} // namespace ns
