// Screens coming and going as a user sees them: modal transitions drawn on their way, touches on a screen
// on its way ignored, and a dismissal asked for meanwhile carried out when the screen has arrived.
#include "VelmoRun.h"
#include "testing/LoopbackServer.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string picture(const testkit::TemporaryHome& home, const std::string& name)
{
    std::ifstream file(home.file("shots/" + name + ".png"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The tile editor flips in over the board and flips back out: pictures taken on the way show neither end.
TEST(TransitionScript, AHalfWayShotOfAFlipShowsTheFrameInBetween)
{
    testkit::TemporaryHome home;
    VelmoRun run = runScript(home, R"(wait 0.5
press Edit
tap 160 98
wait 1
shot board
doubletap 160 98
wait 0.2
shot flipping-in
wait 1
shot editor
press Done
wait 0.2
shot flipping-out
wait 1
shot board-again
dump
)",
                             {.shots = true});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string board = picture(home, "board"), editor = picture(home, "editor");
    ASSERT_FALSE(board.empty());
    ASSERT_FALSE(editor.empty());
    EXPECT_NE(board, editor);
    for (const char* between : {"flipping-in", "flipping-out"}) {
        SCOPED_TRACE(between);
        std::string shot = picture(home, between);
        ASSERT_FALSE(shot.empty());
        EXPECT_NE(shot, board);
        EXPECT_NE(shot, editor);
    }
    // Once the flip back has ended, the board is as it was.
    EXPECT_EQ(picture(home, "board-again"), board);
    EXPECT_EQ(run.out.find("Settings"), std::string::npos) << run.out;
}

// The feedback mail's composer covers the board from below and goes back down: half-way either way, the
// board's upper half stands where it was and the composer's upper half shows below it. Awaited, the
// composer is pictured once it has arrived.
TEST(TransitionScript, ACoverSlidesUpOverTheBoardAndBackDownOffIt)
{
    testkit::TemporaryHome home;
    VelmoRun run = runScript(home, R"(wait 0.5
shot board
press Compose
wait 0.2
shot sliding-up
wait 1
shot composer
press Cancel
wait 0.2
shot sliding-down
wait 1
shot board-again
press Compose
await New Message
shot composer-awaited
)",
                             {.shots = true});
    ASSERT_EQ(run.status, 0) << run.err;
    Shot board(home, "board"), composer(home, "composer");
    ASSERT_TRUE(board.isScreen());
    ASSERT_TRUE(composer.isScreen());
    // Below the status bar the screen is 460 points high; half-way the cover has come up 230 of them.
    constexpr std::size_t top = 20, half = 230;
    ASSERT_GT(differingPixels(board, top, composer, top, half), 10000u);
    for (const char* between : {"sliding-up", "sliding-down"}) {
        SCOPED_TRACE(between);
        Shot shot(home, between);
        ASSERT_TRUE(shot.isScreen());
        EXPECT_EQ(differingPixels(shot, top, board, top, half), 0u);
        EXPECT_EQ(differingPixels(shot, top + half, composer, top, half), 0u);
    }
    EXPECT_EQ(picture(home, "board-again"), picture(home, "board"));
    Shot awaited(home, "composer-awaited");
    ASSERT_TRUE(awaited.isScreen());
    EXPECT_EQ(differingPixels(awaited, 0, composer, 0, 480), 0u);
}

// An empty tile opens the people list 0.4 s after its tap, turning the board over. A finger that went
// down on Compose just after the tap and rests there as the board starts turning is let go of: half-way,
// the board turns as it does with no finger on it, Compose not pressed, and the board comes back as it was;
// the finger lifted meanwhile brings no composer.
TEST(TransitionScript, AFingerDownAsTheBoardTurnsOverPressesNothing)
{
    testkit::TemporaryHome home;
    VelmoRun run = runScript(home, R"(wait 0.5
shot board
tap 55 117
wait 0.5
shot turning
wait 1
press Cancel
wait 1
tap 55 117
drag 212 468 212 468 25
shot turning-held
wait 1
press Cancel
wait 1
shot board-again
dump
)",
                             {.shots = true});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string turning = picture(home, "turning");
    ASSERT_FALSE(turning.empty());
    EXPECT_NE(turning, picture(home, "board"));
    EXPECT_EQ(picture(home, "turning-held"), turning);
    EXPECT_EQ(picture(home, "board-again"), picture(home, "board"));
    EXPECT_EQ(run.out.find("New Message"), std::string::npos) << run.out;
}

// Send pressed as soon as the tweet sheet shows: the press waits for the sheet to arrive, one tweet is
// written, and the sheet goes; there is no Send left to press a second time.
TEST(TransitionScript, ASendRightAfterTheSheetShowsPostsOneTweetAndClosesIt)
{
    testkit::TemporaryHome home;
    VelmoRun run = runScript(home, R"(wait 0.5
share SHKiOS5Twitter http://example.com/ A page
await Send
press Send
wait 1
dump
)",
                             {.options = "--system-version 5.0"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string tweets = home.file("device/Device/Tweets/");
    EXPECT_TRUE(std::filesystem::exists(tweets + "0001.txt"));
    EXPECT_FALSE(std::filesystem::exists(tweets + "0002.txt"));
    EXPECT_EQ(run.out.find("\"Send\""), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Attempt to"), std::string::npos) << run.err;

    VelmoRun again = runScript(home, R"(wait 0.5
share SHKiOS5Twitter http://example.com/ A page
await Send
press Send
press Send
)",
                               {.options = "--system-version 5.0", .name = "again.script"});
    EXPECT_EQ(again.status, 1) << again.err; // the second Send is not on screen any more
    EXPECT_TRUE(std::filesystem::exists(tweets + "0002.txt"));
    EXPECT_FALSE(std::filesystem::exists(tweets + "0003.txt"));
}

// A share handed over while the share menu is still sliding in: the menu goes once it has arrived and the
// sharer's form follows; no dismissal is refused on the way.
TEST(TransitionScript, AShareGivenWhileAScreenSlidesInIsNotLost)
{
    testkit::TemporaryHome home;
    VelmoRun run = runScript(home, R"(wait 0.5
press Action
alert More...
share SHKPinboard http://example.com/ A page
wait 2
dump
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"Create an account at http://pinboard.in\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"Actions\""), std::string::npos) << run.out; // the menu is gone
    EXPECT_EQ(run.err.find("Attempt to"), std::string::npos) << run.err;
}

// Every road through "More..." to a service's login form, and from the login form to the share form,
// goes without a refused dismissal.
TEST(TransitionScript, NoShareRoadIsRefusedADismissal)
{
    testkit::TemporaryHome home;
    VelmoRun run = runScript(home, R"(wait 0.5
press Action
alert More...
press Readability
wait 1
press Cancel
wait 1
press Action
alert More...
press Email
await Send
press Cancel
wait 1
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Attempt to"), std::string::npos) << run.err;
}

// The board's share sheet is up when a sharer's form starts sliding in beneath it, and the sheet's Cancel
// is tapped right after a picture of the arrival. An answer that waits for the form is taken and the sheet
// goes; a hurried one lands on the form still on its way and is ignored, and the script says so rather
// than going on as if the sheet had been answered.
TEST(TransitionScript, AnAlertThatKeepsItsTapStopsTheScript)
{
    struct Row
    {
        const char* name;
        const char* answer;
        int status;
        const char* error;
    } rows[] = {
        {"waiting for the form", "alert Cancel", 0, ""},
        {"hurried", "quickly alert Cancel", 1,
         "velmo: script line 5: the button \"Cancel\" did not take the tap: its alert or sheet is still "
         "there\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        VelmoRun run =
            runScript(home,
                      std::string("wait 0.5\npress Action\nshare SHKPinboard http://example.com/ A "
                                  "page\nshot arriving\n") +
                          row.answer + "\ndump\n",
                      {.shots = true});
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.err, row.error);
        if (row.status == 0) {
            EXPECT_EQ(run.out.find("SHKCustomActionSheet"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("\"Create an account at http://pinboard.in\""), std::string::npos)
                << run.out;
        }
    }
}

} // namespace
