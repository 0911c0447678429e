// The check-in sharer as the user meets it: velmo runs a script against a fake check-in service on
// 127.0.0.1 that signs the user in, knows one place and counts the check-ins it receives; the device stands
// where --location and the script's "location" put it. What the user sees is read from velmo's dump.
#include "VelmoRun.h"
#include "testing/LoopbackServer.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testkit::ScriptedReply;

constexpr const char* kRedirect = "https://velmo.example/foursquare/done";
constexpr const char* kCheckIn = "/v2/checkins/add?oauth_token=TOKEN9&v=20110927&venueId=v1"
                                 "&ll=48.85660,2.35220&llAcc=10.00&alt=0.00&altAcc=-1.00&shout=Bonjour";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Whether a line of the dump holds both parts.
bool hasLine(const std::string& screen, const std::string& first, const std::string& second)
{
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);)
        if (contains(line, first) && contains(line, second))
            return true;
    return false;
}

// A fake check-in service: every sign-in gives the token TOKEN9; the first `refusals` check-ins are refused
// with 401 (the token no longer counts), the others saved.
struct CheckInService
{
    testkit::LoopbackServer server;
    std::string settings;

    CheckInService(const testkit::TemporaryHome& home, int refusals)
    {
        server.route("/oauth2/authenticate",
                     ScriptedReply::redirect(std::string(kRedirect) + "#access_token=TOKEN9"));
        server.route("/v2/venues/search",
                     ScriptedReply::text(200, R"({"meta":{"code":200},"response":{"venues":[)"
                                              R"({"id":"v1","name":"Cafe de Flore","location":{}}]}})"));
        auto left = std::make_shared<std::atomic<int>>(refusals);
        server.route("/v2/checkins/add", [left](const testkit::RecordedRequest&) {
            if (left->fetch_sub(1) > 0)
                return ScriptedReply::text(
                    401, R"({"meta":{"code":401,"errorType":"invalid_auth","errorDetail":"expired"}})");
            return ScriptedReply::text(200, R"({"meta":{"code":200},"response":{}})");
        });
        EXPECT_TRUE(server.start());
        settings = settingsFile(home, {{"foursquareV2APIURL", server.baseURL()},
                                       {"foursquareV2WebURL", server.baseURL()},
                                       {"foursquareV2ClientId", "CLIENT"},
                                       {"foursquareV2RedirectURI", kRedirect}});
    }

    std::size_t count(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : server.requests())
            n += request.path == path;
        return n;
    }
    std::size_t checkIns() const { return count("/v2/checkins/add"); }
};

VelmoRun runCheckIn(const testkit::TemporaryHome& home, const CheckInService& service,
                    const std::string& script, const std::string& location = "--location 48.8566,2.3522",
                    bool shots = false)
{
    return runScript(home, script,
                     {.config = service.settings,
                      .options = "--web network " + location,
                      .shots = shots,
                      .name = "checkin.script"});
}

// What the script's one "dump" showed: every window, in the order the application lists them.
std::string screenOf(const VelmoRun& run)
{
    return run.out;
}

// Back from the form to the list and a place picked again, and a check-in refused because the token no
// longer counts: each road checks in once, and leaves the board with no form, list or sign-in view.
TEST(CheckInScript, EachRoadToACheckInSendsItOnceAndClosesEveryScreen)
{
    struct Row
    {
        const char* name;
        int refusals;
        const char* between; // what the user does between picking a place and pressing Check In
        std::size_t signIns, searches, checkIns;
    };
    const Row rows[] = {
        // Back on the list, the places are looked up again around the position found anew.
        {"back and a place picked again", 0, "press Nearby Places\nwait 20\npress Cafe de Flore\nwait 1\n", 1,
         2, 1},
        // The refused one, then the one resent after the second sign-in.
        {"refused, then signed in again", 1, "", 2, 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        CheckInService service(home, row.refusals);
        VelmoRun run = runCheckIn(
            home, service,
            std::string("sharetext SHKFoursquareV2 Bonjour\nwait 20\npress Cafe de Flore\nwait 1\n") +
                row.between + "press Check In\nawait Saved!\nwait 5\ndump\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(service.count("/oauth2/authenticate"), row.signIns);
        EXPECT_EQ(service.count("/v2/venues/search"), row.searches);
        EXPECT_EQ(service.checkIns(), row.checkIns);
        ASSERT_FALSE(service.server.requests().empty());
        EXPECT_EQ(service.server.requests().back().target, kCheckIn);
        std::string screen = screenOf(run);
        for (const char* gone :
             {"\"Check In\"", "\"Nearby Places\"", "UITextView", "UIWebView", "\"Cancel\""})
            EXPECT_FALSE(contains(screen, gone)) << gone << " in\n" << screen;
    }
}

// A place tapped twice in quick succession, among the places around and among those a search found: the
// first tap brings one check-in form, over the list (its back button leads there), and the second lands on
// that form, the list and its results having left the screen with it; the form checks in once at that
// place from where the device is, and no overlay is left waiting for a position.
TEST(CheckInScript, APlaceTappedTwiceQuicklyBringsOneFormAndOneCheckIn)
{
    struct Row
    {
        const char* name;
        const char* search; // what the user does on the list before the taps
    };
    const Row rows[] = {
        {"places around", ""},
        // The results go with the list: the second tap finds the form where they were.
        {"places searched for", "tap 160 86\ntype Cafe\\n\nwait 5\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        CheckInService service(home, 0);
        VelmoRun run = runCheckIn(home, service,
                                  std::string("sharetext SHKFoursquareV2 Bonjour\nwait 20\n") + row.search +
                                      "doubletap 160 130\nwait 1\ndump\npress Check In\nawait Saved!\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string screen = screenOf(run);
        EXPECT_TRUE(hasLine(screen, "UIButton", "\"Nearby Places\"")) << screen; // the back button
        EXPECT_FALSE(contains(screen, "Determine your location...")) << screen;
        EXPECT_EQ(service.checkIns(), 1u);
        ASSERT_FALSE(service.server.requests().empty());
        EXPECT_EQ(service.server.requests().back().target, kCheckIn);
    }
}

// A place picked among those a search found: its check-in form comes whole, the same picture as the form
// of a place picked among those around, with no table of results left over it; its back button shows the
// search again as it was, the results under the search bar.
TEST(CheckInScript, APlacePickedFromASearchBringsTheWholeFormAndBackBringsTheResults)
{
    testkit::TemporaryHome home;
    CheckInService service(home, 0);
    VelmoRun run = runCheckIn(home, service,
                              "sharetext SHKFoursquareV2 Bonjour\nwait 20\n"
                              "tap 160 130\nwait 1\nshot around\npress Nearby Places\nwait 20\n"
                              "tap 160 86\ntype Cafe\\n\nwait 5\nshot results\n"
                              "tap 160 130\nwait 1\nshot picked\ndump\n"
                              "press Nearby Places\nwait 20\nshot back\ndump\n",
                              "--location 48.8566,2.3522", true);
    ASSERT_EQ(run.status, 0) << run.err;
    auto screens = dumps(run.out);
    ASSERT_EQ(screens.size(), 2u) << run.out;
    const std::string& form = screens[0];
    EXPECT_TRUE(hasLine(form, "UITextView", "\"Bonjour\"")) << form;
    EXPECT_TRUE(hasLine(form, "UILabel", "\"133\"")) << form; // the counter at the form's foot
    EXPECT_FALSE(contains(form, "UITableView")) << form;
    EXPECT_FALSE(contains(form, "Cafe de Flore")) << form;
    const std::string& back = screens[1];
    EXPECT_TRUE(hasLine(back, "UITextField", "\"Cafe\"")) << back;
    EXPECT_TRUE(hasLine(back, "UITableView", "(0 88; 320 372)")) << back; // the results, under the bar

    Shot around(home, "around"), results(home, "results"), picked(home, "picked"), again(home, "back");
    ASSERT_TRUE(around.isScreen() && results.isScreen() && picked.isScreen() && again.isScreen());
    EXPECT_EQ(differingPixels(picked, 0, around, 0, 480), 0u);
    // Below the search bar (whose field no longer has the caret) the results show as they did.
    constexpr std::size_t belowBar = 20 + 44 + 44;
    EXPECT_EQ(differingPixels(again, belowBar, results, belowBar, 480 - belowBar), 0u);
}

// A device that finds no position (services on, no fix), and one whose location services go off while
// the list waits for a position.
TEST(CheckInScript, APositionThatCannotBeFoundIsToldAndTheOverlayGoes)
{
    struct Row
    {
        const char* name;
        const char* script;
    };
    const Row rows[] = {
        {"no fix", "sharetext SHKFoursquareV2 Bonjour\nwait 60\ndump\n"},
        {"services off", "sharetext SHKFoursquareV2 Bonjour\nwait 5\nlocation off\nwait 2\ndump\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        CheckInService service(home, 0);
        VelmoRun run = runCheckIn(home, service, row.script, "");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string screen = screenOf(run);
        EXPECT_TRUE(contains(screen, "\"Your location could not be determined.\"")) << screen;
        EXPECT_TRUE(contains(screen, "\"Error\"")) << screen;
        EXPECT_FALSE(contains(screen, "Determine your location...")) << screen;
        // No place was searched for without a position.
        EXPECT_EQ(service.count("/v2/venues/search"), 0u);
    }
}

} // namespace
