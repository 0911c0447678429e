#pragma once

#include "foundation/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ns {

class Data;
class Error;

inline constexpr const char* CocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* POSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* FilePathErrorKey = "NSFilePath";

// The file errors callers tell apart.
inline constexpr long FileNoSuchFileError = 4;
inline constexpr long FileReadUnknownError = 256;
inline constexpr long FileReadNoPermissionError = 257;
inline constexpr long FileReadCorruptFileError = 259;
inline constexpr long FileReadNoSuchFileError = 260;
inline constexpr long FileReadTooLargeError = 263;
inline constexpr long FileWriteUnknownError = 512;
inline constexpr long FileWriteNoPermissionError = 513;
inline constexpr long FileWriteFileExistsError = 516;
inline constexpr long FileWriteOutOfSpaceError = 640;

// What a read takes in unless its caller gives a bound of its own: far beyond any file the device reads, so
// that only a file that never ends (a device, a runaway writer) meets it.
inline constexpr uint64_t DefaultReadLimit = uint64_t(1) << 30;

// How a file is read. A file of the device's own in its home is read with followLinks false: the device
// never puts a link there, so one that stands there was put by someone else and may lead anywhere.
struct ReadOptions
{
    uint64_t limit = DefaultReadLimit; // a longer file is refused whole
    bool followLinks = true;
};

// Files and folders of the sandbox. Every write goes through a temporary file in the same folder that is
// flushed and renamed over the target, so a reader sees the old contents or the new, never a mix.
class FileManager
{
public:
    struct Attributes
    {
        uint64_t size = 0;
        mode_t mode = 0; // permission bits
        bool isDirectory = false;
        bool isRegularFile = false;  // not a folder, device, pipe or socket
        double modificationDate = 0; // seconds since 1970
    };

    // Whether a file or folder is there, a link followed to what it leads to.
    static bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr);
    // Whether anything stands at the path, a link that leads nowhere included.
    static bool itemExistsAtPath(const std::string& path);
    // Creates the folder with the mode (less the process's mask); with intermediates also its missing
    // parents, with the same mode, and an existing folder is fine. The error names the folder that could not
    // be made, which may be one of the parents. What the device keeps is its user's alone, so a folder is
    // made for the user alone unless its caller asks otherwise.
    static bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                      Ref<Error>* error = nullptr, mode_t mode = 0700);
    // Removes a file, or a folder with everything in it.
    static bool removeItemAtPath(const std::string& path, Ref<Error>* error = nullptr);
    // The names in a folder (not "." and ".."), sorted; nothing when it cannot be read.
    static std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path,
                                                                             Ref<Error>* error = nullptr);
    // Copy and move fail when the destination exists.
    static bool copyItemAtPath(const std::string& from, const std::string& to, Ref<Error>* error = nullptr);
    static bool moveItemAtPath(const std::string& from, const std::string& to, Ref<Error>* error = nullptr);
    static std::optional<Attributes> attributesOfItemAtPath(const std::string& path,
                                                            Ref<Error>* error = nullptr);

    // The whole file, or nothing and why. Only a regular file is read, and never waited for: a folder, a
    // pipe, a device or a socket is refused at once, as is a file longer than the bound and, unless the
    // options follow links, a link (one that leads nowhere included). Nothing there at all gives
    // FileReadNoSuchFileError; anything else that stands there and is refused gives another code.
    static Ref<Data> contentsAtPath(const std::string& path, Ref<Error>* error = nullptr);
    static Ref<Data> contentsAtPath(const std::string& path, const ReadOptions& options,
                                    Ref<Error>* error = nullptr);
    // The file as UTF-8 text; nothing when it cannot be read or is not valid UTF-8.
    static std::optional<std::string> stringWithContentsOfFile(const std::string& path,
                                                               Ref<Error>* error = nullptr);

    // Writes atomically. The new file takes `mode`, or the mode of the file it replaces where that is
    // narrower: a file made private stays so, and no file is left wider than its writer asks; unless the
    // caller asks otherwise it is the user's alone, whatever the process's mask. On failure the old file is
    // untouched, no temporary file is left behind and the error says why.
    static bool writeAtomically(const std::string& path, std::string_view bytes, Ref<Error>* error = nullptr,
                                mode_t mode = 0600);
    static bool writeAtomically(const std::string& path, const Data& data, Ref<Error>* error = nullptr,
                                mode_t mode = 0600);

    // Appends the bytes to the file in one write, so that a reader sees all of them or none, and makes the
    // file with `mode` when nothing is there; a wider mode of the file there is narrowed to it. Only a
    // regular file with no other name is written: a link (never followed), a folder, a pipe or a device, and
    // a file that is also another file's name, are refused at once, and isForeignItemAtPath then says so.
    static bool appendToFile(const std::string& path, std::string_view bytes, Ref<Error>* error = nullptr,
                             mode_t mode = 0600);
    // Whether something that is not a regular file with no other name stands at the path: a link (one that
    // leads nowhere included), a folder, a pipe, a device or a socket, or a file with another name too.
    static bool isForeignItemAtPath(const std::string& path);

    // Moves what stands at the path (a file, a link as the link it is, a pipe, a folder) out of the way to
    // the first free name of "name.TAG.ext", "name.TAG-2.ext" and on in the same folder ("name.TAG" when the
    // name has no extension), so that nothing written at the path later replaces it. Nothing is ever
    // replaced by the move. The new path, or nothing and why.
    static std::optional<std::string> setItemAside(const std::string& path, std::string_view tag,
                                                   Ref<Error>* error = nullptr);
    // Sets the item aside as setItemAside does and says what became of it, for a log line: "it was kept as
    // NAME" (the new name in the same folder) or "it could not be set aside either (why)".
    static std::string setItemAsideSaying(const std::string& path, std::string_view tag);

    // Removes from the folder what interrupted atomic writes left there: files named "." + name + "." and
    // six letters or digits that no live writer holds (a write keeps an advisory lock on its temporary file
    // until the rename), so another process's save under way is left alone. Gives the names removed.
    static std::vector<std::string> removeStaleTemporaryFiles(const std::string& folder);
    static bool isTemporaryFileName(std::string_view name);

    // An error in the Cocoa domain for a failed system call, with the POSIX error underneath.
    static Ref<Error> errorForErrno(int code, const std::string& path, bool writing);
};

} // namespace ns
