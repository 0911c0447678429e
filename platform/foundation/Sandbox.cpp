#include "foundation/Sandbox.h"

#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ns {
namespace {

std::mutex& homeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& homeValue()
{
    static std::string home;
    return home;
}

// Makes the folder for the user alone; the error says which folder, the path's own or one above it, could
// not be made and why, in a sentence.
bool makeFolder(const std::string& path, Ref<Error>* error)
{
    Ref<Error> failure;
    if (FileManager::createDirectoryAtPath(path, true, &failure, 0700))
        return true;
    auto info = failure->userInfo();
    std::string folder = info ? info->stringForKey(FilePathErrorKey).value_or(path) : path;
    auto reason = failure->underlyingError();
    long code = reason ? reason->code() : 0;
    std::string text = code == ENOTDIR || code == EEXIST
                           ? folder + " is in the way: it is not a folder"
                           : "the folder " + folder + " could not be made: " +
                                 (reason ? reason->localizedDescription() : std::string("unknown error"));
    setError(error, Error::withDescription(failure->domain(), failure->code(), text));
    return false;
}

// How deep into the layout's folders a home found is closed: far below anything the device makes there.
constexpr int PrivateDepth = 16;

// Closes to others the folder open as `folder` and, `depth` levels down, the folders and files in it: what
// an earlier version, or a process with a wide mask, left there is the user's alone afterwards, its owner's
// bits kept. Never through a link; a file with another name too is left as it is, since its mode is that
// other name's as well, which may be anyone's.
void keepPrivate(int folder, int depth)
{
    struct stat info;
    if (::fstat(folder, &info) != 0)
        return;
    if ((info.st_mode & 077) != 0)
        ::fchmod(folder, info.st_mode & 0700);
    int listing = depth > 0 ? ::dup(folder) : -1;
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        std::string_view name = entry->d_name;
        struct stat item;
        if (name == "." || name == ".." || ::fstatat(folder, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        bool isFolder = S_ISDIR(item.st_mode);
        if (!isFolder && !(S_ISREG(item.st_mode) && item.st_nlink == 1 && (item.st_mode & 077) != 0))
            continue;
        int fd = ::openat(folder, entry->d_name,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                              (isFolder ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        // Only what was looked at: a name given to something else meanwhile is left alone.
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && opened.st_ino == item.st_ino && opened.st_dev == item.st_dev) {
            if (isFolder)
                keepPrivate(fd, depth - 1);
            else if (opened.st_nlink == 1)
                ::fchmod(fd, opened.st_mode & 0700);
        }
        ::close(fd);
    }
    ::closedir(entries);
}

// Makes the home and its layout. Every folder that can be made is, even after one that cannot; the error
// tells of the first. The layout's folders, made now or by an earlier version at the process's mask, and
// everything in them are closed to others: the board, the address book and the clipboard are the user's
// as much as the logins are.
bool makeLayout(const std::string& home, Ref<Error>* error)
{
    if (!makeFolder(home, error))
        return false;
    bool made = true;
    for (const char* folder :
         {"Documents", "Library", "Library/Caches", "Library/Preferences", "Library/Keychains", "Device"}) {
        if (!makeFolder(home + "/" + folder, made ? error : nullptr))
            made = false;
    }
    for (const char* folder : {"Documents", "Library", "Device"}) {
        int fd = ::open((home + "/" + folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            keepPrivate(fd, PrivateDepth);
            ::close(fd);
        }
    }
    return made;
}

} // namespace

std::optional<std::string> Sandbox::defaultHome()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::string(data) + "/velmo";
    if (const char* user = std::getenv("HOME"); user && *user)
        return std::string(user) + "/.local/share/velmo";
    return std::nullopt;
}

bool Sandbox::setHome(const std::string& path, Ref<Error>* error)
{
    std::lock_guard lock(homeMutex());
    homeValue() = path;
    return makeLayout(path, error);
}

std::string Sandbox::home()
{
    std::lock_guard lock(homeMutex());
    if (homeValue().empty()) {
        auto found = defaultHome();
        if (!found)
            raise(InternalInconsistencyException,
                  "the device has no home: neither HOME nor XDG_DATA_HOME is set, and none was given");
        homeValue() = *found;
        Ref<Error> error;
        if (!makeLayout(homeValue(), &error))
            log("the device's home %s could not be made: %s", homeValue(), error->localizedDescription());
    }
    return homeValue();
}

void Sandbox::removeStaleTemporaryFiles()
{
    std::string root = home();
    std::vector<std::string> folders{root};
    std::error_code code;
    for (std::filesystem::recursive_directory_iterator it(root, code), end; !code && it != end;
         it.increment(code)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            folders.push_back(it->path().string());
    }
    for (const auto& folder : folders)
        for (const auto& name : FileManager::removeStaleTemporaryFiles(folder))
            log("%s was removed: an interrupted save left it in %s", name, folder);
}

std::string Sandbox::documentsPath()
{
    return home() + "/Documents";
}
std::string Sandbox::cachesPath()
{
    return home() + "/Library/Caches";
}
std::string Sandbox::preferencesPath()
{
    return home() + "/Library/Preferences";
}
std::string Sandbox::keychainsPath()
{
    return home() + "/Library/Keychains";
}
std::string Sandbox::devicePath()
{
    return home() + "/Device";
}

} // namespace ns
