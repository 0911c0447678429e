#include "foundation/WriteFailure.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// What the user is told of a write that failed names its cause in the user's words.
TEST(WriteFailure, TheCauseIsToldInTheUsersWords)
{
    struct Row
    {
        const char* name;
        ns::Ref<ns::Error> error;
        const char* told;
    };
    const Row rows[] = {
        {"a full disk", ns::FileManager::errorForErrno(ENOSPC, "/d/main.xml", true),
         "there is no space left on the device"},
        {"a quota used up", ns::FileManager::errorForErrno(EDQUOT, "/d/main.xml", true),
         "there is no space left on the device"},
        {"a folder not the user's", ns::FileManager::errorForErrno(EACCES, "/d/main.xml", true),
         "its folder cannot be written"},
        {"an immutable folder", ns::FileManager::errorForErrno(EPERM, "/d/main.xml", true),
         "its folder cannot be written"},
        {"a storage mounted to be read", ns::FileManager::errorForErrno(EROFS, "/d/main.xml", true),
         "the device's storage can only be read"},
        {"no folder", ns::FileManager::errorForErrno(ENOENT, "/d/main.xml", true), "its folder is missing"},
        {"a file where the folder was", ns::FileManager::errorForErrno(ENOTDIR, "/d/main.xml", true),
         "its folder is missing"},
        {"a file-size limit", ns::FileManager::errorForErrno(EFBIG, "/d/main.xml", true),
         "the file would be larger than the system allows"},
        {"a failing disk", ns::FileManager::errorForErrno(EIO, "/d/main.xml", true),
         "the device could not write it (Input/output error)"},
        {"out of space, without its system error",
         ns::Error::withDescription(ns::CocoaErrorDomain, ns::FileWriteOutOfSpaceError, "full"),
         "there is no space left on the device"},
        {"no error at all", nullptr, "the device could not write it"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ns::whyNotWritten(row.error), row.told);
    }
}

} // namespace
