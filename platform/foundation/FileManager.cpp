/*
 * Wraps POSIX file calls into FileManager's operations, turning each errno into a Cocoa-domain
 * error that carries the path, a description in words and the POSIX error beneath it. Reads open
 * without blocking and bound how much they take. Appends refuse links, anything but a regular
 * file, and files with a second name. writeAtomically writes a hidden, flock-locked temporary
 * beside the target and renames it over the target. removeStaleTemporaryFiles deletes only
 * temporaries whose lock it can take, so the two work together through flock and the name shape
 * that isTemporaryFileName checks.
 */
#include "foundation/FileManager.h"

#include "foundation/Ascii.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/Format.h"
#include "foundation/String.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ns {
namespace {

// Closes a descriptor on every path out.
class FileDescriptor
{
public:
    // -1 means no descriptor. Copying is deleted, so exactly one owner closes each descriptor.
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    void assign(int fd)
    {
        // Any descriptor already held is closed first, so a retry loop that assigns again leaks
        // nothing.
        reset();
        m_fd = fd;
    }
    // Closes now and reports whether close succeeded (it can report a delayed write error).
    bool reset()
    {
        bool ok = true;
        if (m_fd >= 0)
            ok = ::close(m_fd) == 0;
        // Cleared whatever close returned, so the destructor never closes the same number twice.
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

// Returns false, so a failing path can end in a single `return fail(...)`.
bool fail(Ref<Error>* error, int code, const std::string& path, bool writing)
{
    setError(error, FileManager::errorForErrno(code, path, writing));
    return false;
}

// An error for a file that is there but is not read or written, with the POSIX error closest to the reason.
Ref<Error> refusal(const std::string& path, long code, int posixCode, const std::string& why,
                   bool writing = false)
{
    // Built like errorForErrno's error, but the caller picks the Cocoa code, and the reason is
    // given in words rather than by strerror.
    auto info = MutableDictionary::make();
    info->setObject(String::make(path), FilePathErrorKey);
    info->setObject(
        String::make(
            std::string(writing ? "The file could not be written: " : "The file could not be read: ") + why),
        LocalizedDescriptionKey);
    info->setObject(Error::withDescription(POSIXErrorDomain, posixCode, std::strerror(posixCode)),
                    UnderlyingErrorKey);
    return Error::make(CocoaErrorDomain, code, info);
}

// Only reached with modes that failed S_ISREG. Links are reported by the callers themselves, so
// the fallback covers whatever is left.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "something else";
}

// The refusal of what is no regular file, said as what it is.
Ref<Error> notAFile(const std::string& path, long code, mode_t mode, bool writing)
{
    // A folder gets EISDIR so that its POSIX part reads as usual; every other kind gets EINVAL.
    return refusal(path, code, S_ISDIR(mode) ? EISDIR : EINVAL,
                   std::string("it is ") + kindOf(mode) + ", not a file", writing);
}

std::string parentOf(const std::string& path)
{
    // A bare name such as "main.xml" has an empty parent, and "." lets open and fsync act on the
    // current folder. "/main.xml" gives "/".
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

Ref<Error> FileManager::errorForErrno(int code, const std::string& path, bool writing)
{
    long cocoaCode;
    // Errors are grouped by errno. EEXIST and running out of space map to write codes even when
    // `writing` is false: ENOSPC while reading still gives FileWriteOutOfSpaceError.
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        cocoaCode = writing ? FileNoSuchFileError : FileReadNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        cocoaCode = writing ? FileWriteNoPermissionError : FileReadNoPermissionError;
        break;
    case EEXIST:
        cocoaCode = FileWriteFileExistsError;
        break;
    case ENOSPC:
    case EDQUOT:
        cocoaCode = FileWriteOutOfSpaceError;
        break;
    default:
        cocoaCode = writing ? FileWriteUnknownError : FileReadUnknownError;
    }
    auto posix = Error::withDescription(POSIXErrorDomain, code, std::strerror(code));
    auto info = MutableDictionary::make();
    info->setObject(String::make(path), FilePathErrorKey);
    info->setObject(String::make(std::string(writing ? "The file could not be written: "
                                                     : "The file could not be read: ") +
                                 std::strerror(code)),
                    LocalizedDescriptionKey);
    info->setObject(posix, UnderlyingErrorKey);
    return Error::make(CocoaErrorDomain, cocoaCode, info);
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory)
{
    struct stat info;
    // stat follows links, so a link whose target is missing gives false here, while
    // itemExistsAtPath gives true.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(info.st_mode);
    return true;
}

bool FileManager::itemExistsAtPath(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                        Ref<Error>* error, mode_t mode)
{
    // An empty path is reported as missing rather than passed to mkdir.
    if (path.empty())
        return fail(error, ENOENT, path, true);
    if (!withIntermediateDirectories) {
        // Here a folder that is already there fails with EEXIST, whereas the loop below accepts
        // it.
        if (::mkdir(path.c_str(), mode) != 0)
            return fail(error, errno, path, true);
        return true;
    }
    // From the top down, so that the folder reported is the first one that is neither there nor made.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // For "/a/b/c", `end` runs through 2, 4 and npos, giving "/a", "/a/b" and "/a/b/c";
        // starting the search at 1 skips the root. A relative "a/b" gives "a", then "a/b".
        std::string folder = path.substr(0, end);
        bool last = end == std::string::npos;
        // A doubled slash gives a prefix that ends in "/": "/a//b" yields "/a/", which names the
        // folder just made and is skipped.
        if (!last && folder.back() == '/')
            continue;
        if (::mkdir(folder.c_str(), mode) != 0) {
            // errno is saved before stat can change it, so a missing parent is reported with
            // mkdir's own reason.
            int code = errno;
            struct stat info;
            if (::stat(folder.c_str(), &info) != 0)
                return fail(error, code, folder, true);
            // When something other than a folder is in the way, the final name gets EEXIST and an
            // intermediate one gets ENOTDIR.
            if (!S_ISDIR(info.st_mode))
                return fail(error, last ? EEXIST : ENOTDIR, folder, true);
        }
        if (last)
            return true;
    }
}

bool FileManager::removeItemAtPath(const std::string& path, Ref<Error>* error)
{
    struct stat info;
    // lstat rather than stat, so a link whose target is gone can still be removed; remove_all
    // deletes the link itself, not what it leads to.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return fail(error, path.empty() ? ENOENT : errno, path, true);
    std::error_code code;
    fs::remove_all(path, code);
    // Any error is reported against `path`, even one that came from an item inside it.
    if (code)
        return fail(error, code.value(), path, true);
    return true;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                               Ref<Error>* error)
{
    std::error_code code;
    fs::directory_iterator it(path, code);
    if (code) {
        fail(error, code.value(), path, false);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(code)) {
        // An error part way through ends the loop, and the names gathered so far are thrown away
        // rather than returned as a partial list.
        if (code)
            break;
        names.push_back(it->path().filename().string());
    }
    if (code) {
        fail(error, code.value(), path, false);
        return std::nullopt;
    }
    // Sorted, so the order does not depend on the file system. directory_iterator never yields "."
    // or "..".
    std::sort(names.begin(), names.end());
    return names;
}

bool FileManager::isTemporaryFileName(std::string_view name)
{
    // ".main.xml.a1B2c3": what writeAtomically's mkostemp makes.
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.')
        return false;
    // Checks only the shape. The minimum size of 9 allows a one-character name: ".a.XXXXXX" has
    // its dot at size - 7.
    return std::all_of(name.end() - 6, name.end(), isAsciiAlphanumeric);
}

std::optional<std::string> FileManager::setItemAside(const std::string& path, std::string_view tag,
                                                     Ref<Error>* error)
{
    std::size_t slash = path.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // "/d/photo.jpg" with tag "old" becomes "/d/photo.old.jpg", then "/d/photo.old-2.jpg".
    // "/d/.profile" and "/d.x/file" have no extension, because their last dot is not past the last
    // slash, so "/d/.profile" becomes "/d/.profile.old".
    std::size_t dot = path.rfind('.');
    // A leading dot marks a hidden name, not an extension.
    if (dot == std::string::npos || dot <= start)
        dot = path.size();
    // Names numbered up to 999 are tried; after that, EEXIST is reported for the original path.
    for (int number = 1; number < 1000; ++number) {
        // Appended in place: GCC 12 at -O3 warns falsely on joining temporaries.
        std::string aside = path.substr(0, dot);
        aside.append(".").append(tag);
        if (number > 1)
            aside.append("-").append(std::to_string(number));
        aside.append(path, dot, std::string::npos);
        // With RENAME_NOREPLACE, checking and moving are one step: a file already at the aside
        // name is never overwritten, and the rename fails with EEXIST instead.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a name taken is checked first instead.
            struct stat taken;
            if (::lstat(aside.c_str(), &taken) == 0)
                continue;
            moved = ::rename(path.c_str(), aside.c_str());
        }
        if (moved == 0) {
            // The folder is synced so that the rename lasts. A folder that cannot be opened or
            // synced is ignored, since the move has already happened.
            FileDescriptor directory(::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (directory.get() >= 0)
                ::fsync(directory.get());
            return aside;
        }
        int code = errno;
        if (code == EEXIST)
            continue;
        // ENOENT means the original is gone, so the error names the original; any other failure
        // names the aside path.
        fail(error, code, code == ENOENT ? path : aside, true);
        return std::nullopt;
    }
    fail(error, EEXIST, path, true);
    return std::nullopt;
}

std::string FileManager::setItemAsideSaying(const std::string& path, std::string_view tag)
{
    Ref<Error> error;
    auto aside = setItemAside(path, tag, &error);
    // Returns a phrase that finishes a sentence about the file, naming only the aside's last
    // component: "main.xml" with tag "unreadable" gives "it was kept as main.unreadable.xml".
    if (!aside)
        return "it could not be set aside either (" +
               (error ? error->localizedDescription() : std::string("unknown error")) + ")";
    return "it was kept as " + aside->substr(aside->rfind('/') + 1);
}

std::vector<std::string> FileManager::removeStaleTemporaryFiles(const std::string& folder)
{
    std::vector<std::string> removed;
    auto names = contentsOfDirectoryAtPath(folder);
    // A folder that cannot be listed gives an empty result, not an error.
    for (const auto& name : names ? *names : std::vector<std::string>{}) {
        std::string path = folder + "/" + name;
        struct stat info;
        // lstat and S_ISREG keep out links and folders, even when the name fits.
        if (!isTemporaryFileName(name) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A writer holds its file locked from its creation to its rename: a file that can be locked now is
        // one whose writer has gone. It is removed while locked, and only if the name still gives it.
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat held;
        // LOCK_NB makes a lock held by a live writer fail at once rather than wait. Comparing
        // inode and device rejects a file that was replaced under the name between the lstat and
        // the open.
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &held) != 0 ||
            held.st_ino != info.st_ino || held.st_dev != info.st_dev)
            continue;
        // Unlinked while still locked. A writer that locks after this sees st_nlink 0 in
        // writeAtomically and makes a new temporary.
        if (::unlink(path.c_str()) == 0)
            removed.push_back(name);
    }
    return removed;
}

bool FileManager::copyItemAtPath(const std::string& from, const std::string& to, Ref<Error>* error)
{
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0)
        return fail(error, errno, from, false);
    // lstat refuses any existing destination, even a link whose target is gone.
    if (::lstat(to.c_str(), &info) == 0)
        return fail(error, EEXIST, to, true);
    std::error_code code;
    // copy_symlinks copies links as links rather than their targets, and recursive copies whole
    // folders.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code)
        return fail(error, code.value(), to, true);
    return true;
}

bool FileManager::moveItemAtPath(const std::string& from, const std::string& to, Ref<Error>* error)
{
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0)
        return fail(error, errno, from, false);
    if (::lstat(to.c_str(), &info) == 0)
        return fail(error, EEXIST, to, true);
    // A rename within one file system is a single step; only EXDEV falls through to copying.
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return fail(error, errno, to, true);
    // Across file systems: copy, then remove the original only once the copy is complete.
    if (!copyItemAtPath(from, to, error))
        return false;
    // If the removal fails, both copies remain, and false is returned with the removal's error.
    return removeItemAtPath(from, error);
}

std::optional<FileManager::Attributes> FileManager::attributesOfItemAtPath(const std::string& path,
                                                                           Ref<Error>* error)
{
    struct stat info;
    // stat follows links, so the attributes are those of the target.
    if (::stat(path.c_str(), &info) != 0) {
        fail(error, errno, path, false);
        return std::nullopt;
    }
    Attributes attributes;
    attributes.size = static_cast<uint64_t>(info.st_size);
    // Keeps only the permission, setuid, setgid and sticky bits; the file type is carried by the
    // two flags below instead.
    attributes.mode = info.st_mode & 07777;
    attributes.isDirectory = S_ISDIR(info.st_mode);
    attributes.isRegularFile = S_ISREG(info.st_mode);
    attributes.modificationDate =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return attributes;
}

Ref<Data> FileManager::contentsAtPath(const std::string& path, Ref<Error>* error)
{
    return contentsAtPath(path, ReadOptions{}, error);
}

Ref<Data> FileManager::contentsAtPath(const std::string& path, const ReadOptions& options, Ref<Error>* error)
{
    // Never blocking: opening a pipe would wait for a writer, and a terminal would become the process's own.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        if (errno == ELOOP && !options.followLinks)
            setError(error,
                     refusal(path, FileReadUnknownError, ELOOP, "it is a link, which is not followed"));
        else
            fail(error, errno, path, false);
        return nullptr;
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) {
        fail(error, errno, path, false);
        return nullptr;
    }
    // Tested on the opened descriptor, not on the path, so the type checked is that of the file
    // actually read.
    if (!S_ISREG(info.st_mode)) {
        setError(error, notAFile(path, FileReadUnknownError, info.st_mode, false));
        return nullptr;
    }
    auto tooLarge = [&] {
        setError(error, refusal(path, FileReadTooLargeError, EFBIG,
                                format("it holds more than the %llu bytes that are read of it",
                                       static_cast<unsigned long long>(options.limit))));
        return nullptr;
    };
    // A size already over the limit is refused before any byte is read.
    if (static_cast<uint64_t>(info.st_size) > options.limit)
        return tooLarge();
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
        // One byte past the bound tells a file that has grown beyond it since the fstat.
        uint64_t left = options.limit - bytes.size();
        // With a limit of 100 and 90 bytes read, `left` is 10 and 11 bytes are asked for; getting
        // 11 means the file grew, and it is refused. With `left` at 0, one byte is asked for, so a
        // file exactly at the limit still reads through to its end.
        std::size_t wanted = left >= sizeof buffer ? sizeof buffer : static_cast<std::size_t>(left) + 1;
        ssize_t count = ::read(fd.get(), buffer, wanted);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(error, errno, path, false);
            return nullptr;
        }
        if (count == 0)
            break;
        if (static_cast<uint64_t>(count) > left)
            return tooLarge();
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return Data::make(std::move(bytes));
}

bool FileManager::isForeignItemAtPath(const std::string& path)
{
    struct stat info;
    // True for anything but a regular file with a single name: a link, a folder, a pipe, or a file
    // hard-linked elsewhere.
    return ::lstat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_nlink > 1);
}

bool FileManager::appendToFile(const std::string& path, std::string_view bytes, Ref<Error>* error,
                               mode_t mode)
{
    // Never blocking and never through a link: a pipe would wait for a reader, a link may lead anywhere.
    FileDescriptor fd(::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode));
    struct stat info;
    if (fd.get() < 0) {
        // A link, or a pipe that no one reads, is not opened: said as what it is rather than as the open's
        // error.
        int code = errno;
        bool there = ::lstat(path.c_str(), &info) == 0;
        if (there && S_ISLNK(info.st_mode))
            setError(error,
                     refusal(path, FileWriteUnknownError, code, "it is a link, which is not followed", true));
        else if (there && !S_ISREG(info.st_mode))
            setError(error, notAFile(path, FileWriteUnknownError, info.st_mode, true));
        else
            fail(error, code, path, true);
        return false;
    }
    if (::fstat(fd.get(), &info) != 0)
        return fail(error, errno, path, true);
    if (!S_ISREG(info.st_mode)) {
        setError(error, notAFile(path, FileWriteUnknownError, info.st_mode, true));
        return false;
    }
    // Written through, it would change the file under its other name, which may be anyone's.
    if (info.st_nlink > 1) {
        setError(error, refusal(path, FileWriteUnknownError, EMLINK, "it has another name too", true));
        return false;
    }
    // Narrows an existing file's permissions to `mode` but never widens them. Asking 0600 of a
    // 0644 file gives 0600; a 0400 file stays 0400.
    if ((info.st_mode & 07777 & ~mode) != 0 && ::fchmod(fd.get(), info.st_mode & mode & 07777) != 0)
        return fail(error, errno, path, true);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // O_APPEND puts every write at the current end of the file, even when other writers append
        // between calls.
        ssize_t written = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of zero bytes is taken as EIO, so the loop cannot spin without progress.
            int code = written < 0 ? errno : EIO;
            // A part written is taken back, unless another writer has appended since.
            struct stat now;
            if (done > 0 && ::fstat(fd.get(), &now) == 0 &&
                now.st_size == info.st_size + static_cast<off_t>(done))
                (void)::ftruncate(fd.get(), info.st_size);
            return fail(error, code, path, true);
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::string> FileManager::stringWithContentsOfFile(const std::string& path, Ref<Error>* error)
{
    auto data = contentsAtPath(path, error);
    if (!data)
        return std::nullopt;
    std::string text(data->view());
    if (!isValidUtf8(text)) {
        setError(error, Error::withDescription(CocoaErrorDomain, 261, "The file is not valid UTF-8 text."));
        return std::nullopt;
    }
    return text;
}

bool FileManager::writeAtomically(const std::string& path, const Data& data, Ref<Error>* error, mode_t mode)
{
    return writeAtomically(path, data.view(), error, mode);
}

bool FileManager::writeAtomically(const std::string& path, std::string_view bytes, Ref<Error>* error,
                                  mode_t mode)
{
    // A trailing slash names a folder, so it is refused as EISDIR before anything is created.
    if (path.empty() || path.back() == '/')
        return fail(error, EISDIR, path, true);
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) {
        // Refuse before touching anything: renaming over a folder would fail late or replace an empty one.
        if (S_ISDIR(existing.st_mode))
            return fail(error, EISDIR, path, true);
        // The new file never gets more permission than the one it replaces: asking 0644 over a
        // 0600 file gives 0600.
        mode &= existing.st_mode & 07777;
    }

    std::string folder = parentOf(path);
    std::string temporary;
    FileDescriptor fd(-1);
    // Locked for as long as it is being written, so that another process's start-up sweep leaves it be; a
    // sweep that took it between its creation and the lock has removed it, and another one is made.
    for (int attempt = 0; fd.get() < 0; ++attempt) {
        // A hidden name beside the target, in the same folder so that the final rename stays
        // within one file system. "/d/main.xml" gives "/d/.main.xml.XXXXXX", the shape that
        // isTemporaryFileName recognises.
        temporary = folder + "/." + fs::path(path).filename().string() + ".XXXXXX";
        std::vector<char> pattern(temporary.begin(), temporary.end());
        pattern.push_back('\0');
        // mkostemp fills in the Xs inside the buffer, which is why the name is then copied back
        // into `temporary`.
        fd.assign(::mkostemp(pattern.data(), O_CLOEXEC));
        if (fd.get() < 0)
            return fail(error, errno, path, true);
        temporary.assign(pattern.data());
        struct stat created;
        int locked;
        do
            locked = ::flock(fd.get(), LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 || ::fstat(fd.get(), &created) != 0) {
            int code = errno;
            fd.reset();
            ::unlink(temporary.c_str());
            return fail(error, code, path, true);
        }
        // An st_nlink of 0 means a sweep unlinked the file before the lock was taken. At most 11
        // files are made before EAGAIN is reported.
        if (created.st_nlink == 0) {
            if (attempt >= 10)
                return fail(error, EAGAIN, path, true);
            // Resetting makes fd negative, and that is what keeps the loop going.
            fd.reset();
        }
    }

    // Closes, then unlinks, so a failed write leaves no temporary behind.
    auto abandon = [&](int code) {
        fd.reset();
        ::unlink(temporary.c_str());
        return fail(error, code, path, true);
    };

    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd.get(), cursor, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    // Set on the descriptor before the rename, so the file appears under its name with these
    // permissions already; mkostemp created it as 0600.
    if (::fchmod(fd.get(), mode) != 0)
        return abandon(errno);
    // Synced before the rename, so that after a crash the name cannot point at a file whose data
    // never reached the disk.
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    // The lock stays with this copy of the descriptor until the rename is done.
    FileDescriptor lockHolder(::dup(fd.get()));
    // close's result is checked because it can report a delayed write error. The dup shares the
    // lock, so closing here does not release it.
    if (!fd.reset()) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code, path, true);
    }
    // rename replaces the target in one step, so a reader sees either the old file or the new one,
    // never a mix.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code, path, true);
    }
    // The rename itself must reach the disk too; a failure here no longer endangers the data.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return true;
}

} // namespace ns
