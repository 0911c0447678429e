/*
 * Tests FileManager's static file operations inside a TemporaryHome: existence checks, making and
 * listing folders, copying, moving, reading, appending, atomic writes, setting items aside and
 * sweeping temporary files left by interrupted saves. Reads and appends that must refuse pipes,
 * devices, links and second names are first tried in a BoundedChild, a forked process with CPU,
 * memory and wall-clock limits, so a hang or runaway read ends there. Only a case that passed in
 * the child is repeated in this process to check its error. Errors come back through an optional
 * Ref<Error>, with a code and a localized description that names the reason.
 */
#include "foundation/FileManager.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/Sandbox.h"
#include "testing/BoundedChild.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ns;

// What stands at a path: a link counts as an item even when it leads nowhere, and only a file of bytes is a
// regular file.
TEST(FileManager, TellsLinksThatLeadNowhereAndWhatIsNoRegularFile)
{
    testkit::TemporaryHome home;
    std::string file = home.file("file.txt"), pipe = home.file("pipe"), nowhere = home.file("nowhere");
    ASSERT_TRUE(FileManager::writeAtomically(file, "x"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(home.file("missing").c_str(), nowhere.c_str()), 0);
    // itemExistsAtPath looks at the link itself, while fileExistsAtPath and attributesOfItemAtPath
    // follow it to the missing target.
    EXPECT_TRUE(FileManager::itemExistsAtPath(nowhere));
    EXPECT_FALSE(FileManager::fileExistsAtPath(nowhere));
    EXPECT_FALSE(FileManager::attributesOfItemAtPath(nowhere));
    EXPECT_FALSE(FileManager::itemExistsAtPath(home.file("missing")));
    // Only the file is a regular file; the pipe and the home folder are items but not regular
    // files.
    EXPECT_TRUE(FileManager::attributesOfItemAtPath(file)->isRegularFile);
    EXPECT_FALSE(FileManager::attributesOfItemAtPath(pipe)->isRegularFile);
    EXPECT_FALSE(FileManager::attributesOfItemAtPath(home.path())->isRegularFile);
}

TEST(FileManager, CreatesListsCopiesMovesAndRemoves)
{
    testkit::TemporaryHome home;
    std::string deep = home.file("a/b/c");
    Ref<Error> error;
    // Without intermediate folders, a path whose parents are missing fails and sets the error.
    EXPECT_FALSE(FileManager::createDirectoryAtPath(deep, false, &error));
    EXPECT_TRUE(error);
    ASSERT_TRUE(FileManager::createDirectoryAtPath(deep, true));
    // With intermediates, a folder that already exists counts as success.
    EXPECT_TRUE(FileManager::createDirectoryAtPath(deep, true)); // already there is fine
    bool isDirectory = false;
    EXPECT_TRUE(FileManager::fileExistsAtPath(deep, &isDirectory));
    EXPECT_TRUE(isDirectory);

    ASSERT_TRUE(FileManager::writeAtomically(deep + "/one.txt", "one"));
    ASSERT_TRUE(FileManager::writeAtomically(deep + "/two.txt", "two"));
    EXPECT_TRUE(FileManager::fileExistsAtPath(deep + "/one.txt", &isDirectory));
    EXPECT_FALSE(isDirectory);
    // The listing gives names, not paths, and the test expects them in this order.
    EXPECT_EQ(FileManager::contentsOfDirectoryAtPath(deep), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(FileManager::attributesOfItemAtPath(deep + "/two.txt")->size, 3u);

    ASSERT_TRUE(FileManager::copyItemAtPath(deep + "/one.txt", deep + "/copy.txt"));
    // Copying onto an existing file fails with FileWriteFileExistsError and leaves the target's
    // content as it was.
    EXPECT_FALSE(FileManager::copyItemAtPath(deep + "/one.txt", deep + "/two.txt", &error));
    EXPECT_EQ(error->code(), FileWriteFileExistsError);
    EXPECT_EQ(FileManager::stringWithContentsOfFile(deep + "/two.txt"), "two");
    ASSERT_TRUE(FileManager::moveItemAtPath(deep + "/copy.txt", home.file("moved.txt")));
    EXPECT_FALSE(FileManager::fileExistsAtPath(deep + "/copy.txt"));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(home.file("moved.txt")), "one");

    // Removing a folder also removes what it holds. Removing it again fails, and listing a missing
    // folder gives null.
    ASSERT_TRUE(FileManager::removeItemAtPath(home.file("a")));
    EXPECT_FALSE(FileManager::fileExistsAtPath(home.file("a")));
    EXPECT_FALSE(FileManager::removeItemAtPath(home.file("a"), &error));
    EXPECT_FALSE(FileManager::contentsOfDirectoryAtPath(home.file("a")));
}

TEST(FileManager, ReadsBytesAndUtf8TextOrNothing)
{
    testkit::TemporaryHome home;
    ASSERT_TRUE(FileManager::writeAtomically(home.file("text"), "caf\xc3\xa9"));
    // The length is given so that the embedded zero byte is written too.
    ASSERT_TRUE(FileManager::writeAtomically(home.file("bytes"), std::string_view("\xff\x00\xfe", 3)));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(home.file("text")), "café");
    EXPECT_EQ(FileManager::contentsAtPath(home.file("bytes"))->length(), 3u);
    // Bytes that are not UTF-8 give no string, though contentsAtPath reads them.
    EXPECT_FALSE(FileManager::stringWithContentsOfFile(home.file("bytes")));
    Ref<Error> error;
    EXPECT_FALSE(FileManager::contentsAtPath(home.file("missing"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), FileReadNoSuchFileError);
    // A folder yields no data.
    EXPECT_FALSE(FileManager::contentsAtPath(home.path()));
}

// What is not a regular file within the caller's bound is refused at once, never waited on or read
// without end: each read runs in a child that the kernel stops if it hangs or grows.
TEST(FileManager, ReadsOnlyARegularFileWithinTheBoundAndNeverWaits)
{
    testkit::TemporaryHome home;
    std::string file = home.file("file"), pipe = home.file("pipe"), zero = home.file("zero"),
                nowhere = home.file("nowhere"), toFile = home.file("to-file"), large = home.file("large");
    ASSERT_TRUE(FileManager::writeAtomically(file, "0123456789"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(::symlink(home.file("missing").c_str(), nowhere.c_str()), 0);
    // Below, writeAtomically's result picks the path: on failure, truncate gets an empty path and
    // fails, so the assert stops there. Extending the file to DefaultReadLimit + 1 puts it one
    // byte past the default bound, which a later row shows as 1,073,741,824 bytes.
    ASSERT_EQ(::symlink(file.c_str(), toFile.c_str()), 0);
    // Sparse: no room on the disk for a file beyond the default bound.
    ASSERT_EQ(::truncate(FileManager::writeAtomically(large, "x") ? large.c_str() : "", DefaultReadLimit + 1),
              0);

    // Both allow exactly 10 bytes, the file's length, and differ only in whether a link at the
    // path is followed.
    const ReadOptions own{.limit = 10, .followLinks = false};
    const ReadOptions followed{.limit = 10, .followLinks = true};
    struct Row
    {
        const char* name;
        std::string path;
        ReadOptions options;
        long code; // 0: read whole
        const char* says;
    } rows[] = {
        {"a file at the bound", file, own, 0, ""},
        {"a link to a file, followed", toFile, followed, 0, ""},
        {"a file past the bound",
         file,
         {.limit = 9, .followLinks = false},
         FileReadTooLargeError,
         "more than the 9 bytes"},
        {"a file past the default bound", large, {}, FileReadTooLargeError, "more than the 1073741824 bytes"},
        {"a pipe", pipe, followed, FileReadUnknownError, "it is a pipe, not a file"},
        {"a link to a device, followed", zero, followed, FileReadUnknownError, "it is a device, not a file"},
        {"a link to a device", zero, own, FileReadUnknownError, "it is a link, which is not followed"},
        {"a link to a file", toFile, own, FileReadUnknownError, "it is a link, which is not followed"},
        {"a link to nothing", nowhere, own, FileReadUnknownError, "it is a link, which is not followed"},
        {"a link to nothing, followed", nowhere, followed, FileReadNoSuchFileError, "No such file"},
        {"a folder", home.path(), followed, FileReadUnknownError, "it is a folder, not a file"},
        {"nothing", home.file("missing"), own, FileReadNoSuchFileError, "No such file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The read runs in a forked child, which returns true only when data comes back for
        // exactly the rows expected to read. A pipe or device that blocks or streams without end
        // is stopped by the limits of 10 CPU seconds, 2 GiB of address space and 20 seconds of
        // wall time.
        auto outcome = testkit::BoundedChild::run(
            [&] {
                return (FileManager::contentsAtPath(row.path, row.options) != nullptr) == (row.code == 0);
            },
            {.cpuSeconds = 10, .addressSpaceBytes = std::size_t(2) << 30, .wallSeconds = 20});
        EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        // A failed child means the read hung, grew or succeeded where it should not, so repeating
        // it here could stall the test run.
        if (!outcome.exited || outcome.status != 0)
            continue; // it hung, grew or read what it should not: not to be tried in this process
        Ref<Error> error;
        auto data = FileManager::contentsAtPath(row.path, row.options, &error);
        if (row.code == 0) {
            ASSERT_TRUE(data);
            // A limit of 10 equals the file's length, so the whole file is read; the limit of 9 in
            // another row refuses it.
            EXPECT_EQ(data->view(), "0123456789");
            continue;
        }
        EXPECT_FALSE(data);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), row.code);
        // Each refusal's description names the reason: the bound in bytes or the kind of item
        // found.
        EXPECT_NE(error->localizedDescription().find(row.says), std::string::npos)
            << error->localizedDescription();
    }
    // Each is still there, as it was.
    EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo);
    // Refusing left the pipe a pipe and the link still leading to /dev/zero.
    EXPECT_EQ(std::filesystem::read_symlink(zero), "/dev/zero");
}

// A log is appended to line by line: a new file is the user's alone, a wider one is narrowed, and nothing
// but a regular file with one name is written, nor waited on.
TEST(FileManager, AppendsOnlyToARegularFileWithOneNameAndNeverWaits)
{
    testkit::TemporaryHome home;
    std::string made = home.file("made.log"), open = home.file("open.log");
    // A new log is created on the first append, and the second call adds to it.
    ASSERT_TRUE(FileManager::appendToFile(made, "one\n"));
    ASSERT_TRUE(FileManager::appendToFile(made, "two\n"));
    // Created with mode 0644, wider than a log's, to show that appendToFile narrows it.
    ASSERT_TRUE(FileManager::writeAtomically(open, "old\n", nullptr, 0644));
    ASSERT_TRUE(FileManager::appendToFile(open, "new\n"));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(made), "one\ntwo\n");
    EXPECT_EQ(FileManager::stringWithContentsOfFile(open), "old\nnew\n");
    for (const auto& path : {made, open}) {
        // Both end at 0600, the created one from the start and the existing one narrowed; neither
        // counts as foreign.
        EXPECT_EQ(FileManager::attributesOfItemAtPath(path)->mode, 0600u) << path;
        EXPECT_FALSE(FileManager::isForeignItemAtPath(path)) << path;
    }

    std::string other = home.file("other"), pipe = home.file("pipe"), zero = home.file("zero"),
                toFile = home.file("to-file"), nowhere = home.file("nowhere"), twin = home.file("twin");
    ASSERT_TRUE(FileManager::writeAtomically(other, "someone else's\n"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), toFile.c_str()), 0);
    ASSERT_EQ(::symlink(home.file("missing").c_str(), nowhere.c_str()), 0);
    // A hard link gives "other" a second name, twin, so appending through either name would change
    // the same file.
    ASSERT_EQ(::link(other.c_str(), twin.c_str()), 0);
    struct Row
    {
        const char* name;
        std::string path;
        const char* says;
    } rows[] = {
        {"a pipe", pipe, "it is a pipe, not a file"},
        {"a link to a device", zero, "it is a link, which is not followed"},
        {"a link to a file", toFile, "it is a link, which is not followed"},
        {"a link to nothing", nowhere, "it is a link, which is not followed"},
        {"a folder", home.path(), "it is a folder, not a file"},
        {"another name of a file", twin, "it has another name too"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The child returns true only if the append is refused. No address-space limit is given
        // here, so only CPU and wall time bound it.
        auto outcome = testkit::BoundedChild::run([&] { return !FileManager::appendToFile(row.path, "x\n"); },
                                                  {.cpuSeconds = 10, .wallSeconds = 20});
        EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        if (!outcome.exited || outcome.status != 0)
            continue; // it hung or wrote: not to be tried in this process
        Ref<Error> error;
        // Repeated here to read the error, now that the child has shown the call returns.
        EXPECT_FALSE(FileManager::appendToFile(row.path, "x\n", &error));
        ASSERT_TRUE(error);
        EXPECT_NE(error->localizedDescription().find(row.says), std::string::npos)
            << error->localizedDescription();
        // Every refused item counts as foreign.
        EXPECT_TRUE(FileManager::isForeignItemAtPath(row.path));
    }
    // Neither the link to "other" nor its second name changed it, and the link to nothing created
    // no file.
    EXPECT_EQ(FileManager::stringWithContentsOfFile(other), "someone else's\n");
    EXPECT_FALSE(FileManager::itemExistsAtPath(home.file("missing")));
    EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo);
}

// What cannot be read is moved out of the way whole, as what it is, under a name no earlier one has.
TEST(FileManager, SetsAsideWhatStandsAtAPathUnderAFreeName)
{
    testkit::TemporaryHome home;
    std::string list = home.file("queue.plist"), bare = home.file("data"), hidden = home.file(".hidden");
    ASSERT_TRUE(FileManager::writeAtomically(list, "first"));
    // The tag goes before the last extension, so queue.plist becomes queue.corrupt.plist.
    EXPECT_EQ(FileManager::setItemAside(list, "corrupt"), home.file("queue.corrupt.plist"));
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    // Each later item at the same path takes the next free number, -2 then -3, and is moved as
    // what it is: the pipe stays a pipe and the link a link.
    EXPECT_EQ(FileManager::setItemAside(list, "corrupt"), home.file("queue.corrupt-2.plist"));
    ASSERT_EQ(::symlink("/dev/zero", list.c_str()), 0);
    EXPECT_EQ(FileManager::setItemAside(list, "corrupt"), home.file("queue.corrupt-3.plist"));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(home.file("queue.corrupt.plist")), "first");
    EXPECT_EQ(std::filesystem::symlink_status(home.file("queue.corrupt-2.plist")).type(),
              std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::read_symlink(home.file("queue.corrupt-3.plist")), "/dev/zero");
    EXPECT_FALSE(FileManager::itemExistsAtPath(list));

    ASSERT_TRUE(FileManager::writeAtomically(bare, "x"));
    // With no extension the tag is appended, and the leading dot of .hidden does not count as one.
    EXPECT_EQ(FileManager::setItemAside(bare, "damaged"), home.file("data.damaged"));
    ASSERT_TRUE(FileManager::writeAtomically(hidden, "x"));
    EXPECT_EQ(FileManager::setItemAside(hidden, "damaged"), home.file(".hidden.damaged"));

    Ref<Error> error;
    EXPECT_FALSE(FileManager::setItemAside(home.file("missing"), "damaged", &error));
    ASSERT_TRUE(error);
    // With nothing to move, the call gives FileNoSuchFileError and no path.
    EXPECT_EQ(error->code(), FileNoSuchFileError);
}

// A folder that cannot be made is named, whichever of the path's folders it is.
TEST(FileManager, NamesTheFolderThatCannotBeMade)
{
    testkit::TemporaryHome home;
    std::string file = home.file("file");
    ASSERT_TRUE(FileManager::writeAtomically(file, "x"));
    // Whether the file blocks the last folder or one in the middle, the error's FilePathErrorKey
    // names that file, not the folder asked for.
    for (const auto& path : {file + "/home", file + "/a/b"}) {
        SCOPED_TRACE(path);
        Ref<Error> error;
        EXPECT_FALSE(FileManager::createDirectoryAtPath(path, true, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->userInfo()->stringForKey(FilePathErrorKey), file); // the file in the way
    }
    // The given mode, 0700, applies to each folder made along the path.
    ASSERT_TRUE(FileManager::createDirectoryAtPath(home.file("a/b"), true, nullptr, 0700));
    EXPECT_EQ(FileManager::attributesOfItemAtPath(home.file("a"))->mode, 0700u);
    EXPECT_EQ(FileManager::attributesOfItemAtPath(home.file("a/b"))->mode, 0700u);
}

TEST(FileManager, FailedAtomicWriteLeavesTheOldFileIntact)
{
    testkit::TemporaryHome home;
    std::string folder = home.file("locked");
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder, true));
    std::string path = folder + "/board.xml";
    ASSERT_TRUE(FileManager::writeAtomically(path, "old contents"));
    ::chmod(path.c_str(), 0600);

    // Onto a path that is a folder, and into a folder where nothing can be created.
    Ref<Error> error;
    // Writing onto a folder fails in CocoaErrorDomain and leaves the folder in place.
    EXPECT_FALSE(FileManager::writeAtomically(home.file("Documents"), "new", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), CocoaErrorDomain);
    bool isDirectory = false;
    EXPECT_TRUE(FileManager::fileExistsAtPath(home.file("Documents"), &isDirectory) && isDirectory);

    if (::geteuid() != 0) { // the superuser writes anywhere
        // Mode 0500 lets the folder be read but nothing be created in it, so the temporary file
        // cannot be made and the write fails with FileWriteNoPermissionError.
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        error = nullptr;
        EXPECT_FALSE(FileManager::writeAtomically(path, "new contents", &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), FileWriteNoPermissionError);
        ::chmod(folder.c_str(), 0700);
    }
    EXPECT_EQ(FileManager::stringWithContentsOfFile(path), "old contents");
    // The failed writes left no temporary files behind in the folder.
    EXPECT_EQ(FileManager::contentsOfDirectoryAtPath(folder), (std::vector<std::string>{"board.xml"}));

    // A successful replacement keeps the file's mode where it is narrower than the one asked for, and
    // narrows it where it is wider.
    ASSERT_TRUE(FileManager::writeAtomically(path, "new contents"));
    EXPECT_EQ(FileManager::stringWithContentsOfFile(path), "new contents");
    EXPECT_EQ(FileManager::attributesOfItemAtPath(path)->mode, 0600u);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Here 0644 is wider than the 0600 asked for, so the new file comes out at 0600.
    ASSERT_TRUE(FileManager::writeAtomically(path, "private", nullptr, 0600));
    EXPECT_EQ(FileManager::attributesOfItemAtPath(path)->mode, 0600u);
}

// Another process saving into the folder holds its temporary file locked until the rename: the sweep of
// a process starting meanwhile leaves that file alone and removes only what no writer holds.
TEST(FileManager, TheSweepLeavesATemporaryFileThatALiveWriterHolds)
{
    testkit::TemporaryHome home;
    std::string folder = home.file("Documents");
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder, true));
    std::string live = folder + "/.main.xml.Live01";
    std::string stale = folder + "/.main.xml.Stale1";
    ASSERT_TRUE(FileManager::writeAtomically(live, "being written"));
    ASSERT_TRUE(FileManager::writeAtomically(stale, "left behind"));
    // An exclusive flock on the live file is what marks it as held by a writer.
    int writer = ::open(live.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    // The sweep returns the names it removed, and the locked file is not among them.
    EXPECT_EQ(FileManager::removeStaleTemporaryFiles(folder), std::vector<std::string>{".main.xml.Stale1"});
    EXPECT_TRUE(FileManager::fileExistsAtPath(live));
    EXPECT_FALSE(FileManager::fileExistsAtPath(stale));
    // Once its writer has gone, it is stale too.
    ::close(writer);
    // Closing the descriptor drops the lock, so the next sweep removes the file.
    EXPECT_EQ(FileManager::removeStaleTemporaryFiles(folder), std::vector<std::string>{".main.xml.Live01"});
}

TEST(FileManager, StaleTemporaryFilesOfAtomicWritesAreRemovedAtStartUp)
{
    testkit::TemporaryHome home;
    struct Row
    {
        const char* path;
        bool removed;
    };
    // A removable name is a dot, the saved file's name, a dot and six letters or digits. The rows
    // spread over Documents, Library/Preferences, Device and Device/Mail.
    const Row rows[] = {
        {"Documents/.main.xml.Ab3dE9", true},
        {"Documents/.image001.png.zzzzzz", true},
        {"Library/Preferences/.com.velmo.plist.000000", true},
        {"Device/.Contacts.vcf.ids.aB1cD2", true},
        {"Device/Mail/.mail-1.eml.QwErTy", true},
        {"Documents/main.xml", false},
        {"Documents/main.xml.unreadable", false},
        {"Documents/.main.xml", false},
        {"Documents/.main.xml.Ab3dE", false},  // five characters: not made by the atomic write
        {"Documents/.main.xml.Ab3d-9", false}, // not a letter or digit
        {"Documents/main.xml.Ab3dE9", false},  // no leading dot
        {"Documents/.hidden", false},
    };
    for (const auto& row : rows) {
        std::string path = home.file(row.path);
        ASSERT_TRUE(FileManager::createDirectoryAtPath(path.substr(0, path.rfind('/')), true));
        // Written with writeAtomically, so each test file is a regular file like one a save would
        // leave.
        ASSERT_TRUE(FileManager::writeAtomically(path, "x"));
    }
    // A folder of that shape is not a temporary file, and is left alone.
    ASSERT_TRUE(FileManager::createDirectoryAtPath(home.file("Documents/.folder.abcdef"), true));
    // Nor is anything a link leads to outside the home.
    testkit::TemporaryHome outside;
    std::string elsewhere = outside.file("Documents/.kept.ABCDEF");
    ASSERT_TRUE(FileManager::writeAtomically(elsewhere, "x"));
    // A link inside Documents leads to the other home's Documents, where a file of the removable
    // shape sits.
    ASSERT_EQ(::symlink(outside.file("Documents").c_str(), home.file("Documents/link").c_str()), 0);
    // setHome points the sweep at this test's home, since removeStaleTemporaryFiles takes no path.
    ns::Sandbox::setHome(home.path());

    ns::LogCapture log;
    ns::Sandbox::removeStaleTemporaryFiles();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(FileManager::fileExistsAtPath(home.file(row.path)), !row.removed);
    }
    // Each removal is logged with the file's name and its folder.
    EXPECT_TRUE(log.contains(".main.xml.Ab3dE9 was removed: an interrupted save left it in " +
                             home.file("Documents")));
    EXPECT_TRUE(FileManager::fileExistsAtPath(home.file("Documents/.folder.abcdef")));
    // The sweep did not follow the link into the other home.
    EXPECT_TRUE(FileManager::fileExistsAtPath(elsewhere));
}
