#include "foundation/Sandbox.h"

#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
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

// Makes the home and its layout. Every folder that can be made is, even after one that cannot; the error
// tells of the first.
bool makeLayout(const std::string& home, Ref<Error>* error)
{
    if (!makeFolder(home, error))
        return false;
    bool made = true;
    for (const char* folder :
         {"Documents", "Library", "Library/Caches", "Library/Preferences", "Library/Keychains", "Device"}) {
        std::string path = home + "/" + folder;
        if (!makeFolder(path, made ? error : nullptr)) {
            made = false;
            continue;
        }
        // A Library made by an earlier version, at the process's mask, still holds files of that time that
        // others could read: its folders are closed now, though never through a link.
        if (folder[0] == 'L') {
            int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat info;
            if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0)
                ::fchmod(fd, info.st_mode & 0700);
            if (fd >= 0)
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
