#pragma once

#include <memory>
#include <string>

namespace velmo {

// A folder velmo made for itself, removed when velmo is done with it unless it is kept for the user: at the
// end of a run, on the way out of a start that cannot go ahead, and, once asked, on a signal that stops the
// process.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Makes a new folder from the pattern, whose last six characters are XXXXXX, in place of the one held.
    // The path made, or nothing with errno set.
    std::string make(std::string pattern);
    bool holds() const;
    void keep();
    void remove();

    // From now on SIGINT, SIGTERM and SIGHUP remove the folder held before they end the process, as their
    // default does; one that the process was started ignoring stays ignored. Called before any other thread
    // is started: the signals are blocked in every thread and taken by a thread of its own, so the removal
    // happens whatever the rest of the process is doing, even waiting for ever.
    void removeOnStopSignals();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velmo
