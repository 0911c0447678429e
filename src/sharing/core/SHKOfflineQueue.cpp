// The facade's side of the offline queue: where it lives on disk and how a share is added.

#include "foundation/Array.h"
#include "foundation/Clock.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/PropertyListWriter.h"
#include "foundation/Random.h"
#include "foundation/Sandbox.h"
#include "foundation/String.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKOfflineQueueJournal.h"
#include "uikit/Image.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One line for the log.
std::string describeError(const ns::Ref<ns::Error>& error)
{
    return error ? error->localizedDescription() : std::string("unknown error");
}

// Which file a path names now: a write through a temporary file gives the list a new inode, so a change
// made without the queue's lock (a list put there by hand) shows here even within one clock tick.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long seconds = 0;
    long nanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& info)
{
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, static_cast<long>(info.st_mtim.tv_sec),
                        static_cast<long>(info.st_mtim.tv_nsec)};
}

// A link is told by itself, not by what it leads to: it is never read through.
std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return identityOf(info);
}

// What every change of the queue leaves in the lock file, under the lock: a number drawn when the file
// was made and a count of the changes, so that a process sees another's change without reading the queue.
// Not synced: it only ever describes files that the live processes share.
struct Stamp
{
    uint64_t made = 0;
    uint64_t changes = 0;
    bool operator==(const Stamp&) const = default;
};

constexpr const char* kJournalName = "SHKOfflineQueue.journal";
// Far beyond any journal: one is folded into the list once it is twice the list's length.
constexpr std::size_t kJournalBound = std::size_t(256) << 20;

// Far beyond any queue, though every entry holds its image or file too: only something that is no list of
// the queue's own (a device, a runaway writer) meets it.
constexpr uint64_t kMaxQueueFileSize = uint64_t(1) << 30;

// How the queue's own files are read: never through a link, never waited on, never without end.
constexpr ns::ReadOptions kQueueFile{.limit = kMaxQueueFileSize, .followLinks = false};

// The queue's files hold the user's shares: the user's alone.
constexpr mode_t kQueueFileMode = 0600;

// What this process knows of the queue. Guarded by `mutex`, which the queue's lock holds.
struct QueueState
{
    std::recursive_mutex mutex;
    int depth = 0;     // nesting of OfflineQueueLock
    int lockFile = -1; // holds the advisory lock while depth > 0
    // The queue as this process last read or wrote it: valid while the lock file's stamp and the list
    // file are as they were then.
    bool known = false;
    std::string folder;
    Stamp stamp;
    std::optional<FileIdentity> listIdentity;
    ns::Ref<ns::Array> list; // the list file's entries (empty when there is none)
    bool listOnDisk = false;
    std::vector<ns::Id> entries;                 // the queue: the list, then the journal's changes to it
    std::unordered_map<std::string, int> uids;   // of the entries, with how many hold each
    off_t journalEnd = 0;                        // where the journal's last whole record ends
    std::optional<FileIdentity> journalIdentity; // of the journal as last read or written
    bool journalDamaged = false; // it holds what could not be read: nothing of it is cut, it is set aside
    // What of a damaged journal is to be kept aside: the bytes that could not be read, when the rest was;
    // nothing here when the whole file is kept.
    std::optional<std::string> journalKept;
    std::size_t writtenSize = 0;       // of the list file
    std::map<std::string, int> claims; // claim file path to the descriptor holding its lock
    std::string listProblem;           // why the list file was last found unreadable
};

QueueState& queueState()
{
    static QueueState* shared = new QueueState(); // used by the resends' threads until exit
    return *shared;
}

int flockRetrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

std::optional<Stamp> readStamp(QueueState& state)
{
    if (state.lockFile < 0)
        return std::nullopt;
    Stamp stamp;
    if (::pread(state.lockFile, &stamp, sizeof stamp, 0) == static_cast<ssize_t>(sizeof stamp))
        return stamp;
    // A new lock file: every process that knew the queue before knew another file.
    stamp.made = (uint64_t(ns::randomU32()) << 32) | ns::randomU32();
    if (stamp.made == 0)
        stamp.made = 1;
    if (::pwrite(state.lockFile, &stamp, sizeof stamp, 0) != static_cast<ssize_t>(sizeof stamp))
        return std::nullopt;
    return stamp;
}

// Counts a change made under the lock; what this process knows stays valid only if it made the change.
void countChange(QueueState& state)
{
    auto stamp = readStamp(state);
    if (!stamp) {
        state.known = false;
        return;
    }
    bool wasKnown = state.known && state.stamp == *stamp;
    ++stamp->changes;
    if (::pwrite(state.lockFile, &*stamp, sizeof *stamp, 0) != static_cast<ssize_t>(sizeof *stamp)) {
        state.known = false;
        return;
    }
    state.stamp = *stamp;
    state.known = wasKnown;
}

std::string journalPath(const std::string& folder)
{
    return folder + "/" + kJournalName;
}

std::string uidOf(const ns::Id& entry)
{
    auto dictionary = ns::cast<ns::Dictionary>(entry);
    return dictionary ? dictionary->stringForKey("uid").value_or("") : std::string();
}

void countUid(QueueState& state, const std::string& uid, int by)
{
    if (uid.empty())
        return;
    auto& count = state.uids[uid];
    count += by;
    if (count <= 0)
        state.uids.erase(uid);
}

void removeUid(QueueState& state, const std::string& uid)
{
    if (!state.uids.count(uid))
        return;
    std::erase_if(state.entries, [&](const ns::Id& entry) { return uidOf(entry) == uid; });
    state.uids.erase(uid);
}

void applyRecord(QueueState& state, const SHKJournalRecord& record)
{
    if (record.kind == '-') {
        removeUid(state, std::string(record.payload));
        return;
    }
    ns::Id entry = ns::PropertyList::propertyListWithData(record.payload);
    std::string uid = uidOf(entry);
    // An entry already in the list (a fold cut off before the journal was emptied) counts once.
    if (!uid.empty() && !state.uids.count(uid)) {
        state.entries.push_back(entry);
        countUid(state, uid, 1);
    } else if (uid.empty()) {
        ns::log("ShareCore: an offline queue journal record is not an entry; it is skipped");
    }
}

// Applies the journal's records that hold to the entries; what does not read is logged where it was met.
SHKJournalScan replayJournal(QueueState& state, std::string_view journal)
{
    SHKJournalScan scan = SHKScanJournal(journal);
    auto skipped = scan.skipped.begin();
    auto logSkippedBefore = [&](std::size_t at) {
        for (; skipped != scan.skipped.end() && skipped->start < at; ++skipped)
            ns::log("ShareCore: %lu damaged bytes of the offline queue's journal were skipped",
                    static_cast<unsigned long>(skipped->length));
    };
    for (const SHKJournalRecord& record : scan.records) {
        logSkippedBefore(record.start);
        if (record.reframed)
            ns::log("ShareCore: a record of the offline queue's journal was read whole although its length "
                    "or its closing line feed was damaged");
        applyRecord(state, record);
    }
    logSkippedBefore(journal.size());
    return scan;
}

enum class JournalRead {
    Missing,
    Read,
    Foreign,    // a link, a pipe, a device, a folder or a file far too long: not the queue's journal
    Unreadable, // a regular file that could not be read now
};

// Reads the journal without following a link and without waiting on a pipe or a device. Its identity is
// taken before it is read, so that a change made meanwhile shows as another identity at the next load.
JournalRead readJournal(const std::string& path, ns::Ref<ns::Data>& bytes,
                        std::optional<FileIdentity>& identity, std::string& problem)
{
    bytes = nullptr;
    identity.reset();
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        int code = errno;
        problem = strerror(code);
        return code == ENOENT || code == ENOTDIR ? JournalRead::Missing : JournalRead::Unreadable;
    }
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kJournalBound)
        return JournalRead::Foreign;
    ns::Ref<ns::Error> error;
    bytes = ns::FileManager::contentsAtPath(
        path, ns::ReadOptions{.limit = kJournalBound, .followLinks = false}, &error);
    if (!bytes) {
        // Replaced since the look, or failing to read: it is looked at again next time.
        problem = describeError(error);
        return JournalRead::Unreadable;
    }
    identity = identityOf(info);
    return JournalRead::Read;
}

bool writeList(QueueState& state, const ns::Ref<ns::Array>& list);
void emptyJournal(QueueState& state);

// Brings what this process knows up to the disk, under the lock; false when the list file is there but is
// not a property-list array (nothing is then known).
bool load(QueueState& state)
{
    std::string folder = SHK::offlineQueuePath();
    std::string listPath = SHK::offlineQueueListPath();
    auto stamp = readStamp(state);
    auto identity = identityOf(listPath);
    if (state.known && stamp && state.folder == folder && state.stamp == *stamp &&
        state.listIdentity == identity && state.journalIdentity == identityOf(journalPath(folder)))
        return true;
    state.known = false;

    ns::Ref<ns::Array> list;
    if (identity) {
        ns::Ref<ns::Error> error;
        auto data = ns::FileManager::contentsAtPath(listPath, kQueueFile, &error);
        list = data ? ns::cast<ns::Array>(ns::PropertyList::propertyListWithData(*data, &error)) : nullptr;
        if (!list) {
            state.listProblem = error ? error->localizedDescription() : std::string("it is not a list");
            return false;
        }
    }
    state.folder = folder;
    state.list = list ? list : ns::Array::make();
    state.listOnDisk = list != nullptr;
    state.listIdentity = identity;
    // The journal is folded by the length of the list read here, not of one this process wrote before.
    state.writtenSize = identity ? static_cast<std::size_t>(identity->size) : 0;
    state.uids.clear();
    state.entries.clear();
    for (const ns::Id& entry : *state.list) {
        state.entries.push_back(entry);
        countUid(state, uidOf(entry), 1);
    }
    ns::Ref<ns::Data> journal;
    std::string problem;
    JournalRead read = readJournal(journalPath(folder), journal, state.journalIdentity, problem);
    SHKJournalScan replay;
    if (read == JournalRead::Read)
        replay = replayJournal(state, journal->view());
    state.journalEnd = read == JournalRead::Read ? static_cast<off_t>(journal->length()) : 0;
    state.journalDamaged = replay.damaged || (read != JournalRead::Read && read != JournalRead::Missing);
    state.journalKept.reset();
    if (replay.damaged && !replay.records.empty()) {
        std::string kept;
        for (const SHKJournalSpan& span : replay.skipped)
            kept.append(journal->view().substr(span.start, span.length));
        state.journalKept = std::move(kept);
    }
    if (read == JournalRead::Unreadable) {
        // Read again next time; meanwhile nothing of it is cut.
        ns::log("ShareCore: the offline queue's journal could not be read: %s", problem);
        return true;
    }
    if (stamp) {
        state.stamp = *stamp;
        state.known = true;
    }
    if (read == JournalRead::Foreign) {
        ns::log("ShareCore: the offline queue's journal is not a regular file of a journal's length");
        emptyJournal(state);
    } else if (replay.damaged) {
        // What was read goes into the list, and what could not be read is kept aside, so that the next
        // record is not written after damage and nothing that could not be read is lost.
        writeList(state, ns::Array::make(state.entries));
    }
    return true;
}

// Appends records to the journal and syncs them, under the lock with the queue loaded; what an earlier
// append of this process left of a record when its write failed is cut off first. After damage that could
// not be set aside, they go after all there is.
bool appendToJournal(QueueState& state, const std::string& records)
{
    std::string path = journalPath(state.folder);
    bool existed = ::access(path.c_str(), F_OK) == 0;
    // Not blocking: a pipe in the journal's place fails here instead of waiting for a reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        ns::log("ShareCore: the offline queue could not be written: %s", std::string(strerror(errno)));
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    off_t offset = state.journalDamaged && ok ? info.st_size : state.journalEnd;
    if (ok && !state.journalDamaged && info.st_size > state.journalEnd)
        ok = ::ftruncate(fd, state.journalEnd) == 0;
    const char* cursor = records.data();
    std::size_t left = records.size();
    while (ok && left > 0) {
        ssize_t written = ::pwrite(fd, cursor, left, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
        offset += written;
    }
    ok = ok && ::fdatasync(fd) == 0 && ::fstat(fd, &info) == 0;
    int code = errno;
    // What part of the records was written is cut off at once: a share reported as not queued leaves
    // nothing that the next start would take for damage.
    if (!ok && !state.journalDamaged)
        static_cast<void>(::ftruncate(fd, state.journalEnd));
    ::close(fd);
    if (!ok) {
        ns::log("ShareCore: the offline queue could not be written: %s", std::string(strerror(code)));
        return false;
    }
    if (!existed) {
        // The new file's name must reach the disk too.
        int directory = ::open(state.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            ::fsync(directory);
            ::close(directory);
        }
    }
    state.journalEnd = offset;
    state.journalIdentity = identityOf(info);
    countChange(state);
    return true;
}

// Cuts the journal to nothing; never through a link, nor waiting on a pipe.
void cutJournal(QueueState& state)
{
    std::string path = journalPath(state.folder);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0 &&
        ::fdatasync(fd) == 0 && ::fstat(fd, &info) == 0) {
        state.journalEnd = 0;
        state.journalIdentity = identityOf(info);
    } else {
        state.journalIdentity = identityOf(path);
    }
    if (fd >= 0)
        ::close(fd);
}

// Keeps aside what a damaged journal holds that could not be read, once the list file holds all that was
// read. Only the damaged bytes are kept when the rest was read: the shares read are in the list, and a copy
// of them beside it at every torn append would only pile up. A journal of which nothing could be read (or
// that is no file at all) is kept whole, as it stands. Once kept, the next record starts a new journal.
void keepJournalDamageAside(QueueState& state)
{
    std::string path = journalPath(state.folder);
    if (state.journalKept && state.journalKept->empty()) {
        // Every byte was read, some despite a damaged frame: nothing to keep.
        cutJournal(state);
        if (state.journalEnd == 0) {
            ns::log("ShareCore: the offline queue's journal was read whole despite its damage; nothing was "
                    "kept aside");
            state.journalDamaged = false;
            state.journalKept.reset();
        }
        return;
    }
    ns::Ref<ns::Error> error;
    if (state.journalKept) {
        // The damage alone takes the journal's place before it goes aside: cut off there, nothing is lost.
        if (!ns::FileManager::writeAtomically(path, *state.journalKept, &error, kQueueFileMode)) {
            ns::log("ShareCore: the offline queue journal's damaged bytes could not be kept aside: %@",
                    describeError(error));
            return;
        }
        state.journalEnd = static_cast<off_t>(state.journalKept->size());
        state.journalIdentity = identityOf(path);
    }
    auto aside = ns::FileManager::setItemAside(path, "corrupt", &error);
    if (!aside) {
        ns::log("ShareCore: the offline queue's damaged journal could not be set aside: %@",
                describeError(error));
        return;
    }
    if (state.journalKept)
        ns::log("ShareCore: the %lu damaged bytes of the offline queue's journal were kept aside as %@; what "
                "could be read is in the queue",
                static_cast<unsigned long>(state.journalKept->size()), *aside);
    else
        ns::log(
            "ShareCore: nothing of the offline queue's journal could be read; it was kept aside whole as %@",
            *aside);
    state.journalDamaged = false;
    state.journalKept.reset();
    state.journalEnd = 0;
    state.journalIdentity.reset();
}

// Empties the journal once the list file holds all it said; a damaged one keeps aside what it must.
void emptyJournal(QueueState& state)
{
    if (state.journalDamaged) {
        keepJournalDamageAside(state);
        countChange(state);
        return;
    }
    if (state.journalEnd == 0)
        return;
    cutJournal(state);
    countChange(state);
}

// Makes the list file hold the entries and empties the journal, under the lock with the queue loaded.
// Whatever leaves the queue is first recorded as gone in the journal: a fold cut off between the list's
// write and the journal's emptying then replays to the same queue.
bool writeList(QueueState& state, const ns::Ref<ns::Array>& list)
{
    std::string path = SHK::offlineQueueListPath();
    // Every entry as it is now, none from an earlier write: a caller may have changed one in place since.
    std::string text, reason;
    text.reserve(state.writtenSize + 4096);
    if (!ns::PropertyListWriter::writeXml(list, text, reason)) {
        ns::log("ShareCore: the offline queue could not be written: %@", reason);
        return false;
    }
    std::unordered_set<std::string> staying;
    for (const ns::Id& entry : *list)
        staying.insert(uidOf(entry));
    std::string gone;
    for (const auto& [uid, count] : state.uids)
        if (!staying.count(uid))
            SHKAppendJournalRecord(gone, '-', uid);
    if (!gone.empty() && state.journalEnd > 0 && !appendToJournal(state, gone))
        return false;
    ns::Ref<ns::Error> error;
    if (!ns::FileManager::writeAtomically(path, text, &error, kQueueFileMode)) {
        ns::log("ShareCore: the offline queue could not be written: %@", describeError(error));
        return false;
    }
    state.writtenSize = text.size();
    // The entries are the caller's, not copies: the next write takes them as they are then.
    state.list = ns::cast<ns::Array>(list->copy());
    state.listOnDisk = true;
    state.entries.clear();
    state.uids.clear();
    for (const ns::Id& entry : *state.list) {
        state.entries.push_back(entry);
        countUid(state, uidOf(entry), 1);
    }
    countChange(state);
    state.listIdentity = identityOf(path);
    emptyJournal(state);
    return true;
}

// Folds the journal into the list file once replaying it would cost more than reading the list again:
// the journal's length stays proportional to the queue, and an add still costs the same on average.
void foldJournalWhenLong(QueueState& state)
{
    constexpr off_t kShortJournal = 256 * 1024;
    if (state.journalEnd < kShortJournal || state.journalEnd < 2 * static_cast<off_t>(state.writtenSize))
        return;
    // A fold that fails leaves the journal as it is: nothing is lost, only the next one tries again.
    writeList(state, ns::Array::make(state.entries));
}

std::string claimPath(const std::string& uid)
{
    std::string path = SHK::offlineQueuePath();
    path += "/";
    path += uid;
    path += ".sending";
    return path;
}

} // namespace

SHK::OfflineQueueLock::OfflineQueueLock()
{
    QueueState& state = queueState();
    state.mutex.lock();
    if (state.depth++ > 0)
        return;
    std::string path = offlineQueuePath();
    path += "/SHKOfflineQueue.lock";
    state.lockFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (state.lockFile < 0) {
        ns::log("ShareCore: the offline queue's lock could not be opened: %s", std::string(strerror(errno)));
        return;
    }
    if (flockRetrying(state.lockFile, LOCK_EX) != 0)
        ns::log("ShareCore: the offline queue could not be locked: %s", std::string(strerror(errno)));
}

SHK::OfflineQueueLock::~OfflineQueueLock()
{
    QueueState& state = queueState();
    if (--state.depth == 0 && state.lockFile >= 0) {
        ::close(state.lockFile); // lets the lock go
        state.lockFile = -1;
    }
    state.mutex.unlock();
}

bool SHK::claimOfflineShare(const std::string& uid)
{
    QueueState& state = queueState();
    std::lock_guard lock(state.mutex);
    std::string path = claimPath(uid);
    if (state.claims.count(path))
        return false;
    // A claim file that its holder has just released and removed is no claim: the lock is taken again on
    // the file the name now gives.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (flockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // another process is sending it
            return false;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            state.claims.emplace(path, fd);
            return true;
        }
        ::close(fd);
    }
    return false;
}

void SHK::releaseOfflineShare(const std::string& uid)
{
    QueueState& state = queueState();
    std::lock_guard lock(state.mutex);
    auto claim = state.claims.find(claimPath(uid));
    if (claim == state.claims.end())
        return;
    // Removed while still locked, so that no other process takes a lock on a name that is going away.
    ::unlink(claim->first.c_str());
    ::close(claim->second);
    state.claims.erase(claim);
}

bool SHK::isOfflineShareInFlight(const std::string& uid) const
{
    QueueState& state = queueState();
    std::lock_guard lock(state.mutex);
    return state.claims.count(claimPath(uid)) != 0;
}

std::string SHK::offlineQueuePath()
{
    std::string path = ns::Sandbox::cachesPath();
    path += "/SHK";
    if (!ns::FileManager::fileExistsAtPath(path))
        ns::FileManager::createDirectoryAtPath(path, true, nullptr, 0700);
    return path;
}

std::string SHK::offlineQueueListPath()
{
    std::string path = offlineQueuePath();
    path += "/SHKOfflineQueue.plist";
    return path;
}

bool SHK::offlineQueueExists()
{
    std::string folder = offlineQueuePath();
    struct stat info;
    // Whatever stands in the list's place counts, so that what cannot be read is set aside.
    return ns::FileManager::itemExistsAtPath(offlineQueueListPath()) ||
           (::stat(journalPath(folder).c_str(), &info) == 0 && info.st_size > 0);
}

ns::Ref<ns::MutableArray> SHK::getOfflineQueueList()
{
    OfflineQueueLock lock;
    QueueState& state = queueState();
    if (!load(state) || (!state.listOnDisk && state.entries.empty()))
        return nullptr;
    return ns::MutableArray::make(state.entries);
}

bool SHK::saveOfflineQueueList(const ns::Ref<ns::Array>& list)
{
    if (!list) {
        ns::log("ShareCore: the offline queue could not be written: %@", std::string("no list"));
        return false;
    }
    OfflineQueueLock lock;
    QueueState& state = queueState();
    if (!load(state)) {
        // Over a list that could not be read, what replaces it is all there is; the journal's records,
        // made against that list, go with it.
        state.known = false;
        state.folder = offlineQueuePath();
        state.list = ns::Array::make();
        state.entries.clear();
        state.uids.clear();
        state.journalDamaged = false;
        state.journalKept.reset();
        cutJournal(state);
        state.journalEnd = 0;
    }
    return writeList(state, list);
}

bool SHK::addToOfflineQueue(const ns::Ref<SHKItem>& item, const std::string& sharerId)
{
    if (!SHKConfiguration::boolValue("allowOffline") || !item)
        return false;

    // Checked and written under the lock: a share queued by another process meanwhile is kept.
    OfflineQueueLock lock;
    QueueState& state = queueState();
    if (!load(state)) {
        // A list that is there but cannot be read is moved aside rather than overwritten.
        if (!setAsideOfflineQueueList() || !load(state))
            return false;
    }

    // The random part keeps shares of one second apart; a clash with a queued entry or a data file
    // still on disk draws again, so no share ever overwrites another's file.
    std::string folder = state.folder;
    auto seconds = static_cast<int32_t>(std::floor(ns::Clock::current().now()));
    std::string uid;
    do {
        uid = ns::format("%@-%i-%i-%i", sharerId, static_cast<int32_t>(item->shareType()), seconds,
                         static_cast<int32_t>(ns::randomU32()));
    } while (state.uids.count(uid) || ns::FileManager::fileExistsAtPath(folder + "/" + uid));

    std::string dataPath = folder + "/" + uid;
    ns::Ref<ns::Data> data;
    if (item->shareType() == SHKShareTypeImage && item->image())
        data = ui::ImageJPEGRepresentation(item->image(), 1.0f);
    else if (item->shareType() == SHKShareTypeFile)
        data = item->data();
    bool wroteData = false;
    if (data) {
        ns::Ref<ns::Error> error;
        if (!ns::FileManager::writeAtomically(dataPath, *data, &error, kQueueFileMode)) {
            ns::log("ShareCore: a queued share's data could not be written: %@", describeError(error));
            return false;
        }
        wroteData = true;
    } else if (item->shareType() == SHKShareTypeImage && item->image()) {
        ns::log("ShareCore: a queued share's image could not be encoded");
        return false;
    }

    auto entry = ns::Dictionary::make({{ns::String::make("item"), item->dictionaryRepresentation()},
                                       {ns::String::make("sharer"), ns::String::make(sharerId)},
                                       {ns::String::make("uid"), ns::String::make(uid)}});
    std::string record(ns::PropertyListWriter::xmlHeader());
    std::string reason;
    bool written = ns::PropertyListWriter::appendElement(entry, 0, record, reason);
    if (!written)
        ns::log("ShareCore: the offline queue could not be written: %@", reason);
    std::string records;
    if (written) {
        record += ns::PropertyListWriter::xmlFooter();
        SHKAppendJournalRecord(records, '+', SHKJournalEntryText(record));
        written = appendToJournal(state, records);
    }
    if (written) {
        state.entries.push_back(entry);
        countUid(state, uid, 1);
        foldJournalWhenLong(state);
    } else {
        // The entry is not on disk, so neither may its data be.
        if (wroteData)
            ns::FileManager::removeItemAtPath(dataPath);
        return false;
    }
    return true;
}

bool SHK::removeFromOfflineQueue(const std::string& uid)
{
    OfflineQueueLock lock;
    QueueState& state = queueState();
    if (!load(state) || (!state.listOnDisk && state.entries.empty()))
        return false;
    if (state.uids.count(uid)) {
        std::string records;
        SHKAppendJournalRecord(records, '-', uid);
        if (!appendToJournal(state, records))
            return false;
        removeUid(state, uid);
        foldJournalWhenLong(state);
    }
    if (isOfflineQueueUid(uid)) {
        std::string dataPath = offlineQueuePath();
        dataPath += "/";
        dataPath += uid;
        if (ns::FileManager::fileExistsAtPath(dataPath))
            ns::FileManager::removeItemAtPath(dataPath);
    }
    return true;
}

std::optional<std::string> SHK::setAsideOfflineQueueList()
{
    OfflineQueueLock lock;
    std::string from = offlineQueueListPath();
    if (!ns::FileManager::itemExistsAtPath(from))
        return std::nullopt;
    std::string problem = queueState().listProblem;
    ns::Ref<ns::Error> error;
    auto to = ns::FileManager::setItemAside(from, "corrupt", &error);
    if (!to) {
        ns::log("ShareCore: the unreadable offline queue could not be set aside: %@", describeError(error));
        return std::nullopt;
    }
    ns::log("ShareCore: the offline queue could not be read%@; it was set aside as %@",
            problem.empty() ? problem : " (" + problem + ")", *to);
    return to;
}

bool SHK::setAsideOfflineQueueEntries(const std::vector<ns::Id>& entries)
{
    if (entries.empty())
        return true;
    OfflineQueueLock lock;
    std::string path = offlineQueuePath();
    path += "/SHKOfflineQueue.setaside.plist";
    ns::Ref<ns::Error> error;
    auto data = ns::FileManager::contentsAtPath(path, kQueueFile, &error);
    auto kept = data ? ns::cast<ns::Array>(ns::PropertyList::propertyListWithData(*data)) : nullptr;
    if (!kept && ns::FileManager::itemExistsAtPath(path)) {
        // The entries set aside before are never written over, whatever became of their file.
        auto aside = ns::FileManager::setItemAside(path, "corrupt", &error);
        if (!aside) {
            ns::log("ShareCore: the set-aside offline queue entries could not be read or set aside: %@",
                    describeError(error));
            return false;
        }
        ns::log("ShareCore: the set-aside offline queue entries could not be read; they were kept as %@",
                *aside);
    }
    auto list = kept ? kept->mutableCopy() : ns::MutableArray::make();
    for (const ns::Id& entry : entries) {
        // Whatever the entry holds is kept if it can be written; what cannot is described instead.
        list->addObject(ns::PropertyList::isValid(entry) ? entry : ns::String::make(ns::describe(entry)));
        ns::log("ShareCore: an offline queue entry cannot be replayed and was set aside: %@", entry);
    }
    std::string text = ns::PropertyList::xmlText(list, &error);
    if (text.empty() || !ns::FileManager::writeAtomically(path, text, &error, kQueueFileMode)) {
        ns::log("ShareCore: the set-aside offline queue entries could not be written: %@",
                describeError(error));
        return false;
    }
    return true;
}

bool SHK::isOfflineQueueUid(std::string_view uid)
{
    // A plain name inside the folder: no separator, not the folder or its parent, not hidden (where the
    // atomic writes keep their temporary files), no control characters.
    if (uid.empty() || uid.size() > 255 || uid.front() == '.')
        return false;
    // Nor one of the queue's own files, nor an entry's claim.
    if (uid.starts_with("SHKOfflineQueue") || uid.ends_with(".sending"))
        return false;
    for (char c : uid)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}
