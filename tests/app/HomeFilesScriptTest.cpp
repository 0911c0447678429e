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
#include <vector>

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
// says so, ends, and keeps it aside under a name of its own rather than writing over it. A file of its own
// that cannot grow (a full disk, here a file-size limit) is said too, and kept as it is, while what it was
// written for goes on.
TEST(HomeFilesScript, APipeInPlaceOfAFileOfTheHomeIsSetAsideAndTheRunEnds)
{
    struct Row
    {
        const char* name;
        std::string place; // in the device's folder
        std::string aside; // where the pipe or the link is kept
        std::string says;  // in velmo's log
        std::string script;
        std::string linkTo{};   // a link to this in its place, not a pipe
        std::string holds{};    // what a new file in its place holds after the run
        uintmax_t grownTo{};    // a file this long in its place, not a pipe, with a file-size limit below it
        std::string notShown{}; // what the screen does not show at the run's "dump"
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
        // The address still goes to the browser: its sharer tells of no failure.
        {"addresses handed on that cannot be logged", "Device/opened-urls.log", "",
         "opened-urls.log could not be written: The file could not be written: File too large",
         "wait 0.5\nshare SHKSafari http://example.com/page\nwait 0.5\ndump\n", "", "", uintmax_t(8) << 20,
         "There was an error while sharing"},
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
        if (row.grownTo > 0) {
            ASSERT_TRUE(ns::FileManager::writeAtomically(place, std::string("http://example.com/\n")));
            fs::resize_file(place, row.grownTo);
        } else if (!row.linkTo.empty()) {
            ASSERT_EQ(::symlink(row.linkTo.c_str(), place.c_str()), 0);
        } else {
            ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
        }

        // The limit is in blocks of 512 bytes or of 1024, as the shell counts them: far below the file
        // either way, and far above anything else velmo writes.
        VelmoRun run = runGuarded(home, row.script, "--home '" + device + "'",
                                  row.grownTo > 0 ? fileSizeLimit(4096 * 512) : "");
        ASSERT_NE(run.status, TimedOut) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        if (row.aside.empty()) {
            EXPECT_EQ(run.err.find("kept as"), std::string::npos) << run.err;
            EXPECT_EQ(fs::file_size(place), row.grownTo);
        } else {
            EXPECT_NE(run.err.find(row.aside.substr(row.aside.rfind('/') + 1)), std::string::npos) << run.err;
            EXPECT_EQ(fs::symlink_status(device + "/" + row.aside).type(),
                      row.linkTo.empty() ? fs::file_type::fifo : fs::file_type::symlink);
        }
        EXPECT_NE(fs::symlink_status(place).type(), fs::file_type::fifo);
        if (!row.notShown.empty()) {
            EXPECT_NE(run.out.find("UIWindow"), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find(row.notShown), std::string::npos) << run.out;
        }
        if (!row.holds.empty()) {
            EXPECT_EQ(fs::symlink_status(place).type(), fs::file_type::regular);
            EXPECT_EQ(modeOf(place), 0600u);
            EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(place).value_or("").rfind(row.holds, 0), 0u);
        }
    }
}

// What under the folder is not the user's alone, a line each: a folder other than 0700, a file other than
// 0600, and anything that is neither. What the user linked in (a link, not followed, or a file with another
// name too) is the user's own and not counted.
std::string openToOthers(const std::string& folder)
{
    std::string open;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        auto type = it->symlink_status().type();
        mode_t mode = modeOf(it->path().string());
        if (type == fs::file_type::symlink ||
            (type == fs::file_type::regular && fs::hard_link_count(it->path()) > 1))
            continue;
        if ((type == fs::file_type::directory && mode == 0700) ||
            (type == fs::file_type::regular && mode == 0600))
            continue;
        char octal[8];
        std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
        open += std::string(octal) + " " + it->path().string() + "\n";
    }
    return code ? "cannot be listed: " + code.message() : open;
}

// What velmo keeps on the device is the user's alone, in folders of the user's alone, whatever the mask it
// runs with: the logins and shares, the board and its pictures, the address book and its identifiers, the
// clipboard, what the composers, the album and the printer hand off, and the pictures of the screen. A home
// or a folder of pictures that velmo makes is the user's alone too; one that was there keeps its mode,
// while what an earlier version left open in the home is closed.
TEST(HomeFilesScript, TheHomesPrivateFilesAreTheUsersAlone)
{
    testkit::TemporaryHome home;
    std::string picture = home.file("picture.png");
    fs::copy_file(std::string(VELMO_RESOURCES) + "/edit.png", picture);
    // An earlier version's home, made at a mask that left it open to others, and a folder of the user's for
    // the pictures.
    std::string earlier = home.file("made/device");
    std::vector<std::string> earlierFiles = {"Library/Preferences/com.velmo.speeddial.plist",
                                             "Documents/main.xml",
                                             "Documents/image001.png",
                                             "Device/Contacts.vcf",
                                             "Device/Contacts.vcf.ids",
                                             "Device/pasteboard.txt",
                                             "Device/Mail/0001.eml"};
    for (std::string folder :
         {"", "/Library", "/Library/Preferences", "/Documents", "/Device", "/Device/Mail"})
        ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(earlier + folder, true));
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(home.file("kept"), true));
    std::string board =
        ns::FileManager::stringWithContentsOfFile(std::string(VELMO_FIXTURES) + "/board/main-small.xml")
            .value_or("");
    for (const auto& file : earlierFiles) {
        std::string bytes = file == "Documents/main.xml" ? board
                            : file.ends_with(".plist")   ? "<plist><dict/></plist>"
                                                         : "earlier\n";
        ASSERT_TRUE(ns::FileManager::writeAtomically(earlier + "/" + file, bytes, nullptr, 0644));
    }
    for (const auto& entry : fs::recursive_directory_iterator(home.file("made")))
        ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644), 0);
    for (const auto& folder : {home.file("made"), earlier, home.file("kept")})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // What the user linked into it from elsewhere keeps its mode: a folder through a link, and a file with
    // another name outside.
    std::string elsewhere = home.file("elsewhere");
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(elsewhere, true));
    ASSERT_TRUE(
        ns::FileManager::writeAtomically(elsewhere + "/notes.txt", std::string("mine\n"), nullptr, 0644));
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (earlier + "/Documents/linked").c_str()), 0);
    ASSERT_EQ(::link((elsewhere + "/notes.txt").c_str(), (earlier + "/Device/notes.txt").c_str()), 0);

    struct Row
    {
        const char* name;
        std::string device; // the home given to velmo
        std::string script; // ends with "shot end"
        std::string options;
        std::vector<std::string> files; // in the home after the run
        mode_t homeMode;                // the home's own, after the run
        std::string shots;              // the folder of pictures
        mode_t shotsMode;               // its own, after the run
    } rows[] = {
        {"an earlier version's home", earlier, "wait 1\nshot end\n", "", earlierFiles, 0755,
         home.file("kept"), 0755},
        {"a new home, written everywhere",
         home.file("new/home"),
         // A person picked for a tile (the board, the tile's picture, the address book's identifiers) and
         // called, then a mail, a text message, a tweet, a photo, a print and a copy.
         "wait 0.5\ntap 55 98\nwait 1\npress +46 70 123 45 67\nwait 1\ntap 55 98\nwait 0.5\n"
         "share SHKMail http://example.com/page A page\nawait Send\npress Send\nwait 1\n"
         "share SHKTextMessage http://example.com/page A page\nawait Send\npress Send\nwait 1\n"
         "share SHKiOS5Twitter image " +
             picture + " A picture\nawait Send\npress Send\nwait 1\nshare SHKPhotoAlbum image " + picture +
             "\nwait 0.5\nshare SHKPrint image " + picture +
             "\nwait 0.5\nalert Print\nwait 1\nshare SHKCopy http://example.com/page A page\nwait 0.5\n"
             "shot end\n",
         "--system-version 5.0",
         {"Library/Preferences/com.velmo.speeddial.plist", "Documents/main.xml", "Documents/image001.png",
          "Device/Contacts.vcf", "Device/Contacts.vcf.ids", "Device/opened-urls.log", "Device/pasteboard.txt",
          "Device/Mail/0001.eml", "Device/Messages/0001.txt", "Device/Tweets/0001.txt",
          "Device/Photos/0001.png", "Device/Printed/0001.pdf"},
         0700,
         home.file("pictures/new"),
         0700},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VelmoRun run = runGuarded(home, row.script,
                                  "--home '" + row.device + "' --shots '" + row.shots + "' " + row.options,
                                  "umask 000;");
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& file : row.files)
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(row.device + "/" + file))) << file;
        EXPECT_EQ(openToOthers(row.device), "");
        EXPECT_EQ(modeOf(row.device), row.homeMode);
        EXPECT_TRUE(fs::is_regular_file(row.shots + "/end.png"));
        EXPECT_EQ(modeOf(row.shots + "/end.png"), 0600u);
        EXPECT_EQ(modeOf(row.shots), row.shotsMode);
    }
    // So are the folders velmo made above the new home and above the new folder of pictures.
    EXPECT_EQ(modeOf(home.file("new")), 0700u);
    EXPECT_EQ(modeOf(home.file("pictures")), 0700u);
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    EXPECT_EQ(modeOf(elsewhere + "/notes.txt"), 0644u);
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
