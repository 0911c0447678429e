// The OAuth sharers driven as a user drives them: velmo runs a script against a fake OAuth 1.0 service on
// 127.0.0.1 that checks every signature, named in the device's settings file.
#include "VelmoRun.h"
#include "sharing/support/FakeOAuthService.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

namespace {

using testkit::ScriptedReply;

// The device's settings for Twitter's web sign-in against the fake service, on the device's own browser
// view rather than its tweet sheet.
std::string webSignInSettings(const testkit::TemporaryHome& home, const FakeOAuthService& service)
{
    return settingsFile(home, {{"twitterAPIURL", service.baseURL()},
                               {"twitterConsumerKey", "velmo key"},
                               {"twitterSecret", "velmo secret"},
                               {"twitterCallbackUrl", "http://velmo.example/twitter/done"},
                               {"forcePreIOS5TwitterAccess", "<true/>"}});
}

TEST(OAuthSharerScript, ReadabilitySignsInByXAuthAndSavesTheFavouriteBookmark)
{
    testkit::TemporaryHome home;
    FakeOAuthService::Paths paths;
    paths.requestToken = "/api/rest/v1/oauth/request_token/";
    paths.authorize = "/api/rest/v1/oauth/authorize/";
    paths.accessToken = "/api/rest/v1/oauth/access_token/";
    FakeOAuthService service("velmo key", "velmo secret", paths);
    service.xAuthAccounts = {{"bob", "pa/ss:1"}};
    std::vector<std::string> bookmarks;
    std::mutex mutex;
    service.protectedRoute(
        "bookmark", "POST", "/api/rest/v1/bookmarks/",
        [&](const testkit::RecordedRequest& request, const std::map<std::string, std::string>&) {
            std::lock_guard lock(mutex);
            bookmarks.push_back(request.body);
            return ScriptedReply::text(202, "");
        });
    ASSERT_TRUE(service.start());
    auto settings = settingsFile(home, {{"readabilityURL", service.baseURL()},
                                        {"readabilityConsumerKey", "velmo key"},
                                        {"readabilitySecret", "velmo secret"}});

    // The login form: the user name has the caret; a tap moves it to the password. The share form: the
    // "Favorite" switch is turned on beside its label.
    VelmoRun run = runScript(home, R"(share SHKReadability http://example.com/page?a=1 A page
wait 1
type bob
tap 207 141
type pa/ss:1
press Login
await Send to Readability
press Favorite
press Send to Readability
await Saved!
)",
                             {.config = settings});
    ASSERT_EQ(run.status, 0) << run.err;

    auto judged = service.judged();
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[0].endpoint + " " + judged[0].verdict, "access_token ok");
    EXPECT_EQ(judged[0].request.body,
              "x_auth_username=bob&x_auth_password=pa%2Fss%3A1&x_auth_mode=client_auth");
    EXPECT_EQ(judged[1].endpoint + " " + judged[1].verdict, "bookmark ok");
    std::lock_guard lock(mutex);
    EXPECT_EQ(bookmarks,
              std::vector<std::string>{"url=http%3A%2F%2Fexample.com%2Fpage%3Fa%3D1&favorite=1&archive=0"});
}

// A signed-out share of an address: shortened once, before the sign-in; the share goes on from the login
// form with that status. A shortener that fails is told once, and the full address is posted.
TEST(OAuthSharerScript, TwitterShortensTheAddressOnceSignsInByXAuthAndPostsTheStatus)
{
    struct Row
    {
        const char* name;
        ScriptedReply shortened;
        const char* beforeLogin; // script lines between the share and the login form
        std::string status;
    } rows[] = {
        {"an address", ScriptedReply::text(200, "http://bit.ly/velmo\n"), "", "A page http://bit.ly/velmo"},
        {"a failure", ScriptedReply::text(500, "INVALID_LOGIN"), "await Shorten URL Error\nalert Continue\n",
         "A page http://example.com/page?a=1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        FakeOAuthService service("velmo key", "velmo secret");
        service.xAuthAccounts = {{"bob", "pa/ss:1"}};
        StatusResource updates(service);
        ASSERT_TRUE(service.start());
        testkit::LoopbackServer shortener;
        shortener.route("/v3/shorten", row.shortened);
        ASSERT_TRUE(shortener.start());
        auto settings = settingsFile(home, {{"twitterAPIURL", service.baseURL()},
                                            {"twitterConsumerKey", "velmo key"},
                                            {"twitterSecret", "velmo secret"},
                                            {"twitterUseXAuth", "<integer>1</integer>"},
                                            {"forcePreIOS5TwitterAccess", "<true/>"},
                                            {"bitLyURL", shortener.baseURL()},
                                            {"bitLyLogin", "velmo"},
                                            {"bitLyKey", "R_key"}});

        // The login form follows the shortening reply; the status form follows the login, alone.
        std::string script = "share SHKTwitter http://example.com/page?a=1 A page\n";
        script += row.beforeLogin;
        script += R"(await Login
wait 1
type bob
tap 207 141
type pa/ss:1
press Login
await Send to Twitter
wait 2
shot form
dump
press Send to Twitter
await Saved!
)";
        VelmoRun run = runScript(home, script, {.config = settings, .shots = true});
        ASSERT_EQ(run.status, 0) << run.err;

        EXPECT_EQ(shortener.requestCount(), 1u);
        ASSERT_FALSE(shortener.requests().empty());
        EXPECT_EQ(shortener.requests()[0].target,
                  "/v3/shorten?login=velmo&apikey=R_key"
                  "&longUrl=http%3A%2F%2Fexample.com%2Fpage%3Fa%3D1&format=txt");
        // The status form is up alone: no alert's dark box over it, its Send button blue.
        EXPECT_EQ(run.out.find("Shorten URL Error"), std::string::npos) << run.out;
        Shot form(home, "form");
        ASSERT_TRUE(form.isScreen());
        EXPECT_FALSE(form.at(160, 200).isNavy()) << form.at(160, 200);
        EXPECT_TRUE(form.at(212, 42).isBlue()) << form.at(212, 42);
        auto judged = service.judged();
        ASSERT_EQ(judged.size(), 2u);
        EXPECT_EQ(judged[0].endpoint + " " + judged[0].verdict, "access_token ok");
        EXPECT_EQ(judged[1].endpoint + " " + judged[1].verdict, "update ok");
        EXPECT_EQ(updates.statuses(), std::vector<std::string>{row.status});
    }
}

// Action, Twitter, signed out: the web sign-in, then Send. The service refuses the status as a service
// refuses a token it no longer takes; velmo signs in again on the service's page and posts once more. The
// second sign-in's page loads and reports before it can be shown (the status form is still on its way
// out): it must not come up afterwards and stay.
TEST(OAuthSharerScript, ARefusedTokenSignsInAgainPostsOnceMoreAndLeavesNoSignInView)
{
    struct Row
    {
        const char* name;
        ScriptedReply refusal;
    };
    const Row rows[] = {
        {"used nonce", ScriptedReply::text(401, "{\"request\":\"x\",\"error\":\"Invalid / used nonce\"}")},
        {"refused signature", ScriptedReply::text(401, "{\"error\":\"Could not authenticate with OAuth.\"}")},
        {"an XML code 401", ScriptedReply::text(500, "<hash><code>401</code></hash>")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        FakeOAuthService service("velmo key", "velmo secret");
        StatusResource updates(service);
        updates.replyOnceWith(row.refusal);
        ASSERT_TRUE(service.start());
        auto settings = webSignInSettings(home, service);

        VelmoRun run = runScript(home, R"(wait 0.5
press Action
alert Twitter
await Send to Twitter
press Send to Twitter
await Saved!
wait 10
shot after
dump
)",
                                 {.config = settings, .options = "--web network", .shots = true});
        ASSERT_EQ(run.status, 0) << run.err;

        // Two sign-ins on the service's page, the refused status and the one posted again.
        EXPECT_EQ(service.pagesShown().size(), 2u);
        std::vector<std::string> seen;
        for (const auto& judged : service.judged())
            seen.push_back(judged.endpoint + " " + judged.verdict);
        EXPECT_EQ(seen, (std::vector<std::string>{"request_token ok", "access_token ok", "update ok",
                                                  "request_token ok", "access_token ok", "update ok"}));
        auto statuses = updates.statuses();
        ASSERT_EQ(statuses.size(), 2u);
        EXPECT_EQ(statuses[1], statuses[0]);
        // Ten seconds on, the board is back: no sign-in page, no Cancel, no spinner.
        for (const char* gone : {"UIWebView", "\"Cancel\"", "UIActivityIndicatorView", "\"Send to Twitter\""})
            EXPECT_EQ(run.out.find(gone), std::string::npos) << gone << " in\n" << run.out;
        // The picture is the board's dark background below the tiles, not the sign-in page's white.
        Shot after(home, "after");
        ASSERT_TRUE(after.isScreen());
        EXPECT_LT(after.at(160, 440).brightness(), 120) << after.at(160, 440);
    }
}

// A service that refuses every status as it refuses a token it no longer takes: the share signs in again
// once, and when the fresh token is refused too it ends with the failure instead of signing in and posting
// without end. A Cancel on the page of that second sign-in ends the share as well.
TEST(OAuthSharerScript, AStatusRefusedEveryTimeSignsInAgainOnceThenEndsTheShare)
{
    const std::string failure = "Could not authenticate you. Please relogin.";
    const std::string share =
        "wait 0.5\npress Action\nalert Twitter\nawait Send to Twitter\npress Send to Twitter\n";
    struct Row
    {
        const char* name;
        bool signedIn; // a share signed in and posted before the service began to refuse
        std::string script;
        std::size_t pages;    // the sign-in pages shown, the earlier share's included
        std::size_t statuses; // the statuses posted, the earlier share's included
        bool told;            // the failure is on the screen
    };
    const Row rows[] = {
        {"refused", false, share + "await " + failure + "\nwait 60\ndump\n", 2, 2, true},
        {"the second sign-in cancelled", true, share + "wait 5\npress Cancel\nwait 60\ndump\n", 2, 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        FakeOAuthService service("velmo key", "velmo secret");
        StatusResource updates(service);
        ASSERT_TRUE(service.start());
        auto settings = webSignInSettings(home, service);
        if (row.signedIn) {
            VelmoRun before =
                runScript(home, share + "await Saved!\n",
                          {.config = settings, .options = "--web network", .name = "before.script"});
            ASSERT_EQ(before.status, 0) << before.err;
            service.holdAuthorizePage = true;
        }
        updates.replyWith(ScriptedReply::text(401, "{\"error\":\"Could not authenticate with OAuth.\"}"));

        VelmoRun run = runScript(home, row.script, {.config = settings, .options = "--web network"});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        EXPECT_EQ(service.pagesShown().size(), row.pages);
        EXPECT_EQ(updates.statuses().size(), row.statuses);
        EXPECT_EQ(run.out.find("Saved!"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("\"" + failure + "\"") != std::string::npos, row.told) << run.out;
        // The share is over: no sign-in page, no status form, no spinner.
        for (const char* gone : {"UIWebView", "\"Send to Twitter\"", "UIActivityIndicatorView"})
            EXPECT_EQ(run.out.find(gone), std::string::npos) << gone << " in\n" << run.out;
    }
}

} // namespace
