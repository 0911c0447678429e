// The words the user reads: each sharer's forms, its alerts and the progress overlay, reached as a user
// reaches them (a script against a fake service on 127.0.0.1) and read off velmo's dump of the screen.
// One row a screen, so that a changed word fails the row of the screen that shows it.
#include "VelmoRun.h"
#include "testing/LoopbackServer.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testkit::ScriptedReply;

// A reply that comes a real second and a half late, so that what the screen shows meanwhile can be read.
ScriptedReply late(int status, std::string body)
{
    // Only the delay differs from a plain text reply; rows that use it pair it with an await on
    // the overlay's text followed by a dump, so the screen is read while the request is still
    // pending.
    auto reply = ScriptedReply::text(status, std::move(body));
    reply.delay = 1.5;
    return reply;
}

// An empty body with the service's reason in an X-Error header. The Read It Later row expects
// "User was not found" on the alert although the body is empty, so that message can only come from
// this header.
ScriptedReply refused(int status, std::string reason)
{
    auto reply = ScriptedReply::text(status, "");
    reply.header("X-Error", std::move(reason));
    return reply;
}

// Settings whose value starts with this text name an address of the fake service.
const std::string Fake = "FAKE";
// A reply's header that starts with this text names the fake service under another origin ("localhost").
const std::string Elsewhere = "ELSEWHERE";

// The login form of the sharer base, filled in and sent.
const std::string LogIn = "type bob\ntap 207 141\ntype pw\npress Login\n";

// One screen per row. Setting values and reply headers may start with the Fake or Elsewhere
// markers, and check() rewrites them once the server's port is known.
struct Row
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, ScriptedReply>> replies; // path, reply
    std::string script;                                         // ends with a dump of the screen
    std::vector<std::string> shown; // texts the dump shows, each exactly (a placeholder in brackets)
    // Passed to velmo as command-line options. It defaults to empty, so most rows end their braces
    // after shown; the check-in rows add "--web network" and a location here.
    std::string options{};
};

// Each row gets its own home and server, so a login saved by one row never reaches the next. The
// server starts before any route is added because its port is needed to rewrite the markers.
void check(const Row& row)
{
    SCOPED_TRACE(row.name);
    testkit::TemporaryHome home;
    testkit::LoopbackServer server;
    ASSERT_TRUE(server.start());
    // Each pair is taken by value, not by reference. Rows are const, and the copy lets the header
    // be rewritten without touching the table.
    for (auto [path, reply] : row.replies) {
        for (auto& [name, value] : reply.headers)
            if (value.rfind(Elsewhere, 0) == 0)
                value = "http://localhost:" + std::to_string(server.port()) + value.substr(Elsewhere.size());
        server.route(path, reply);
    }
    // The settings are copied for the same reason. A value of exactly "FAKE" becomes the bare base
    // URL, while "FAKE/edam/user" keeps its path after it.
    auto settings = row.settings;
    for (auto& [key, value] : settings)
        if (value.rfind(Fake, 0) == 0)
            value = server.baseURL() + value.substr(Fake.size());
    VelmoRun run =
        runScript(home, row.script, {.config = settingsFile(home, settings), .options = row.options});
    // The dump goes into the failure message as well, since a script that stopped early usually
    // shows why on screen.
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    for (const auto& text : row.shown) {
        // The dump prints texts in double quotes, so a quoted search matches a whole text only.
        // For example, "\"Login\"" does not match inside "\"Login Error\"", so each word must be a
        // screen text of its own.
        std::string quoted = "\"" + text + "\"";
        EXPECT_NE(run.out.find(quoted), std::string::npos) << quoted << " is not on the screen:\n" << run.out;
    }
}

// Only the API address is set for Pinboard; the login form's fields are filled by LogIn and never
// come from settings.
const std::vector<std::pair<std::string, std::string>> PinboardAt = {{"pinboardAPIURL", Fake}};
const std::vector<std::pair<std::string, std::string>> DiigoAt = {{"diigoAPIURL", Fake}, {"diigoKey", "k3y"}};
const std::vector<std::pair<std::string, std::string>> InstapaperAt = {{"instapaperURL", Fake}};
// Both Google Reader addresses point at the one fake server, so the ClientLogin route serves
// either.
const std::vector<std::pair<std::string, std::string>> ReaderAt = {{"googleReaderURL", Fake},
                                                                   {"googleReaderSecureURL", Fake},
                                                                   {"appName", "Velmo"},
                                                                   {"appURL", "http://velmo.example/"}};

// Each share waits a second so the login form is up before LogIn starts typing into it.
const std::string SharePinboard = "share SHKPinboard http://example.com/page A page\nwait 1\n";
const std::string ShareDiigo = "share SHKDiigo http://example.com/page A page\nwait 1\n";
const std::string ShareInstapaper = "share SHKInstapaper http://example.com/page A page\nwait 1\n";
const std::string ShareReader = "share SHKGoogleReader http://example.com/page A page\nwait 1\n";
const std::vector<std::pair<std::string, std::string>> ReadItLaterAt = {{"readItLaterURL", Fake},
                                                                        {"readItLaterKey", "k3y"}};
const std::string ShareReadItLater = "share SHKReadItLater http://example.com/page A page\nwait 1\n";

TEST(ScreenTextsScript, TheBookmarkingServicesFormsAndAlerts)
{
    // For Pinboard, a 200 on /v1/posts/get is what lets the share form follow the login; rows
    // where this route is late, 401 or 500 stop at the overlay or the login alert instead.
    const ScriptedReply loggedIn = ScriptedReply::text(200, "<posts/>");
    const Row rows[] = {
        {"the login form",
         PinboardAt,
         {},
         SharePinboard + "dump\n",
         {"Login", "Username", "Password", "Cancel", "Create an account at http://pinboard.in"}},
        {"the overlay while the login is checked",
         PinboardAt,
         {{"/v1/posts/get", late(200, "<posts/>")}},
         SharePinboard + LogIn + "await Logging In...\ndump\n",
         {"Logging In..."}},
        {"the share form",
         PinboardAt,
         {{"/v1/posts/get", loggedIn}},
         SharePinboard + LogIn + "await Send to Pinboard\ndump\n",
         {"Title", "A page", "Tags", "Notes", "Shared", "Send to Pinboard", "Auto Share",
          "Enable auto share to skip this step in the future."}},
        {"the overlay while saving, then when saved",
         PinboardAt,
         {{"/v1/posts/get", loggedIn}, {"/v1/posts/add", late(200, "<result code=\"done\"/>")}},
         SharePinboard + LogIn +
             "await Send to Pinboard\npress Send to Pinboard\nawait Saving to Pinboard\n"
             "dump\nawait Saved!\ndump\n",
         {"Saving to Pinboard", "Saved!", "\xE2\x9C\x93"}},
        {"Pinboard refusing the login",
         PinboardAt,
         {{"/v1/posts/get", ScriptedReply::text(401, "")}},
         SharePinboard + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Invalid email or password.", "Close"}},
        {"Pinboard failing the login",
         PinboardAt,
         {{"/v1/posts/get", ScriptedReply::text(500, "")}},
         SharePinboard + LogIn + "await Login Error\ndump\n",
         {"Login Error", "The service encountered an error. Please try again later."}},
        {"Pinboard failing the bookmark",
         PinboardAt,
         {{"/v1/posts/get", loggedIn}, {"/v1/posts/add", ScriptedReply::text(500, "")}},
         SharePinboard + LogIn + "await Send to Pinboard\npress Send to Pinboard\nawait Close\ndump\n",
         {"Error", "There was an error saving to Pinboard", "Close"}},
        {"Diigo refusing the login",
         DiigoAt,
         {{"/api/v2/bookmarks", ScriptedReply::text(401, "")}},
         ShareDiigo + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Sorry, Diigo did not accept your credentials. Please try again.", "Close"}},
        {"Diigo failing the login",
         DiigoAt,
         {{"/api/v2/bookmarks", ScriptedReply::text(500, "")}},
         ShareDiigo + LogIn + "await Login Error\ndump\n",
         {"Sorry, Diigo encountered an error. Please try again."}},
        {"Diigo failing the bookmark",
         DiigoAt,
         {{"/api/v2/bookmarks", ScriptedReply::text(200, "nothing")}},
         ShareDiigo + LogIn + "await Send to Diigo\ndump\npress Send to Diigo\nawait Close\ndump\n",
         {"Title", "Tags", "Notes", "Shared", "Send to Diigo", "Error",
          "There was an error saving to Diigo"}},
    };
    // A failed ASSERT inside check() returns from that call only, so the remaining rows still run
    // and report.
    for (const auto& row : rows)
        check(row);
}

TEST(ScreenTextsScript, TheReadLaterServicesAndTheFeedReadersFormsAndAlerts)
{
    // Instapaper separates the two failures by status: 403 on authenticate gives the refusal text,
    // and 500 gives the generic service error.
    const Row rows[] = {
        {"Instapaper refusing the login",
         InstapaperAt,
         {{"/api/authenticate", ScriptedReply::text(403, "")}},
         ShareInstapaper + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Sorry, Instapaper did not accept your credentials. Please try again.", "Close"}},
        {"Instapaper failing the login",
         InstapaperAt,
         {{"/api/authenticate", ScriptedReply::text(500, "")}},
         ShareInstapaper + LogIn + "await Login Error\ndump\n",
         {"Sorry, Instapaper encountered an error. Please try again."}},
        {"Instapaper failing the share",
         InstapaperAt,
         {{"/api/authenticate", ScriptedReply::text(200, "OK")}, {"/api/add", ScriptedReply::text(400, "")}},
         ShareInstapaper + LogIn + "await Close\ndump\n",
         {"Error", "There was a problem saving to Instapaper.", "Close"}},
        {"Instapaper's service failing the share",
         InstapaperAt,
         {{"/api/authenticate", ScriptedReply::text(200, "OK")}, {"/api/add", ScriptedReply::text(500, "")}},
         ShareInstapaper + LogIn + "await Close\ndump\n",
         {"Error", "The service encountered an error. Please try again later."}},
        {"Read It Later refusing the login in its own words",
         ReadItLaterAt,
         {{"/v2/auth", refused(401, "User was not found")}},
         ShareReadItLater + LogIn + "await Login Error\ndump\n",
         {"Login Error", "User was not found", "Close"}},
        {"Read It Later refusing the password without a word",
         ReadItLaterAt,
         {{"/v2/auth", ScriptedReply::text(401, "")}},
         ShareReadItLater + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Sorry, Read It Later did not accept your credentials. Please try again.", "Close"}},
        {"Read It Later failing the login",
         ReadItLaterAt,
         {{"/v2/auth", ScriptedReply::text(500, "")}},
         ShareReadItLater + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Sorry, Read It Later encountered an error. Please try again."}},
        {"Read It Later's login dropped",
         ReadItLaterAt,
         {{"/v2/auth", ScriptedReply::cutShort(200)}},
         ShareReadItLater + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Read It Later could not be reached. Please try again later."}},
        {"Read It Later's login sent to another origin",
         ReadItLaterAt,
         {{"/v2/auth", ScriptedReply::redirect(Elsewhere + "/v2/auth")}},
         ShareReadItLater + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Read It Later could not be reached. Please try again later."}},
        {"the feed reader's login and share forms",
         ReaderAt,
         {{"/accounts/ClientLogin", ScriptedReply::text(200, "SID=s1\nAuth=t0k3n\n")}},
         ShareReader + "dump\n" + LogIn + "await Send to Google Reader\ndump\n",
         {"Email", "Password", "Note", "Public", "Send to Google Reader"}},
        {"the feed reader refusing the login",
         ReaderAt,
         {{"/accounts/ClientLogin", ScriptedReply::text(403, "Error=BadAuthentication\n")}},
         ShareReader + LogIn + "await Login Error\ndump\n",
         {"Login Error", "Incorrect username and password", "Close"}},
        {"the feed reader failing the login without a reason",
         ReaderAt,
         {{"/accounts/ClientLogin", ScriptedReply::text(500, "")}},
         ShareReader + LogIn + "await Login Error\ndump\n",
         {"There was an error logging into Google Reader"}},
    };
    for (const auto& row : rows)
        check(row);
}

TEST(ScreenTextsScript, TheDeviceSharersTheOfflineAlertAndTheOverlaysOfTheOtherServices)
{
    // An empty venue list: only the "Searching places..." overlay is read, so no place needs to
    // exist.
    const std::string venues = R"({"meta":{"code":200},"response":{"venues":[]}})";
    // The check-in service signs the user in on its web page at once.
    const std::string signedInAt = "https://velmo.example/foursquare/done";
    // The redirect hands the token back in the fragment of the redirect URI set in CheckInAt,
    // which is why the URI here and in settings must match.
    const std::pair<std::string, ScriptedReply> signedIn = {
        "/oauth2/authenticate", ScriptedReply::redirect(signedInAt + "#access_token=TOKEN9")};
    // API and web addresses both point at the fake server; the sign-in page is loaded from it, and
    // these rows pass "--web network" as their options.
    const std::vector<std::pair<std::string, std::string>> CheckInAt = {
        {"foursquareV2APIURL", Fake},
        {"foursquareV2WebURL", Fake},
        {"foursquareV2ClientId", "CLIENT"},
        {"foursquareV2RedirectURI", signedInAt}};
    // The copy and sign-out rows need neither settings nor a server route. Their 0.35-second wait
    // reads the overlay before it goes.
    const Row rows[] = {
        {"a copy",
         {},
         {},
         "share SHKCopy http://example.com/page A page\nwait 0.35\ndump\n",
         {"Copied!", "\xE2\x9C\x93"}},
        {"a sign-out",
         {},
         {},
         "share SHKLogout http://example.com/page A page\nwait 0.35\ndump\n",
         {"Logged Out!"}},
        {"a login while offline",
         PinboardAt,
         {},
         "network off\n" + SharePinboard + "dump\n",
         {"Offline", "You must be online to login to Pinboard", "Close"}},
        {"the check-in's wait for a position",
         CheckInAt,
         {signedIn},
         "sharetext SHKFoursquareV2 Bonjour\nwait 20\ndump\n",
         {"Nearby Places", "[Search places]", "Determine your location..."},
         "--web network"},
        {"the check-in's search for places",
         CheckInAt,
         {signedIn, {"/v2/venues/search", late(200, venues)}},
         "sharetext SHKFoursquareV2 Bonjour\nawait Searching places...\ndump\n",
         {"Searching places..."},
         "--web network --location 48.8566,2.3522"},
        {"the micro-blogging's shortened address",
         {{"bitLyURL", Fake},
          {"bitLyLogin", "velmo"},
          {"bitLyKey", "R_key"},
          {"forcePreIOS5TwitterAccess", "<true/>"}},
         {{"/v3/shorten", late(200, "http://bit.ly/x")}},
         "share SHKTwitter http://example.com/page A page\nawait Shortening URL...\ndump\n",
         {"Shortening URL..."}},
        {"the micro-blogging's address that could not be shortened",
         {{"bitLyURL", Fake},
          {"bitLyLogin", "velmo"},
          {"bitLyKey", "R_key"},
          {"forcePreIOS5TwitterAccess", "<true/>"}},
         {{"/v3/shorten", ScriptedReply::text(500, "")}},
         "share SHKTwitter http://example.com/page A page\nawait Shorten URL Error\ndump\n",
         {"Shorten URL Error", "We could not shorten the URL.", "Continue"}},
        {"an OAuth service asked for a request token",
         {{"twitterAPIURL", Fake},
          {"twitterConsumerKey", "k"},
          {"twitterSecret", "s"},
          {"forcePreIOS5TwitterAccess", "<true/>"}},
         {{"/oauth/request_token", late(500, "")}},
         "share SHKTwitter http://example.com/page A page\nawait Connecting...\ndump\nawait Request "
         "Error\ndump\n",
         {"Connecting...", "Request Error", "There was a problem requesting authorization from Twitter",
          "Close"}},
        {"the note service's login form and a service that cannot be reached",
         {{"evernoteUserStoreURL", Fake + "/edam/user"},
          {"evernoteNetStoreURLBase", Fake + "/edam/note/"},
          {"evernoteConsumerKey", "key"},
          {"evernoteSecret", "secret"}},
         {{"/edam/user", late(500, "")}},
         "share SHKEvernote http://example.com/page A page\nwait 1\ndump\n" + LogIn +
             "await Logging In...\ndump\nawait Login Error\ndump\n",
         {"Login", "Username", "Password", "Logging In...", "Login Error",
          "Evernote could not be reached. Please try again later.", "Close"}},
    };
    // The same loop as in the other tests: one check() call per row, each with a fresh home and
    // server.
    for (const auto& row : rows)
        check(row);
}

} // namespace
