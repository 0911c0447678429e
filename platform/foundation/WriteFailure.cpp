/*
 * Turns a file-manager write error into a short phrase for the user, chosen by the POSIX code of
 * its underlying error, or by the file manager's own code when there is none.
 */
#include "foundation/WriteFailure.h"

#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <cerrno>

namespace ns {

std::string whyNotWritten(const Ref<Error>& error)
{
    if (!error)
        return "the device could not write it";
    auto posix = error->underlyingError();
    // Zero when there is no underlying POSIX error; unless it is remapped below, zero selects the
    // default case.
    int code = posix && posix->domain() == POSIXErrorDomain ? static_cast<int>(posix->code()) : 0;
    // Without the system's own error, the file manager's code says as much.
    if (code == 0 && error->code() == FileWriteOutOfSpaceError)
        code = ENOSPC;
    else if (code == 0 && error->code() == FileWriteNoPermissionError)
        code = EACCES;
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return "there is no space left on the device";
    case EACCES:
    case EPERM:
        return "its folder cannot be written";
    case EROFS:
        return "the device's storage can only be read";
    case ENOENT:
    case ENOTDIR:
        return "its folder is missing";
    case EFBIG:
        return "the file would be larger than the system allows";
    // Other codes keep the system's own description in parentheses.
    default:
        return posix ? "the device could not write it (" + posix->localizedDescription() + ")"
                     : std::string("the device could not write it");
    }
}

} // namespace ns
