// The demo and the window as a newcomer starts them: a bare velmo, run again and again, and --window on a
// display where nothing answers.
#include "VelmoRun.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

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
        if (!row.home)
            continue;
        // The demo changed the board of the home named: run again there, it would change the user's board
        // and stop halfway. It is refused before anything is made, and the board stays as the demo left it.
        std::string board = home.file("device/Documents/main.xml");
        auto written = fs::last_write_time(board);
        std::set<std::string> temporary = names(home.file("tmp"));
        VelmoRun again =
            run(home, home.path(),
                "env -u XDG_DATA_HOME HOME='" + home.file("user") + "' TMPDIR='" + home.file("tmp") + "'",
                arguments);
        EXPECT_EQ(again.status, 2);
        EXPECT_EQ(again.err,
                  "velmo: the demo runs on a new home, and " + home.file("device") +
                      " holds files already (the demo changes the board of its home): name a new or "
                      "empty folder with --home, or leave --home out\n");
        EXPECT_EQ(fs::last_write_time(board), written);
        EXPECT_EQ(names(home.file("tmp")), temporary);
    }
}

// A demo stopped by the user (Ctrl-C, a stop, a closed terminal) leaves no home of its own behind, as one
// that ran to its end does not. The demo is held at its first line of output, on a pipe that nobody reads,
// so that the signal comes while it runs however fast or slow the machine.
TEST(Demo, AStoppedDemoLeavesNoHomeOfItsOwn)
{
    struct Row
    {
        const char* signal;
        int number;
    } rows[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signal);
        testkit::TemporaryHome home;
        for (const char* folder : {"tmp", "pictures"})
            ASSERT_TRUE(fs::create_directories(home.file(folder)));
        int held[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::fcntl(held[1], F_SETFL, O_NONBLOCK), 0);
        char block[4096] = {};
        while (::write(held[1], block, sizeof block) > 0) {
        }
        while (::write(held[1], block, 1) > 0) {
        }
        ASSERT_EQ(::fcntl(held[1], F_SETFL, 0), 0);
        // Whoever started the tests may have had the signal ignored, which velmo would then leave ignored.
        struct sigaction defaults = {}, before = {};
        defaults.sa_handler = SIG_DFL;
        ASSERT_EQ(::sigaction(row.number, &defaults, &before), 0);
        // The signal goes once the demo's home has its board; a velmo that outlives it by far is killed, so
        // that the test fails instead of waiting for ever.
        std::string stopper = "(for tick in $(seq 1200); do ls -d tmp/velmo-demo-*/home/Documents/main.xml "
                              ">seen.txt 2>/dev/null && break; sleep 0.05; done; kill -";
        stopper += row.signal;
        stopper += " $$; for tick in $(seq 600); do kill -0 $$ 2>/dev/null || exit 0; sleep 0.05; done; "
                   "kill -KILL $$) >/dev/null 2>&1 &";
        VelmoRun demo =
            runCommand("cd '" + home.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR=tmp sh -c '" +
                           stopper + " exec \"$0\" --shots pictures >/dev/null 2>&" +
                           std::to_string(held[1]) + "' '" + VELMO_BINARY + "' 2>stderr.txt; echo $?",
                       home.file("stderr.txt"));
        ::sigaction(row.number, &before, nullptr);
        ::close(held[0]);
        ::close(held[1]);
        std::ifstream seen(home.file("seen.txt"));
        std::string board;
        std::getline(seen, board);
        EXPECT_EQ(board.rfind("tmp/velmo-demo-", 0), 0u) << board;
        // Stopped by the signal, as its default stops a process, and the home made for it gone.
        EXPECT_EQ(demo.out, std::to_string(128 + row.number) + "\n") << demo.err;
        EXPECT_TRUE(fs::is_empty(home.file("tmp")));
        EXPECT_TRUE(fs::is_directory(home.file("pictures")));
    }
}

// ./dev demo hands its options to velmo: to the window when there is a display, else to the bundled demo,
// whose pictures go to build/demo-output as without options. Run on a copy of the script whose build does
// nothing and whose velmo only writes down what it was given.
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
    std::string given = home.file("given.txt");
    std::ofstream(checkout + "/build/default/app/velmo") << "#!/bin/sh\necho \"$@\" >'" << given << "'\n";
    for (const std::string& tool : {home.file("bin/cmake"), checkout + "/build/default/app/velmo"})
        fs::permissions(tool, fs::perms::owner_all);
    const std::string demo = "--shots " + checkout + "/build/demo-output";
    struct Row
    {
        const char* name;
        const char* display; // the environment's display variables
        const char* options;
        std::string velmo; // what velmo is given
    } rows[] = {
        {"a display", "DISPLAY=:0", "", "--window"},
        {"a display and options", "DISPLAY=:0", "--scale 2 --home h", "--window --scale 2 --home h"},
        {"a Wayland display and options", "WAYLAND_DISPLAY=wayland-0", "--scale 2", "--window --scale 2"},
        {"a display and a script", "DISPLAY=:0", "--script s", "--script s"},
        {"a display and a pictures folder", "DISPLAY=:0", "--shots p", "--shots p"},
        {"no display", "", "", demo},
        {"no display and options", "", "--scale 2", demo + " --scale 2"},
        {"empty displays and options", "DISPLAY= WAYLAND_DISPLAY=", "--home h", demo + " --home h"},
        {"no display and a script", "", "--script s", "--script s"},
        {"no display and the help", "", "--help", "--help"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(given);
        VelmoRun dev = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY PATH='" + home.file("bin") +
                                      ":'\"$PATH\" " + row.display + " '" + checkout + "/dev' demo " +
                                      row.options + " 2>'" + home.file("stderr.txt") + "'",
                                  home.file("stderr.txt"));
        EXPECT_EQ(dev.status, 0) << dev.err;
        std::ifstream file(given);
        std::string arguments;
        std::getline(file, arguments);
        EXPECT_EQ(arguments, row.velmo);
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
