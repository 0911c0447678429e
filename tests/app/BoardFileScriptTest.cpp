// The board file as the user meets it: velmo starts on a device whose Documents/main.xml is a board saved
// earlier, or a file that no board is. What the screen shows is read from velmo's dump, what it said from
// its log, and what it kept from the device's files.
#include "VelmoRun.h"
#include "board/BoardFile.h"
#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/Text.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Processor seconds spent by the children this process has waited for, velmo's runs among them.
double childrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The tiles on the screen that velmo's dump shows.
std::size_t tiles(const VelmoRun& run)
{
    std::size_t n = 0;
    for (auto at = run.out.find("TouchImageView ("); at != std::string::npos;
         at = run.out.find("TouchImageView (", at + 1))
        ++n;
    return n;
}

std::string read(const std::string& path)
{
    return ns::FileManager::stringWithContentsOfFile(path).value_or("<none>");
}

// The device's documents folder, made before velmo's first start.
std::string documentsOf(const testkit::TemporaryHome& home)
{
    std::string documents = home.file("device/Documents");
    EXPECT_TRUE(ns::FileManager::createDirectoryAtPath(documents, true));
    return documents;
}

// The device's documents folder, with main.xml holding `board`.
std::string documentsWith(const testkit::TemporaryHome& home, const std::string& board)
{
    std::string documents = documentsOf(home);
    EXPECT_TRUE(ns::FileManager::writeAtomically(documents + "/main.xml", board));
    return documents;
}

// The board saved earlier, as velmo saves it: a background and Anna's tile at (160, 85).
std::string smallBoard()
{
    return ns::trimWhitespaceAndNewlines(read(std::string(VELMO_FIXTURES) + "/board/main-small.xml"));
}

// The small board, Anna's tile standing for no person of the address book, its background's unused address
// padded so that the file takes a whole number of 512-byte blocks: held to that many blocks, velmo saves it
// as it is, and nothing larger.
std::string smallBoardOfWholeBlocks()
{
    std::string board = ns::replaceAll(smallBoard(), "<id>3</id>", "<id>0</id>");
    std::size_t pad = (512 - board.size() % 512) % 512;
    std::string empty = "<parameters></parameters>";
    board.replace(board.find(empty), empty.size(), "<parameters>" + std::string(pad, 'x') + "</parameters>");
    return board;
}

// A contact with a number, for the people list.
std::string contactsFile(const testkit::TemporaryHome& home)
{
    std::string contacts = home.file("contacts.vcf");
    EXPECT_TRUE(ns::FileManager::writeAtomically(
        contacts, std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bell;Ann;;;\r\nTEL;TYPE=CELL:+46 70 111\r\n"
                              "END:VCARD\r\n")));
    return "--contacts '" + contacts + "'";
}

TEST(BoardFileScript, ABoardSavedEarlierShowsAsItWasAndIsSavedTheSame)
{
    testkit::TemporaryHome home;
    std::string saved = read(std::string(VELMO_FIXTURES) + "/board/main-small.xml");
    std::string documents = documentsWith(home, saved);
    VelmoRun run = runScript(home, "dump\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tiles(run), 2u) << run.out;
    EXPECT_NE(run.out.find("TouchImageView (115 40; 90 90)\n      UILabel (33 90; 24 12) \"Anna\""),
              std::string::npos)
        << run.out;
    // Saved again at the start, without the line break that ends the file.
    EXPECT_EQ(read(documents + "/main.xml"), ns::trimWhitespaceAndNewlines(saved));
    EXPECT_FALSE(ns::FileManager::itemExistsAtPath(documents + "/main.xml.unreadable"));
    EXPECT_EQ(run.err, "");
}

// One element of 200,000 attributes (2.3 MB) kept velmo busy for minutes: it starts as at once as on a new
// device, with the default board, and the file is kept aside with what is wrong with it (the alert that
// says so closed, the screen is a new device's).
TEST(BoardFileScript, AFileWhoseElementCarries200000AttributesIsSetAsideAtOnce)
{
    testkit::TemporaryHome fresh;
    double before = childrenSeconds();
    VelmoRun usual = runScript(fresh, "dump\n");
    double usualSeconds = childrenSeconds() - before;
    ASSERT_EQ(usual.status, 0) << usual.err;
    ASSERT_EQ(tiles(usual), 10u) << usual.out;

    testkit::TemporaryHome home;
    std::string hostile = "<floor><background>defaultbackground.png</background><center";
    for (int i = 0; i < 200000; ++i)
        hostile += " a" + std::to_string(i) + "=\"0\"";
    hostile += "/></floor>";
    std::string documents = documentsWith(home, hostile);
    before = childrenSeconds();
    VelmoRun run = runScript(home, "alert Close\ndump\n");
    double seconds = childrenSeconds() - before;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LT(seconds, usualSeconds + 1) << "a usual start takes " << usualSeconds << " s";
    EXPECT_EQ(run.out, usual.out);
    EXPECT_NE(
        run.err.find("main.xml could not be read: line 1, column 54: an element carries 200000 "
                     "attributes, far beyond any board (at most 64); it was kept as main.xml.unreadable"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(read(documents + "/main.xml.unreadable"), hostile);
    EXPECT_EQ(read(documents + "/main.xml"), read(fresh.file("device/Documents/main.xml")));
}

// A board that cannot be read is kept aside and the default board shown in its place: the user is told at
// that start, as the board would otherwise vanish with only a log line, and the next save write a fresh
// board over which the user builds again, unaware that the old one is kept. A link that leads nowhere was
// taken for no file and replaced by the default board; a link to a board elsewhere (as a file-sync folder
// makes) is never read through.
TEST(BoardFileScript, ABoardThatCannotBeReadIsKeptAsideAndTheUserIsTold)
{
    const std::string saved = smallBoard();
    const std::string cut = saved.substr(0, saved.size() / 2);
    const std::string kept = "The saved board could not be read. It was kept as main.xml.unreadable, and the "
                             "default board is shown.";
    struct Row
    {
        const char* name;
        std::string board;  // main.xml's bytes; none: a link
        std::string target; // where the link leads, in the home; none: a file
        int blocks;         // what velmo may write, in 512-byte blocks a file; 0: no bound
        std::string told;   // the alert's message
        std::string logged;
    };
    const Row rows[] = {
        {"cut off in its middle", cut, "", 0, kept, "main.xml could not be read: line "},
        {"a link to a board elsewhere", "", "elsewhere/main.xml", 0, kept,
         "main.xml could not be read: it is a link, which is never followed"},
        {"a link that leads nowhere", "", "nowhere/main.xml", 0, kept,
         "main.xml could not be read: it is a link, which is never followed"},
        {"a character reference that XML cannot hold", ns::replaceAll(saved, "Anna", "An&#1;na"), "", 0, kept,
         "xmlParseCharRef"},
        {"cut off, on a device that cannot write the default board", cut, "", 2,
         kept + " The default board could not be saved either: the file would be larger than the system "
                "allows.",
         "main.xml could not be written: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        std::string documents = documentsOf(home);
        std::string target = home.file(row.target);
        if (row.target.empty()) {
            ASSERT_TRUE(ns::FileManager::writeAtomically(documents + "/main.xml", row.board));
        } else {
            if (row.target.starts_with("elsewhere")) {
                ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(home.file("elsewhere"), true));
                ASSERT_TRUE(ns::FileManager::writeAtomically(target, saved));
            }
            std::filesystem::create_symlink(target, documents + "/main.xml");
        }
        std::string script = "dump\nalert Close\ndump\n";
        VelmoRun run = runScript(home, script,
                                 {.options = row.blocks ? contactsFile(home) : std::string(),
                                  .launcher = row.blocks ? fileSizeLimit(512u * row.blocks) : std::string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        auto screens = dumps(run.out);
        ASSERT_EQ(screens.size(), 2u) << run.out;
        EXPECT_NE(screens[0].find("UIAlertView"), std::string::npos) << screens[0];
        EXPECT_NE(screens[0].find("\"Board Not Read\""), std::string::npos) << screens[0];
        EXPECT_NE(screens[0].find("\"" + row.told + "\""), std::string::npos) << screens[0];
        EXPECT_EQ(screens[1].find("UIAlertView"), std::string::npos) << screens[1];
        EXPECT_EQ(tiles(run), 20u) << run.out; // the default board, in both dumps
        EXPECT_NE(run.err.find(row.logged), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("it was kept as main.xml.unreadable"), std::string::npos) << run.err;
        std::string aside = documents + "/main.xml.unreadable";
        if (row.target.empty()) {
            EXPECT_EQ(read(aside), row.board);
        } else {
            ASSERT_TRUE(std::filesystem::is_symlink(aside));
            EXPECT_EQ(std::filesystem::read_symlink(aside), target);
            EXPECT_FALSE(std::filesystem::is_symlink(documents + "/main.xml"));
        }
        if (row.target.starts_with("elsewhere")) {
            EXPECT_EQ(read(target), saved);
        }
        if (row.blocks) {
            EXPECT_FALSE(ns::FileManager::itemExistsAtPath(documents + "/main.xml"));
        } else {
            EXPECT_EQ(read(documents + "/main.xml").rfind("<floor>\n  <background>defaultbackground.png<", 0),
                      0u);
        }
    }
}

// A main.xml that can be neither read nor set aside (the set-aside name makes a path too long for the
// system here, while a save would still succeed) is kept as it is: the default board shows, an alert says
// that nothing is saved, and neither the start nor the board's Save replaces the file.
TEST(BoardFileScript, AnUnreadableFileThatCannotBeSetAsideIsKeptAndTheUserIsTold)
{
    testkit::TemporaryHome home;
    std::string device = home.deepPath(4077 - std::string("/Documents").size());
    std::string documents = device + "/Documents";
    ASSERT_EQ(documents.size(), 4077u);
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(documents, true));
    ASSERT_TRUE(ns::FileManager::writeAtomically(documents + "/main.xml", std::string("<floor><oops>")));
    VelmoRun run = runScript(home, R"(dump
shot not-saved
alert Close
press Edit
drag 55 98 115 98
press save
dump
)",
                             {.shots = true, .device = device});
    ASSERT_EQ(run.status, 0) << run.err;
    auto second = run.out.find("UIWindow", run.out.find("UIWindow") + 1);
    EXPECT_NE(run.out.find("\"Board Not Read\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nothing done on it is saved"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("UIAlertView", second), std::string::npos) << run.out;
    EXPECT_EQ(tiles(run), 20u) << run.out; // the default board, in both dumps
    EXPECT_NE(run.err.find("it could not be set aside either"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("main.xml was not saved"), std::string::npos) << run.err;
    EXPECT_EQ(read(documents + "/main.xml"), "<floor><oops>");
    EXPECT_FALSE(ns::FileManager::itemExistsAtPath(documents + "/main.xml.unreadable"));
    EXPECT_TRUE(Shot(home, "not-saved").isScreen());
}

// What the user made and velmo cannot keep is told, with its reason, and the file stays as it was saved. A
// board of 21,000 tiles, written compactly by hand (5.6 MB), is read, but written as velmo writes it, it
// would exceed what is read back: the save is refused. On a device that cannot write the file (a full disk
// here held to the board's size), a tile moved and saved was shown as kept and lost at the next start; a
// photo picked for a tile did nothing. "Board Not Saved" is told once, and again after a save went through.
TEST(BoardFileScript, WhatCannotBeKeptIsToldWithWhyAndTheFileStaysAsSaved)
{
    std::string large = "<floor><background>defaultbackground.png</background><type>background</type>"
                        "<center x=\"160\" y=\"230\"/><size width=\"320\" height=\"460\"/>"
                        "<transform a=\"1\" d=\"1\"/>";
    for (int i = 0; i < 21000; ++i)
        large += ns::format("<floor><background>contact-placeholder.png</background><type>tel</type>"
                            "<parameters>tel:%d</parameters><title>T%d</title><id>0</id><center x=\"%d\" "
                            "y=\"%d\"/><badge string=\"\"/><size width=\"90\" height=\"90\"/><transform "
                            "a=\"1\" b=\"0\" c=\"0\" d=\"1\" tx=\"0\" ty=\"0\"/></floor>",
                            i, i, i % 300, i % 400);
    large += "</floor>";
    ASSERT_LT(large.size(), BoardFile::MaxFileSize);
    const std::string whole = smallBoardOfWholeBlocks();
    const int blocks = static_cast<int>(whole.size() / 512);

    struct Row
    {
        const char* name;
        std::string board;
        int blocks; // what velmo may write, in 512-byte blocks a file; 0: no bound
        std::string script;
        std::string title;
        std::vector<std::string> said; // in the alert
        std::vector<bool> told;        // whether each dump shows the alert
        std::string logged;
    };
    const Row rows[] = {
        {"a board too large to be read back",
         large,
         0,
         "await Board Not Saved\ndump\nalert Close\n",
         "Board Not Saved",
         {"The board is too large to be saved", "remove some tiles"},
         {true},
         "main.xml was not saved, since it would not be read back: it holds "},
        {"a tile moved on a device that cannot write the board",
         whole,
         blocks,
         "wait 0.5\npress Edit\ndrag 160 85 220 85 6\npress save\ndump\nalert Close\n"
         // Told once, until a save goes through: the tile put back where it was saved.
         "press save\ndump\ndrag 205 85 145 85 6\npress save\ndump\n"
         "drag 160 85 220 85 6\npress save\ndump\nalert Close\n",
         "Board Not Saved",
         {"The board could not be saved: the file would be larger than the system allows. main.xml keeps the "
          "board as it was last saved."},
         {true, false, false, true},
         "main.xml could not be written: "},
        {"a photo picked for a tile on a device that cannot write it",
         whole,
         blocks,
         "wait 0.5\ndoubletap 160 85\nawait +46 70 111\npress +46 70 111\nwait 1\ndump\nalert Close\n",
         "Photo Not Saved",
         {"The photo could not be saved: the file would be larger than the system allows. The tile was left "
          "as it was."},
         {true},
         "the photo for the tile could not be written: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        std::string documents = documentsWith(home, row.board);
        // One person, and so an address book that fits the device's bound.
        std::string options = contactsFile(home);
        VelmoRun run = runScript(
            home, row.script,
            {.options = options, .launcher = row.blocks ? fileSizeLimit(512u * row.blocks) : std::string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        auto screens = dumps(run.out);
        ASSERT_EQ(screens.size(), row.told.size()) << run.out;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(screens[i].find("UIAlertView") != std::string::npos, row.told[i]) << screens[i];
            if (!row.told[i])
                continue;
            EXPECT_NE(screens[i].find("\"" + row.title + "\""), std::string::npos) << screens[i];
            for (const auto& text : row.said)
                EXPECT_NE(screens[i].find(text), std::string::npos) << screens[i];
        }
        EXPECT_NE(run.err.find(row.logged), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("could not be read"), std::string::npos) << run.err;
        EXPECT_TRUE(read(documents + "/main.xml") == row.board);
        EXPECT_FALSE(ns::FileManager::itemExistsAtPath(documents + "/main.xml.unreadable"));
        EXPECT_FALSE(ns::FileManager::itemExistsAtPath(documents + "/image001.png"));
    }
}

// Edit mode's X reloads nothing: a tile moved, deleted or added stays on screen and reaches the board file
// only through a save; a start without one shows the board as it was saved.
TEST(BoardFileScript, TheXLeavesEditModeWithItsEditsOnScreenUntilASave)
{
    testkit::TemporaryHome fresh;
    VelmoRun usual = runScript(fresh, "dump\n");
    ASSERT_EQ(usual.status, 0) << usual.err;
    const std::string defaultBoard = read(fresh.file("device/Documents/main.xml"));
    struct Row
    {
        const char* name;
        std::string edit;  // script lines in edit mode
        std::size_t tiles; // on screen once edited, the background's included
        std::string shows; // in the dump once edited
    };
    const Row rows[] = {
        {"a tile moved", "drag 55 98 115 98 6\n", 10, "TouchImageView (70 53; 90 90)"},
        {"a tile deleted", "tap 55 98\npress trash\n", 9,
         // The background, and after it the second tile of the top row.
         "TouchImageView (0 0; 320 460)\n      UILabel (0 0; 0 0) hidden\n      TouchImageBadgeView (0 0; 0 "
         "0) "
         "hidden\n    TouchImageView (115 53; 90 90)"},
        {"a tile added", "press add\nawait +46 70 111\npress +46 70 111\nwait 1\n", 11,
         "TouchImageView (115 40; 90 90)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        std::string board = home.file("device/Documents/main.xml");
        std::string contacts = contactsFile(home);
        VelmoRun edited = runScript(home, "wait 0.5\npress Edit\n" + row.edit + "press cancel\ndump\n",
                                    {.options = contacts});
        ASSERT_EQ(edited.status, 0) << edited.err;
        EXPECT_EQ(tiles(edited), row.tiles) << edited.out;
        EXPECT_NE(edited.out.find(row.shows), std::string::npos) << edited.out;
        // Left edit mode: the main toolbar is back, the edit toolbar hidden.
        EXPECT_NE(edited.out.find("UIToolbar (0 416; 320 44) hidden"), std::string::npos) << edited.out;
        EXPECT_EQ(read(board), defaultBoard);

        VelmoRun restarted = runScript(home, "dump\n", {.options = contacts});
        ASSERT_EQ(restarted.status, 0) << restarted.err;
        EXPECT_EQ(restarted.out, usual.out);

        runScript(home, "wait 0.5\npress Edit\n" + row.edit + "press cancel\npress Edit\npress save\n",
                  {.options = contacts});
        EXPECT_NE(read(board), defaultBoard);
        VelmoRun saved = runScript(home, "dump\n", {.options = contacts});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(tiles(saved), row.tiles) << saved.out;
        EXPECT_NE(saved.out.find(row.shows), std::string::npos) << saved.out;
    }
}

// A person whose name holds characters that no XML document holds, picked for a tile from the people list:
// the board saved then was refused whole at the next start, which showed the default board without a word.
// The characters never reach the file, and the board comes back as it was picked.
TEST(BoardFileScript, APersonWithAControlCharacterInTheNameLeavesABoardThatReadsBack)
{
    testkit::TemporaryHome home;
    std::string contacts = home.file("contacts.vcf");
    ASSERT_TRUE(ns::FileManager::writeAtomically(
        contacts, std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bell\x01X\xef\xbf\xbf;Ann;;;\r\n"
                              "TEL;TYPE=CELL:+46 70 111\r\nEND:VCARD\r\n")));
    VelmoRun picked =
        runScript(home, "wait 0.5\ntap 55 98\nawait +46 70 111\npress +46 70 111\nwait 1\ndump\n",
                  {.options = "--contacts '" + contacts + "'"});
    ASSERT_EQ(picked.status, 0) << picked.err;
    ASSERT_NE(picked.out.find(" Ann\"\n"), std::string::npos) << picked.out;
    std::string saved = read(home.file("device/Documents/main.xml"));
    EXPECT_NE(saved.find("<title>BellX Ann</title>"), std::string::npos) << saved;

    VelmoRun again = runScript(home, "dump\n");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("could not be read"), std::string::npos) << again.err;
    EXPECT_FALSE(ns::FileManager::itemExistsAtPath(home.file("device/Documents/main.xml.unreadable")));
    EXPECT_NE(again.out.find("TouchImageView (10 53; 90 90)\n      UILabel (23 90; 44 12) \"BellX Ann\""),
              std::string::npos)
        << again.out;
    EXPECT_EQ(read(home.file("device/Documents/main.xml")), saved);
}

} // namespace
