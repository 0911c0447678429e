/*
 * Runs a test's work in a forked child held to processor-time and address-space limits, and
 * reports how it ended. `run` first polls `helperThreads` until no other thread looks busy, then
 * forks; the child sets its rlimits and maps the work's result or exception to an exit code; the
 * parent polls `waitpid` and kills the child past its wall-clock bound. Each of the two waits gets
 * its own full `wallSeconds`. `Outcome::describe` turns whichever field was set into a sentence.
 */
#include "testing/BoundedChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC marks AddressSanitizer builds with this macro; Clang reports them only through
// `__has_feature`.
#define VELMO_TESTING_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMO_TESTING_ASAN 1
#endif
#endif

namespace testkit {

bool BoundedChild::boundsMemory()
{
#ifdef VELMO_TESTING_ASAN
    return false;
#else
    return true;
#endif
}

std::string BoundedChild::Outcome::describe() const
{
    // The checks go from the parent's own verdicts to the child's: a killed child also reports
    // SIGKILL, so `timedOut` is checked first.
    if (timedOut)
        return "killed after its wall-clock bound";
    if (!busy.empty())
        return "not run: helper threads of the test process did not end within the wall-clock bound: " + busy;
    if (exited)
        return "exited with status " + std::to_string(status);
    if (signal)
        return std::string("ended by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "could not be run";
}

namespace {

std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The threads of this process, other than the calling one, that may be at work when it forks: those a
// library started and named, and any that is running rather than waiting (a thread a library has just
// started still carries the program's name until it names itself).
std::string helperThreads()
{
    std::string program = firstLine("/proc/self/comm");
    std::string self = std::to_string(::gettid());
    std::string helpers;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == self)
            continue;
        std::string name = firstLine(it->path() / "comm");
        // "TID (NAME) STATE ...": the state follows the name's closing parenthesis.
        std::string stat = firstLine(it->path() / "stat");
        // Searches from the end because a thread's name may itself contain ')'. For "123 (worker)
        // S 1 ...", the state 'S' sits two characters past the last ')'.
        std::size_t close = stat.rfind(')');
        char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
        // 'D' (uninterruptible wait) counts as at work, as does 'R'; an unreadable stat gives '?'
        // and counts as idle.
        if ((!name.empty() && name != program) || state == 'R' || state == 'D')
            helpers += (helpers.empty() ? "" : ", ") + (name.empty() ? it->path().filename().string() : name);
    }
    return helpers;
}

} // namespace

BoundedChild::Outcome BoundedChild::run(const std::function<bool()>& work, Limits limits)
{
    Outcome outcome;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    for (std::string helpers = helperThreads(); !helpers.empty(); helpers = helperThreads()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.busy = helpers;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_t child = ::fork();
    // A failed fork leaves every field at its default, which `describe` reports as "could not be
    // run".
    if (child < 0)
        return outcome;
    if (child == 0) {
        // The hard limit is one second above the soft one, so the kernel first sends SIGXCPU and
        // then SIGKILL.
        rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (boundsMemory()) {
            rlimit memory{limits.addressSpaceBytes, limits.addressSpaceBytes};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        bool ok = false;
        try {
            ok = work();
        } catch (const std::bad_alloc&) {
            ::_exit(3);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // The deadline restarts here, so time spent waiting for helper threads does not shorten the
    // child's bound.
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    for (;;) {
        pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        // EINTR only means the poll was interrupted; any other error leaves the child unreaped and
        // the outcome at "could not be run".
        if (ended < 0 && errno != EINTR)
            return outcome;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            // The killed child is still reaped, retrying on EINTR, so that it does not linger as a
            // zombie.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            outcome.timedOut = true;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

} // namespace testkit
