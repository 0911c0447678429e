// The device's home as the user meets it: where velmo makes it, and what it does with a file of its own that
// is not what velmo wrote there. Each run is held to a minute on the wall clock by timeout(1), so that a run
// that would hang fails instead.
#include "VelmoRun.h"
#include "foundation/FileManager.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Status 124 is timeout(1)'s own: the run did not end within the minute.
constexpr int TimedOut = 124;

// Runs velmo on the script as velmo() does, with the environment and the options given, in the folder
// `directory`.
VelmoRun runGuarded(const testkit::TemporaryHome& home, const std::string& script, const std::string& options,
                    const std::string& environment = "", const std::string& directory = "")
{
    std::string command = "cd '" + (directory.empty() ? home.path() : directory) + "' && " + environment +
                          " timeout -k 5 60 '" VELMO_BINARY "' " + options + " " +
                          scriptOption(home, "home.script", script) + " 2>'" + home.file("stderr.txt") + "'";
    return runCommand(command, home.file("stderr.txt"));
}

mode_t modeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A pipe (or a link) where velmo keeps a file of its own: velmo neither waits on it nor reads through it,
// says so, ends, and keeps it aside under a name of its own rather than writing over it.
TEST(HomeFilesScript, APipeInPlaceOfAFileOfTheHomeIsSetAsideAndTheRunEnds)
{
    struct Row
    {
        const char* name;
        std::string place; // in the device's folder
        std::string aside; // where the pipe or the link is kept
        std::string says;  // in velmo's log
        std::string script;
        std::string linkTo{}; // a link to this in its place, not a pipe
        std::string holds{};  // what a new file in its place holds after the run
    } rows[] = {
        {"the preferences", "Library/Preferences/com.velmo.speeddial.plist",
         "Library/Preferences/com.velmo.speeddial.corrupt.plist", "it is a pipe, not a file", "wait 1\n"},
        {"the offline queue's list", "Library/Caches/SHK/SHKOfflineQueue.plist",
         "Library/Caches/SHK/SHKOfflineQueue.corrupt.plist", "it is a pipe, not a file", "wait 1\n"},
        {"the address book", "Device/Contacts.vcf", "Device/Contacts.damaged.vcf", "it is a pipe, not a file",
         "wait 1\n"},
        {"a tile's image", "Documents/image001.png", "Documents/image001.damaged.png",
         "it is a pipe, not a file", "wait 1\ndump\n"},
        {"the addresses handed to the device", "Device/opened-urls.log", "Device/opened-urls.damaged.log",
         "it is a pipe, not a file", "wait 0.5\npress heart\nwait 0.5\n", "", "itms-apps://"},
        {"a device linked in place of the addresses handed on", "Device/opened-urls.log",
         "Device/opened-urls.damaged.log", "it is a link, which is not followed",
         "wait 0.5\npress heart\nwait 0.5\n", "/dev/zero", "itms-apps://"},
        {"a link to nothing in place of the address book", "Device/Contacts.vcf",
         "Device/Contacts.damaged.vcf", "it is a link, which is not followed", "wait 1\n",
         "nowhere/Contacts.vcf"},
    };
    std::string board =
        ns::FileManager::stringWithContentsOfFile(std::string(VELMO_FIXTURES) + "/board/main-small.xml")
            .value_or("");
    ASSERT_NE(board.find("contact-withoutphoto.png"), std::string::npos);
    board.replace(board.find("contact-withoutphoto.png"), 24, "image001.png");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        std::string device = home.file("device");
        std::string place = device + "/" + row.place;
        ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(place.substr(0, place.rfind('/')), true));
        ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(device + "/Documents", true));
        ASSERT_TRUE(ns::FileManager::writeAtomically(device + "/Documents/main.xml", board));
        if (!row.linkTo.empty())
            ASSERT_EQ(::symlink(row.linkTo.c_str(), place.c_str()), 0);
        else
            ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);

        VelmoRun run = runGuarded(home, row.script, "--home '" + device + "'");
        ASSERT_NE(run.status, TimedOut) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(row.aside.substr(row.aside.rfind('/') + 1)), std::string::npos) << run.err;
        EXPECT_EQ(fs::symlink_status(device + "/" + row.aside).type(),
                  row.linkTo.empty() ? fs::file_type::fifo : fs::file_type::symlink);
        EXPECT_NE(fs::symlink_status(place).type(), fs::file_type::fifo);
        if (!row.holds.empty()) {
            EXPECT_EQ(fs::symlink_status(place).type(), fs::file_type::regular);
            EXPECT_EQ(modeOf(place), 0600u);
            EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(place).value_or("").rfind(row.holds, 0), 0u);
        }
    }
}

// What velmo keeps of the user's logins and shares is the user's alone, in folders of the user's alone; a
// home it makes is too, while a home that was there keeps its mode.
TEST(HomeFilesScript, TheHomesPrivateFilesAreTheUsersAlone)
{
    testkit::TemporaryHome home;
    std::string device = home.file("made/device");
    // An earlier version's preferences, open to others.
    std::string preferences = device + "/Library/Preferences/com.velmo.speeddial.plist";
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(device + "/Library/Preferences", true, nullptr, 0755));
    ASSERT_EQ(::chmod(home.file("made").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0755), 0);
    ASSERT_TRUE(
        ns::FileManager::writeAtomically(preferences, std::string("<plist><dict/></plist>"), nullptr, 0644));
    ASSERT_EQ(::chmod(preferences.c_str(), 0644), 0);

    VelmoRun run = runGuarded(home, "wait 1\n", "--home '" + device + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(preferences), 0600u);
    for (const char* folder : {"Library", "Library/Caches", "Library/Preferences", "Library/Keychains"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(device + "/" + folder), 0700u);
    }
    EXPECT_EQ(modeOf(device), 0755u); // there before: the user's choice

    std::string fresh = home.file("new/home");
    run = runGuarded(home, "wait 1\n", "--home '" + fresh + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(home.file("new")), 0700u);
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(modeOf(fresh + "/Library/Preferences/com.velmo.speeddial.plist"), 0600u);
}

// Without HOME and XDG_DATA_HOME there is no folder of the user's own to make the home in: velmo says so
// and ends before making anything.
TEST(HomeFilesScript, WithoutAHomeVelmoSaysSoAndEnds)
{
    testkit::TemporaryHome home;
    std::string here = home.file("here");
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(here, true));
    VelmoRun run = runGuarded(home, "wait 1\n", "", "env -u HOME -u XDG_DATA_HOME", here);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("HOME"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--home"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(here));

    // A relative XDG_DATA_HOME is no home either; with HOME set, the home is made there.
    run = runGuarded(home, "wait 1\n", "", "env -u HOME XDG_DATA_HOME=data", here);
    EXPECT_EQ(run.status, 1) << run.err;
    run = runGuarded(home, "wait 1\n", "", "env -u XDG_DATA_HOME HOME='" + here + "'", here);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_directory(here + "/.local/share/velmo/Library/Keychains"));
}

// A home that cannot be made is told as the folder that stands in the way or cannot be made, and why.
TEST(HomeFilesScript, AHomeThatCannotBeMadeIsToldAsItsFolderAndWhy)
{
    testkit::TemporaryHome home;
    std::string file = home.file("file"), closed = home.file("closed");
    ASSERT_TRUE(ns::FileManager::writeAtomically(file, std::string("not a folder")));
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(closed, true));
    ASSERT_EQ(::chmod(closed.c_str(), 0500), 0);
    struct Row
    {
        std::string home;
        std::string says;
    } rows[] = {
        {file + "/home",
         "velmo: the home " + file + "/home cannot be used: " + file + " is in the way: it is not a folder"},
        {closed + "/home", "velmo: the home " + closed + "/home cannot be used: the folder " + closed +
                               "/home could not be made: Permission denied"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.home);
        if (row.home.rfind(closed, 0) == 0 && ::geteuid() == 0)
            continue; // the superuser makes folders anywhere
        VelmoRun run = runGuarded(home, "wait 1\n", "--home '" + row.home + "'");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Contacts.vcf"), std::string::npos) << run.err;
    }
    ::chmod(closed.c_str(), 0700);
}

} // namespace
