#include "TemporaryFolder.h"

#include <csignal>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace velmo {

struct TemporaryFolder::State
{
    std::mutex mutex;
    std::string path;

    // With the mutex held.
    void removeHeld()
    {
        // A file made in the folder while it is being removed leaves it behind: it is removed again.
        for (int attempt = 0; attempt < 10 && !path.empty(); ++attempt) {
            std::error_code code;
            std::filesystem::remove_all(path, code);
            if (!code)
                path.clear();
        }
        path.clear();
    }
};

namespace {

// Ends the process as the signal's default does, so that the shell sees what stopped it.
[[noreturn]] void endAsSignalled(int signal)
{
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(signal, &defaults, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace

TemporaryFolder::TemporaryFolder() : m_state(std::make_shared<State>())
{
}

TemporaryFolder::~TemporaryFolder()
{
    remove();
}

std::string TemporaryFolder::make(std::string pattern)
{
    std::lock_guard lock(m_state->mutex);
    m_state->removeHeld();
    // Under the lock: a stop that comes meanwhile waits for the folder and removes it.
    if (!mkdtemp(pattern.data()))
        return {};
    m_state->path = pattern;
    return pattern;
}

bool TemporaryFolder::holds() const
{
    std::lock_guard lock(m_state->mutex);
    return !m_state->path.empty();
}

void TemporaryFolder::keep()
{
    std::lock_guard lock(m_state->mutex);
    m_state->path.clear();
}

void TemporaryFolder::remove()
{
    std::lock_guard lock(m_state->mutex);
    m_state->removeHeld();
}

void TemporaryFolder::removeOnStopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    bool any = false;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&stops, signal);
            any = true;
        }
    }
    // Every thread started from here on inherits the mask, so only the waiting thread takes the signals.
    if (!any || pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0)
        return;
    std::thread([stops, state = m_state] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0)
            return;
        // The lock is never given back: nothing of the folder is made or kept after this.
        state->mutex.lock();
        state->removeHeld();
        endAsSignalled(signal);
    }).detach();
}

} // namespace velmo
