// The demo and the window as a newcomer starts them: a bare velmo, run again and again, and --window on a
// display where nothing answers.
#include "VelmoRun.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs velmo as the shell runs "cd FOLDER && LAUNCHER velmo ARGUMENTS" (the launcher sets the environment,
// a time limit), with no --home of the test's own: the home is velmo's choice unless the arguments name one.
VelmoRun run(const testkit::TemporaryHome& home, const std::string& folder, const std::string& launcher,
             const std::string& arguments)
{
    std::string errors = home.file("stderr.txt");
    std::string command =
        "cd '" + folder + "' && " + launcher + " '" + VELMO_BINARY + "' " + arguments + " 2>'" + errors + "'";
    return runCommand(command, errors);
}

// What follows `head` on its line of `text`, or nothing.
std::string after(const std::string& text, const std::string& head)
{
    std::size_t at = text.find(head);
    if (at == std::string::npos)
        return {};
    at += head.size();
    return text.substr(at, text.find('\n', at) - at);
}

std::set<std::string> names(const std::string& folder)
{
    std::set<std::string> all;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code))
        all.insert(entry.path().filename().string());
    return all;
}

// An X display number on which no server runs here.
std::string silentDisplay()
{
    for (int n = 97;; ++n) {
        std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
}

TEST(Demo, RunsAgainAndAgainOnAFreshHomeOfItsOwn)
{
    testkit::TemporaryHome home;
    for (const char* folder : {"user", "data", "tmp", "here"})
        ASSERT_TRUE(fs::create_directories(home.file(folder)));
    std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.file("user") +
                              "' XDG_DATA_HOME='" + home.file("data") + "' TMPDIR='" + home.file("tmp") + "'";
    // The same command twice, as a newcomer tries the demo again.
    VelmoRun first = run(home, home.file("here"), environment, "");
    VelmoRun second = run(home, home.file("here"), environment, "");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    // Neither the user's phone nor the folder the demo was started in has anything of it.
    EXPECT_TRUE(fs::is_empty(home.file("user")));
    EXPECT_TRUE(fs::is_empty(home.file("data")));
    EXPECT_TRUE(fs::is_empty(home.file("here")));

    std::set<std::string> homes;
    for (const VelmoRun* demo : {&first, &second}) {
        std::string device = after(demo->err, "velmo: the demo ran on the home ");
        std::string pictures = after(demo->err, "velmo: its pictures are in ");
        ASSERT_EQ(device.rfind(home.file("tmp/velmo-demo-"), 0), 0u) << demo->err;
        ASSERT_EQ(pictures.rfind(home.file("tmp/velmo-demo-"), 0), 0u) << demo->err;
        homes.insert(device);
        // The demo filled a tile of its own board.
        EXPECT_TRUE(fs::exists(device + "/Documents/main.xml"));
        EXPECT_EQ(names(pictures), (std::set<std::string>{"board.png", "edit-mode.png", "people-list.png",
                                                          "filled-board.png", "share-sheet.png"}));

        // Each picture is what its name says: the filled board is the board with its first tile filled,
        // the people list gone.
        std::error_code ignored;
        fs::create_directories(home.file("shots"), ignored);
        for (const char* name : {"board", "people-list", "filled-board"})
            fs::copy_file(pictures + "/" + name + ".png", home.file(std::string("shots/") + name + ".png"),
                          fs::copy_options::overwrite_existing);
        Shot board(home, "board"), list(home, "people-list"), filled(home, "filled-board");
        ASSERT_TRUE(board.isScreen() && list.isScreen() && filled.isScreen());
        EXPECT_EQ(differingPixels(board, 200, filled, 200, 230), 0u);
        EXPECT_GT(differingPixels(board, 200, list, 200, 230), 10000u);
        EXPECT_GT(differingPixels(board, 50, filled, 50, 100), 100u);
    }
    EXPECT_EQ(homes.size(), 2u);
}

// A home or a pictures' folder the user names is used; the other is made afresh in the temporary folder.
// A home made for the demo whose pictures went elsewhere is removed at the end, never one the user named.
TEST(Demo, NamedHomeAndPicturesFolderAreUsed)
{
    struct Row
    {
        const char* name;
        bool home;     // --home names the home's "device" folder
        bool pictures; // --shots names its "pictures" folder
    } rows[] = {
        {"both", true, true},
        {"the pictures alone", false, true},
        {"the home alone", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        for (const char* folder : {"user", "tmp", "pictures"})
            ASSERT_TRUE(fs::create_directories(home.file(folder)));
        std::string arguments;
        if (row.home)
            arguments += "--home '" + home.file("device") + "' ";
        if (row.pictures)
            arguments += "--shots '" + home.file("pictures") + "'";
        VelmoRun demo =
            run(home, home.path(),
                "env -u XDG_DATA_HOME HOME='" + home.file("user") + "' TMPDIR='" + home.file("tmp") + "'",
                arguments);
        ASSERT_EQ(demo.status, 0) << demo.err;
        EXPECT_TRUE(fs::is_empty(home.file("user")));
        std::string device = after(demo.err, "velmo: the demo ran on the home ");
        std::string pictures = after(demo.err, "velmo: its pictures are in ");
        if (row.home) {
            EXPECT_EQ(device, home.file("device"));
            EXPECT_TRUE(fs::exists(home.file("device/Documents/main.xml")));
        } else {
            // A fresh home of its own, gone once the demo has run.
            EXPECT_EQ(device.rfind(home.file("tmp/velmo-demo-"), 0), 0u) << demo.err;
            EXPECT_NE(device.find(", made for it and removed at its end"), std::string::npos) << demo.err;
        }
        if (row.pictures)
            EXPECT_EQ(pictures, home.file("pictures"));
        else
            EXPECT_EQ(pictures.rfind(home.file("tmp/velmo-demo-"), 0), 0u) << demo.err;
        EXPECT_TRUE(fs::exists(pictures + "/filled-board.png"));
        EXPECT_EQ(fs::is_empty(home.file("tmp")), row.pictures);
    }
}

// ./dev demo hands its options to velmo: to the window when there is a display. Run on a copy of the
// script whose build and velmo only say what they were given.
TEST(DevDemo, TheOptionsGoToTheWindowWhenThereIsADisplay)
{
    testkit::TemporaryHome home;
    std::string checkout = home.file("checkout");
    ASSERT_TRUE(fs::create_directories(checkout + "/tools"));
    ASSERT_TRUE(fs::create_directories(checkout + "/build/default/app"));
    ASSERT_TRUE(fs::create_directories(home.file("bin")));
    fs::copy_file(std::string(VELMO_SOURCE_ROOT) + "/dev", checkout + "/dev");
    std::ofstream(checkout + "/tools/packages.txt");
    std::ofstream(home.file("bin/cmake")) << "#!/bin/sh\n";
    std::ofstream(checkout + "/build/default/app/velmo") << "#!/bin/sh\necho \"$@\"\n";
    for (const std::string& tool : {home.file("bin/cmake"), checkout + "/build/default/app/velmo"})
        fs::permissions(tool, fs::perms::owner_all);
    struct Row
    {
        const char* name;
        const char* display; // the environment's display variables
        const char* options;
        const char* velmo; // what velmo is given
    } rows[] = {
        {"a display", "DISPLAY=:0", "", "--window"},
        {"a display and options", "DISPLAY=:0", "--scale 2 --home h", "--window --scale 2 --home h"},
        {"a Wayland display and options", "WAYLAND_DISPLAY=wayland-0", "--scale 2", "--window --scale 2"},
        {"a display and a script", "DISPLAY=:0", "--script s", "--script s"},
        {"a display and a pictures folder", "DISPLAY=:0", "--shots p", "--shots p"},
        {"no display and options", "", "--scale 2", "--scale 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VelmoRun dev = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY PATH='" + home.file("bin") +
                                      ":'\"$PATH\" " + row.display + " '" + checkout + "/dev' demo " +
                                      row.options + " 2>'" + home.file("stderr.txt") + "'",
                                  home.file("stderr.txt"));
        EXPECT_EQ(dev.status, 0) << dev.err;
        EXPECT_EQ(dev.out, std::string(row.velmo) + "\n");
    }
}

// Told first, with the remedy for both ways in (./dev demo and velmo --window), and before the user's
// phone is made.
TEST(WindowDisplay, NoWindowOnADisplayWhereNothingAnswers)
{
    std::string display = silentDisplay();
    struct Row
    {
        const char* variable;
        std::string display;
    } rows[] = {
        {"DISPLAY", display},
        {"WAYLAND_DISPLAY", "wayland-" + display.substr(1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variable);
        testkit::TemporaryHome home;
        ASSERT_TRUE(fs::create_directories(home.file("user")));
        // The time limit only keeps a window that nobody can see from running for ever.
        VelmoRun window = run(home, home.path(),
                              "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME "
                              "-u XDG_RUNTIME_DIR HOME='" +
                                  home.file("user") + "' " + row.variable + "=" + row.display + " timeout 20",
                              "--window");
        EXPECT_EQ(window.status, 1) << window.err;
        EXPECT_EQ(window.err.rfind("velmo: no window can be opened on the display \"" + row.display +
                                       "\": nothing answers there; unset " + row.variable +
                                       " to run the demo without a window (./dev demo, or velmo without "
                                       "--window)\n",
                                   0),
                  0u)
            << window.err;
        EXPECT_TRUE(fs::is_empty(home.file("user")));
    }
}

TEST(WindowDisplay, AnUnseenWindowRunsWhenTheUserAsksForIt)
{
    testkit::TemporaryHome home;
    // The window runs until it is told to quit, as a terminal's interrupt or a stop does: then it ends
    // cleanly. It is told once the application has launched in it (the board is saved at every launch),
    // so that the stop never comes before the window can take it, however slow the machine.
    std::string board = home.file("device/Documents/main.xml");
    std::string stopOnceLaunched = "sh -c '\"$0\" \"$@\" & velmo=$!; for tick in $(seq 1200); do [ -f \"" +
                                   board + "\" ] && break; sleep 0.05; done; kill -TERM $velmo; wait $velmo'";
    VelmoRun window = run(home, home.path(),
                          "env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen DISPLAY=" + silentDisplay() +
                              " " + stopOnceLaunched,
                          "--window --home '" + home.file("device") + "'");
    EXPECT_TRUE(fs::exists(board)) << window.err;
    EXPECT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(window.err.find("no window"), std::string::npos) << window.err;
}

} // namespace
