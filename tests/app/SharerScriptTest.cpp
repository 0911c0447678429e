// Web-service sharers driven as a user drives them: velmo runs a script against a fake service on
// 127.0.0.1 (a bookmarking service over HTTPS, its authority trusted for the run; a check-in service over
// HTTP), named in the device's settings file.
#include "FakeNoteService.h"
#include "VelmoRun.h"
#include "foundation/Array.h"
#include "foundation/Base64.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/RunLoop.h"
#include "foundation/Sandbox.h"
#include "foundation/XMLParser.h"
#include "sharing/core/SHK.h"
#include "testing/LoopbackServer.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testkit::ScriptedReply;

std::string tlsFixture(const char* name)
{
    std::string path = VELMO_FIXTURES;
    path += "/network/tls/";
    path += name;
    return path;
}

// The parts one after the other (appended in place).
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (auto part : parts)
        text += part;
    return text;
}

std::string basicAuthorization(std::string_view pair)
{
    std::string header = "Basic ";
    header += ns::base64Encode(pair);
    return header;
}

// A fake service on 127.0.0.1 over HTTPS, with a certificate of the test authority.
::testing::AssertionResult startFake(testkit::LoopbackServer& server)
{
    if (!server.startTLS(tlsFixture("server-certificate.pem"), tlsFixture("server-key.pem")))
        return ::testing::AssertionFailure() << "the fake service did not start";
    return ::testing::AssertionSuccess();
}

// Runs velmo on the script, with the device settings (configuration keys and their texts) and the test
// authority trusted; pictures go to the home's "shots" folder.
VelmoRun runTrusted(const testkit::TemporaryHome& home,
                    const std::vector<std::pair<std::string, std::string>>& configuration,
                    const std::string& scriptText)
{
    std::string trust = "--trust-ca '";
    trust += tlsFixture("ca.pem");
    trust += "'";
    return runScript(home, scriptText,
                     {.config = settingsFile(home, configuration), .options = trust, .shots = true});
}

// The script lines that open the service from the board's share button, through "More...", until its
// first screen shows.
std::string throughMore(const std::string& service)
{
    // The services stand below the actions: the menu is scrolled up first.
    std::string script =
        "wait 0.5\npress Action\nalert More...\nwait 1\ndrag 160 400 160 100\nwait 1\npress ";
    script += service;
    script += "\nwait 1\n";
    return script;
}

TEST(SharerScript, TheLoginFormTheShareFormAndTheBookmarkReachTheService)
{
    testkit::TemporaryHome home;
    testkit::LoopbackServer server;
    ASSERT_TRUE(startFake(server));
    // The service's read calls answer a GET only.
    server.route("GET", "/v1/posts/get", ScriptedReply::text(200, "<posts/>"));
    server.route("/v1/posts/add", ScriptedReply::text(200, "<result code=\"done\"/>"));

    // The login form: the user name has the caret; a tap moves it to the password. The share form: the
    // "Shared" switch is turned on beside its label. "await" lets the replies arrive.
    VelmoRun run = runTrusted(home, {{"pinboardAPIURL", server.baseURL()}},
                              R"(share SHKPinboard http://example.com/page?a=1 A page
wait 1
type bob
tap 207 141
type pa/ss:1
shot login
press Login
await Send to Pinboard
wait 1
shot share
press Shared
press Send to Pinboard
await Saved!
)");
    ASSERT_EQ(run.status, 0) << run.err;

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::string basic = basicAuthorization("bob:pa/ss:1");
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1/posts/get");
    EXPECT_EQ(requests[0].header("Authorization"), basic);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target,
              "/v1/posts/add?url=http%3A%2F%2Fexample.com%2Fpage%3Fa%3D1&description=A%20page"
              "&tags=&extended=&shared=yes");
    EXPECT_EQ(requests[1].header("Authorization"), basic);
    // Pictures of the two forms as the user saw them: the login form's Login button and the share form's
    // wider Send button, blue at the bar's right end, over the white rows of each form.
    Shot login(home, "login"), share(home, "share");
    ASSERT_TRUE(login.isScreen());
    ASSERT_TRUE(share.isScreen());
    EXPECT_TRUE(login.at(288, 42).isBlue()) << login.at(288, 42);
    EXPECT_FALSE(login.at(220, 42).isBlue()) << login.at(220, 42);
    EXPECT_GT(login.at(250, 96).brightness(), 240) << login.at(250, 96);
    EXPECT_TRUE(share.at(220, 42).isBlue()) << share.at(220, 42);
    EXPECT_GT(share.at(250, 96).brightness(), 240) << share.at(250, 96);
}

// The board's share button, "More...", the service in the menu, its login form and its share form: the
// fake receives the credential check (the feed reader: its sign-in) and then the board's item.
TEST(SharerScript, TheBoardsItemReachesEachServiceThroughMore)
{
    // The store page and the recommendation the board shares, escaped as the services receive them.
    const std::string page = escapedStorePage();
    const std::string title =
        "%22Geek%20or%20not,%20everyone%20needs%20Velmo%21%22%2012%20contacts%20ready%20to"
        "%20be%20dialed%20in%20only%202%20taps";
    const std::string basic = basicAuthorization("bob:pa/ss:1");
    const std::string credentials = "username=bob&password=pa/ss:1";
    const std::string session = "GoogleLogin auth=t0k3n";
    struct Sent
    {
        std::string method;
        std::string target; // followed by a number of seconds when `timed`
        std::string body;
        std::optional<std::string> authorization;
        bool timed = false;
    };
    struct Row
    {
        std::string service;
        std::vector<std::string> addressKeys;
        std::vector<std::pair<std::string, std::string>> settings;
        std::vector<std::pair<std::string, std::string>> replies; // path, body of a 200 reply
        std::string shareForm;                                    // script lines after the login
        std::vector<Sent> sent;
        std::string password = "pa/ss:1"; // as typed into the login form
    } rows[] = {
        {"Pinboard",
         {"pinboardAPIURL"},
         {},
         {{"/v1/posts/get", "<posts/>"}, {"/v1/posts/add", "<result code=\"done\"/>"}},
         "press Shared\npress Send to Pinboard\n",
         {{"GET", "/v1/posts/get", "", basic},
          {"GET", joined({"/v1/posts/add?url=", page, "&description=", title, "&tags=&extended=&shared=yes"}),
           "", basic}}},
        {"Diigo",
         {"diigoAPIURL"},
         {{"diigoKey", "k3y"}},
         {{"/api/v2/bookmarks", "added 1 bookmark"}},
         "press Shared\npress Send to Diigo\n",
         {{"GET", "/api/v2/bookmarks?key=k3y&count=1&user=bob", "", basic},
          {"POST", "/api/v2/bookmarks",
           joined({"key=k3y&url=", page, "&title=", title, "&tags=&desc=&shared=yes"}), basic}}},
        {"Instapaper",
         {"instapaperURL"},
         {},
         {{"/api/authenticate", "OK"}, {"/api/add", "OK"}},
         "", // no share form either
         {{"POST", "/api/authenticate", credentials, std::nullopt},
          {"POST", "/api/add", joined({"url=", page, "&title=", title, "&selection=&", credentials}),
           std::nullopt}}},
        {"Read It Later",
         {"readItLaterURL"},
         {{"readItLaterKey", "k3y"}},
         {{"/v2/auth", "OK"}, {"/v2/send", "OK"}},
         "", // no share form: it shares as soon as the login is saved
         {{"POST", "/v2/auth", joined({"apikey=k3y&", credentials}), std::nullopt},
          {"POST", "/v2/send",
           joined(
               {"apikey=k3y&", credentials, "&new=%7B%220%22%3A%7B%22url%22%3A%22", page,
                "%22%2C%22title%22%3A%22%26quot%3BGeek%20or%20not%2C%20everyone%20needs%20Velmo%21%26quot%3B"
                "%2012%20contacts%20ready%20to%20be%20dialed%20in%20only%202%20taps%22%7D%7D"}),
           std::nullopt}}},
        {"Google Reader",
         {"googleReaderURL", "googleReaderSecureURL"},
         {{"appName", "Velmo"}, {"appURL", "http://velmo.example/"}},
         {{"/accounts/ClientLogin", "SID=s1\nAuth=t0k3n\n"},
          {"/reader/api/0/token", "edit-1"},
          {"/reader/api/0/item/edit", "OK"}},
         "press Public\npress Send to Google Reader\n",
         {{"POST", "/accounts/ClientLogin",
           "service=reader&source=ShareCore-Velmo-0.2.1&Email=bob&Passwd=pa/ss:1&accountType=GOOGLE",
           std::nullopt},
          {"GET", "/reader/api/0/token?ck=", "", session, true},
          {"POST", "/reader/api/0/item/edit",
           joined({"T=edit-1&linkify=false&snippet=&srcTitle=Velmo&srcUrl=http://velmo.example/&title=",
                   title, "&url=", page, "&share=true"}),
           session}}},
        // A sign-in reply with CR LF line ends, and a password holding an entity, sent as typed.
        {"Google Reader",
         {"googleReaderURL", "googleReaderSecureURL"},
         {{"appName", "Velmo"}, {"appURL", "http://velmo.example/"}},
         {{"/accounts/ClientLogin", "SID=s1\r\nAuth=t0k3n\r\n"},
          {"/reader/api/0/token", "edit-1"},
          {"/reader/api/0/item/edit", "OK"}},
         "press Send to Google Reader\n",
         {{"POST", "/accounts/ClientLogin",
           "service=reader&source=ShareCore-Velmo-0.2.1&Email=bob&Passwd=p%26amp;w&accountType=GOOGLE",
           std::nullopt},
          {"GET", "/reader/api/0/token?ck=", "", session, true},
          {"POST", "/reader/api/0/item/edit",
           joined({"T=edit-1&linkify=false&snippet=&srcTitle=Velmo&srcUrl=http://velmo.example/&title=",
                   title, "&url=", page, "&share="}),
           session}},
         "p&amp;w"},
        {"Instapaper",
         {"instapaperURL"},
         {},
         {{"/api/authenticate", "OK"}, {"/api/add", "OK"}},
         "",
         {{"POST", "/api/authenticate", "username=bob&password=p%26amp;w", std::nullopt},
          {"POST", "/api/add",
           joined({"url=", page, "&title=", title, "&selection=&username=bob&password=p%26amp;w"}),
           std::nullopt}},
         "p&amp;w"},
        {"Read It Later",
         {"readItLaterURL"},
         {{"readItLaterKey", "k3y"}},
         {{"/v2/auth", "OK"}, {"/v2/send", "OK"}},
         "",
         {{"POST", "/v2/auth", "apikey=k3y&username=bob&password=p%26amp;w", std::nullopt},
          {"POST", "/v2/send",
           joined(
               {"apikey=k3y&username=bob&password=p%26amp;w&new=%7B%220%22%3A%7B%22url%22%3A%22", page,
                "%22%2C%22title%22%3A%22%26quot%3BGeek%20or%20not%2C%20everyone%20needs%20Velmo%21%26quot%3B"
                "%2012%20contacts%20ready%20to%20be%20dialed%20in%20only%202%20taps%22%7D%7D"}),
           std::nullopt}},
         "p&amp;w"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.service + " " + row.password);
        testkit::TemporaryHome home;
        testkit::LoopbackServer server;
        ASSERT_TRUE(startFake(server));
        for (const auto& [path, body] : row.replies)
            server.route(path, ScriptedReply::text(200, body));
        auto configuration = row.settings;
        for (const auto& key : row.addressKeys)
            configuration.emplace_back(key, server.baseURL());

        std::string script = throughMore(row.service);
        script += "type bob\ntap 207 141\ntype ";
        script += row.password;
        script += "\npress Login\n";
        if (!row.shareForm.empty())
            script += "await Send to " + row.service + "\n" + row.shareForm;
        script += "await Saved!\n";
        VelmoRun run = runTrusted(home, configuration, script);
        ASSERT_EQ(run.status, 0) << run.err;

        auto requests = server.requests();
        ASSERT_EQ(requests.size(), row.sent.size());
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const Sent& sent = row.sent[i];
            EXPECT_EQ(requests[i].method, sent.method);
            if (sent.timed) {
                ASSERT_EQ(requests[i].target.rfind(sent.target, 0), 0u) << requests[i].target;
                std::string seconds = requests[i].target.substr(sent.target.size());
                EXPECT_FALSE(seconds.empty());
                EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << seconds;
            } else {
                EXPECT_EQ(requests[i].target, sent.target);
            }
            EXPECT_EQ(requests[i].body, sent.body);
            EXPECT_EQ(requests[i].header("Authorization"), sent.authorization);
            if (sent.authorization == session) {
                EXPECT_EQ(requests[i].header("Cookie"), "SID=s1; Auth=t0k3n");
            }
        }
    }
}

// Cancel pressed while the service is still checking the login: the late answer stores nothing, so the
// next share asks for the login again.
TEST(SharerScript, CancelDuringTheLoginCheckKeepsNothing)
{
    struct Row
    {
        std::string service;
        std::string addressKey;
        std::string checkPath;
        std::string checkReply;
    } rows[] = {
        {"Instapaper", "instapaperURL", "/api/authenticate", "OK"},
        {"Pinboard", "pinboardAPIURL", "/v1/posts/get", "<posts/>"},
        {"Read It Later", "readItLaterURL", "/v2/auth", "OK"},
        {"Google Reader", "googleReaderSecureURL", "/accounts/ClientLogin", "SID=s1\nAuth=t0k3n\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.service);
        testkit::TemporaryHome home;
        testkit::LoopbackServer server;
        ASSERT_TRUE(startFake(server));
        ScriptedReply slow = ScriptedReply::text(200, row.checkReply);
        slow.delay = 1.5;
        server.route(row.checkPath, slow);

        // "wait 0.5" gives the check time to leave (the run loop looks after the connection between the
        // steps) before Cancel; "wait 150" lets the slow answer come and go.
        std::string script = throughMore(row.service);
        script += "type bob\ntap 207 141\ntype pw\npress Login\nawait Logging In...\nshot checking\n"
                  "wait 0.5\npress Cancel\nwait 150\n";
        script += throughMore(row.service);
        script += "shot again\ndump\n";
        VelmoRun run = runTrusted(home, {{row.addressKey, server.baseURL()}}, script);
        ASSERT_EQ(run.status, 0) << run.err;

        // One check, and no share after it: the second share shows the login form again. The fake reads
        // the check on its own thread, which a loaded machine may not have run before velmo ended.
        ns::RunLoop::current().runUntil([&] { return server.requestCount() > 0; }, 30);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, row.checkPath);
        EXPECT_NE(run.out.find("\"Login\""), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Logging In..."), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Send to"), std::string::npos) << run.out;
        // The overlay's dark box stands over the login form while it checks, and is gone afterwards.
        Shot checking(home, "checking"), again(home, "again");
        ASSERT_TRUE(checking.isScreen());
        ASSERT_TRUE(again.isScreen());
        EXPECT_LT(checking.at(95, 175).brightness(), 120) << checking.at(95, 175);
        EXPECT_GT(checking.at(40, 300).brightness(), 170) << checking.at(40, 300);
        EXPECT_GT(again.at(95, 175).brightness(), 170) << again.at(95, 175);
        EXPECT_TRUE(again.at(288, 42).isBlue()) << again.at(288, 42);
    }
}

// A share the service refuses without saying why in "X-Error": the alert gives the sharer's own text. So
// does an xAuth sign-in the service refuses without words a person can read (nothing, or a page, whose
// tags would be shown raw), so that it is not an empty "Access Error"; one refused in plain words shows
// them.
TEST(SharerScript, ARefusalShowsTheServicesPlainWordsOrElseTheSharersText)
{
    ScriptedReply page =
        ScriptedReply::text(401, "<html><head><title>401</title></head><body>Unauthorized</body></html>");
    page.contentType = "text/html";
    struct Row
    {
        std::string service;
        std::vector<std::string> addressKeys;
        std::vector<std::pair<std::string, ScriptedReply>> replies;
        std::string shareForm;
        std::string message;
        std::vector<std::pair<std::string, std::string>> settings{}; // beside the addresses
        std::string title = "Error";
    };
    std::vector<Row> rows = {
        {"Read It Later",
         {"readItLaterURL"},
         {{"/v2/auth", ScriptedReply::text(200, "OK")}, {"/v2/send", ScriptedReply::text(503, "")}},
         "",
         "There was an error saving to Read It Later"},
        {"Google Reader",
         {"googleReaderURL", "googleReaderSecureURL"},
         {{"/accounts/ClientLogin", ScriptedReply::text(200, "Auth=t0k3n\n")},
          {"/reader/api/0/token", ScriptedReply::text(200, "edit-1")},
          {"/reader/api/0/item/edit", ScriptedReply::text(400, "")}},
         "press Send to Google Reader\n",
         "The service encountered an error. Please try again later."},
    };
    // The two xAuth sign-ins, each refused with nothing (401 and 500), with a page and in plain words.
    const Row signIns[] = {
        {"Readability",
         {"readabilityURL"},
         {{"/api/rest/v1/oauth/access_token/", {}}},
         "",
         "There was a problem requesting access from Readability",
         {{"readabilityConsumerKey", "k"}, {"readabilitySecret", "s"}},
         "Access Error"},
        {"Twitter",
         {"twitterAPIURL"},
         {{"/oauth/access_token", {}}},
         "",
         "There was a problem requesting access from Twitter",
         {{"twitterConsumerKey", "k"},
          {"twitterSecret", "s"},
          {"forcePreIOS5TwitterAccess", "<true/>"},
          {"twitterUseXAuth", "<integer>1</integer>"}},
         "Access Error"},
    };
    for (const Row& signIn : signIns) {
        for (const ScriptedReply& refusal : {ScriptedReply::text(401, ""), ScriptedReply::text(500, ""), page,
                                             ScriptedReply::text(401, "Invalid user name or password\n")}) {
            Row row = signIn;
            row.replies[0].second = refusal;
            if (!refusal.body.empty() && refusal.contentType == "text/plain")
                row.message = "Invalid user name or password";
            rows.push_back(row);
        }
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.service + ": " + std::to_string(row.replies.back().second.status) + " " +
                     row.replies.back().second.body);
        testkit::TemporaryHome home;
        testkit::LoopbackServer server;
        ASSERT_TRUE(startFake(server));
        for (const auto& [path, reply] : row.replies)
            server.route(path, reply);
        std::vector<std::pair<std::string, std::string>> configuration = row.settings;
        for (const auto& key : row.addressKeys)
            configuration.emplace_back(key, server.baseURL());
        std::string script = throughMore(row.service);
        script += "type bob\ntap 207 141\ntype pw\npress Login\n";
        if (!row.shareForm.empty())
            script += "await Send to " + row.service + "\n" + row.shareForm;
        script += "await Close\nshot failed\ndump\nalert Close\n";
        VelmoRun run = runTrusted(home, configuration, script);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(server.requestCount(), row.replies.size());
        EXPECT_NE(run.out.find("\"" + row.title + "\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"" + row.message + "\""), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("<html>"), std::string::npos) << run.out;
        // The alert's dark blue box over the share form.
        Shot failed(home, "failed");
        ASSERT_TRUE(failed.isScreen());
        EXPECT_TRUE(failed.at(40, 200).isNavy()) << failed.at(40, 200);
    }
}

// A share whose title holds a control character, as a pasted text or a contact's name may: what velmo writes
// of it as XML (the preferences that keep it while the sign-in is in the browser, the note's mark-up the
// note service receives) is read by a strict XML reader, the character left out.
TEST(SharerScript, ATitleWithACharacterXMLCannotHoldLeavesXMLEveryReaderReads)
{
    notes_test::FakeNoteService notes;
    ASSERT_TRUE(notes.start());
    testkit::LoopbackServer social;
    ASSERT_TRUE(social.start());
    const std::string share = " http://example.com/page F\x01G\n";
    struct Row
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> configuration;
        std::string script;
        std::string options;
        std::function<std::vector<std::string>(const testkit::TemporaryHome&)> written;
        std::string holds; // what each text written holds of the title
    } rows[] = {
        {"the preferences that keep a share waiting for the sign-in",
         {{"facebookAppId", "1234"}, {"facebookDialogURL", social.url("/m")}},
         "share SHKFacebook" + share + "wait 1\n",
         "--web network",
         [](const testkit::TemporaryHome& home) {
             return std::vector<std::string>{
                 ns::FileManager::stringWithContentsOfFile(
                     home.file("device/Library/Preferences/com.velmo.speeddial.plist"))
                     .value_or("")};
         },
         "<string>FG</string>"},
        {"the note's mark-up the note service receives",
         {{"evernoteUserStoreURL", notes.userStoreURL()},
          {"evernoteNetStoreURLBase", notes.noteStoreURLBase()},
          {"evernoteConsumerKey", "key"},
          {"evernoteSecret", "secret"}},
         "share SHKEvernote" + share +
             "wait 1\ntype someone\ntap 207 141\ntype pw\npress Login\nawait Send to Evernote\n"
             "press Send to Evernote\nawait Saved!\n",
         "",
         [&notes](const testkit::TemporaryHome&) {
             std::vector<std::string> contents;
             for (const auto& note : notes.createdNotes())
                 contents.push_back(note.content);
             return contents;
         },
         "\">FG</a></h1>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        VelmoRun run = runScript(home, row.script,
                                 {.config = settingsFile(home, row.configuration), .options = row.options});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        auto texts = row.written(home);
        ASSERT_EQ(texts.size(), 1u);
        auto strict = ns::XMLParser::make(ns::Data::withString(texts[0]));
        EXPECT_TRUE(strict->parse()) << ns::describe(strict->parserError()) << "\n" << texts[0];
        EXPECT_NE(texts[0].find(row.holds), std::string::npos) << texts[0];
    }
}

// A device sharer that cannot finish says so: the text message cannot be kept on the device (a file
// stands where its folder goes), and an alert with the sharer's name tells the user.
TEST(SharerScript, ADeviceSharersFailureIsShownWithItsName)
{
    testkit::TemporaryHome home;
    std::string device = home.file("device");
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(device + "/Device", true));
    ASSERT_TRUE(ns::FileManager::writeAtomically(device + "/Device/Messages", "not a folder"));
    VelmoRun run = runScript(home,
                             "wait 0.5\npress Action\nalert SMS\nwait 1\npress Send\nwait 1\n"
                             "shot failed\ndump\nalert Close\n",
                             {.shots = true});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"SMS\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("There was an error while sharing"), std::string::npos) << run.out;
    // The alert's dark blue box over the board.
    Shot failed(home, "failed");
    ASSERT_TRUE(failed.isScreen());
    EXPECT_TRUE(failed.at(40, 200).isNavy()) << failed.at(40, 200);
}

} // namespace

namespace {

// The check-in sharer: velmo's browser loads the fake's sign-in page over HTTP, which sends it on to the
// redirect address with a token; the device stands where --location puts it.
TEST(SharerScript, ACheckInSignsInPicksAPlaceNearTheDeviceAndChecksIn)
{
    testkit::TemporaryHome home;
    testkit::LoopbackServer server;
    ASSERT_TRUE(server.start());
    const std::string redirect = "https://velmo.example/foursquare/done";
    server.route("/oauth2/authenticate", ScriptedReply::redirect(redirect + "#access_token=TOKEN9"));
    server.route(
        "/v2/venues/search",
        ScriptedReply::text(200, R"({"meta":{"code":200},"response":{"venues":[)"
                                 R"({"id":"v1","name":"Cafe de Flore","location":{"address":"172 Bd"}},)"
                                 R"({"id":"v2","name":"Les Deux Magots","location":{"address":"6 Pl"}}]}})"));
    server.route("/v2/checkins/add", ScriptedReply::text(200, R"({"meta":{"code":200},"response":{}})"));

    std::string settings = settingsFile(home, {{"foursquareV2APIURL", server.baseURL()},
                                               {"foursquareV2WebURL", server.baseURL()},
                                               {"foursquareV2ClientId", "CLIENT"},
                                               {"foursquareV2RedirectURI", redirect}});

    VelmoRun run = runScript(home, R"(sharetext SHKFoursquareV2 Bonjour
await Les Deux Magots
wait 1
shot venues
press Les Deux Magots
wait 1
shot checkin
press Check In
await Saved!
)",
                             {.config = settings,
                              .options = "--web network --location 48.8566,2.3522",
                              .shots = true,
                              .name = "checkin.script"});
    ASSERT_EQ(run.status, 0) << run.err;

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/oauth2/authenticate?client_id=CLIENT&response_type=token"
                                  "&redirect_uri=https%3A%2F%2Fvelmo.example%2Ffoursquare%2Fdone");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/v2/venues/search?oauth_token=TOKEN9&v=20110927&ll=48.85660,2.35220"
                                  "&llAcc=10.00&alt=0.00&altAcc=-1.00");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].target, "/v2/checkins/add?oauth_token=TOKEN9&v=20110927&venueId=v2"
                                  "&ll=48.85660,2.35220&llAcc=10.00&alt=0.00&altAcc=-1.00&shout=Bonjour");
    // The list of places, white rows where the board was; the check-in form with its blue Check In button
    // over the white text.
    Shot venues(home, "venues"), checkin(home, "checkin");
    ASSERT_TRUE(venues.isScreen());
    ASSERT_TRUE(checkin.isScreen());
    EXPECT_GT(venues.at(160, 300).brightness(), 200) << venues.at(160, 300);
    EXPECT_TRUE(checkin.at(280, 42).isBlue()) << checkin.at(280, 42);
    EXPECT_GT(checkin.at(160, 300).brightness(), 240) << checkin.at(160, 300);
}

} // namespace

namespace {

// The offline queue as the user meets it: the Pinboard share form sent while the device is offline, with a
// fake Pinboard on 127.0.0.1 that counts what arrives.
constexpr const char* kKept =
    "You are offline. The share to Pinboard was kept and will be sent when you are back "
    "online.";

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Signs in to Pinboard through the board's Action button and waits for what the login brings on: the
// share form, unless the test says otherwise.
std::string signInThroughTheBoard(const std::string& shown = "Send to Pinboard")
{
    return "wait 0.5\npress Action\nalert More...\nwait 1\ndrag 160 400 160 100\nwait 1\npress Pinboard\n"
           "wait 1\ntype bob\ntap 207 141\ntype pa/ss:1\npress Login\nawait " +
           shown + "\n";
}

std::size_t addsReceived(const testkit::LoopbackServer& server)
{
    std::size_t adds = 0;
    for (const auto& request : server.requests())
        if (request.target.rfind("/v1/posts/add?", 0) == 0)
            ++adds;
    return adds;
}

// The offline queue as the application reads it from the device's home.
ns::Ref<ns::Array> queuedList(const testkit::TemporaryHome& home)
{
    std::string previous = ns::Sandbox::home();
    ns::Sandbox::setHome(home.file("device"));
    ns::Ref<ns::Array> list = SHK::getOfflineQueueList();
    ns::Sandbox::setHome(previous);
    return list;
}

std::size_t queuedEntries(const testkit::TemporaryHome& home)
{
    auto list = queuedList(home);
    return list ? list->count() : 0;
}

// A fresh home and a fake Pinboard that signs in and takes every bookmark.
class OfflineScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startFake(server));
        server.route("/v1/posts/get", ScriptedReply::text(200, "<posts/>"));
        server.route("/v1/posts/add", ScriptedReply::text(200, "<result code=\"done\"/>"));
        configuration = {{"pinboardAPIURL", server.baseURL()}};
    }

    testkit::TemporaryHome home;
    testkit::LoopbackServer server;
    std::vector<std::pair<std::string, std::string>> configuration;
};

TEST_F(OfflineScript, AShareQueuedOfflineIsToldAndArrivesOnceWhenTheNetworkComesBack)
{

    VelmoRun run = runTrusted(home, configuration,
                              signInThroughTheBoard() + "network off\npress Send to Pinboard\nwait 1\ndump\n"
                                                        "alert Close\nwait 1\nnetwork on\nwait 20\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The user is told where the share went, and the fake has it once the network is back.
    EXPECT_NE(run.out.find(kKept), std::string::npos) << run.out;
    EXPECT_EQ(addsReceived(server), 1u);
    EXPECT_EQ(queuedEntries(home), 0u);

    // A restart online, and the network going off and on again: nothing is sent twice.
    run = runTrusted(home, configuration, "wait 5\nnetwork off\nwait 1\nnetwork on\nwait 5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(addsReceived(server), 1u);
}

TEST_F(OfflineScript, AShareQueuedOfflineArrivesOnceAfterARestartOnline)
{

    // Queued, and the application stops while still offline.
    VelmoRun run =
        runTrusted(home, configuration,
                   signInThroughTheBoard() + "network off\npress Send to Pinboard\nwait 1\nalert Close\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(addsReceived(server), 0u);
    EXPECT_EQ(queuedEntries(home), 1u);

    // Started again online: it goes out once, and leaves the queue.
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        run = runTrusted(home, configuration, "wait 20\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(addsReceived(server), 1u);
        EXPECT_EQ(queuedEntries(home), 0u);
    }
}

// Two velmo processes on one home, each queueing 100 shares while offline: none is lost.
TEST_F(OfflineScript, TwoProcessesQueueingAtOnceKeepEveryShare)
{
    // Signed in once, online; the share goes out then.
    VelmoRun run =
        runTrusted(home, configuration, signInThroughTheBoard() + "press Send to Pinboard\nawait Saved!\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(addsReceived(server), 1u);

    std::string trust = "--trust-ca '" + tlsFixture("ca.pem") + "'";
    std::string config = settingsFile(home, configuration);
    std::vector<std::string> commands;
    for (char process : {'a', 'b'}) {
        std::string script = "network off\n";
        for (int i = 0; i < 100; ++i)
            script += ns::format("share SHKPinboard http://example.com/%c%i Page\nwait 0.5\npress Send to "
                                 "Pinboard\nwait 0.5\nalert Close\n",
                                 process, i);
        std::string name = std::string("queue-") + process + ".script";
        commands.push_back("'" VELMO_BINARY "' --home '" + home.file("device") + "' --config '" + config +
                           "' " + trust + " " + scriptOption(home, name, script) + " >/dev/null 2>'" +
                           home.file(name + ".err") + "'");
    }
    // Both at once, from one shell.
    std::string both =
        "(" + commands[0] + ") & (" + commands[1] + ") & wait %1; a=$?; wait %2; b=$?; exit $((a|b))";
    EXPECT_EQ(std::system(both.c_str()), 0);
    // Every share is queued, or was sent by the other process's start-up online (once): none is lost.
    std::multiset<std::string> shares;
    auto list = queuedList(home);
    ASSERT_TRUE(list);
    for (const ns::Id& entry : *list) {
        auto item = ns::cast<ns::Dictionary>(entry)
                        ? ns::cast<ns::Dictionary>(entry)->objectAs<ns::Dictionary>("item")
                        : nullptr;
        ASSERT_TRUE(item);
        shares.insert(item->stringForKey("URL").value_or(""));
    }
    for (const auto& request : server.requests()) {
        const std::string& target = request.target;
        std::size_t from = target.find("%2F%2Fexample.com%2F");
        if (from == std::string::npos)
            continue; // the sign-in and the first share
        from += 20;
        shares.insert("http://example.com/" + target.substr(from, target.find('&', from) - from));
    }
    std::multiset<std::string> expected;
    for (char process : {'a', 'b'})
        for (int i = 0; i < 100; ++i)
            expected.insert(ns::format("http://example.com/%c%i", process, i));
    EXPECT_EQ(shares, expected);
}

// A byte changed in a queued share's record costs that share at most, whatever follows it: a changed
// length, even that of the last record, which looks like a record that a kill cut short, costs none, nor do
// two in a row. Those after it, and one queued after the damage, all arrive once the network is back, and
// only what could not be read is kept aside.
TEST_F(OfflineScript, ADamagedRecordOfTheQueueCostsAtMostItsShare)
{
    auto shareOffline = [](const char* page) {
        return ns::format("share SHKPinboard http://example.com/%s Page\nwait 0.5\npress Send to Pinboard\n"
                          "wait 0.5\nalert Close\n",
                          page);
    };
    // Where the journal's nth record (from 0) starts: each starts a line with its kind, as no line of an
    // entry's text does.
    auto recordStart = [](const std::string& journal, int n) {
        std::size_t at = 0;
        for (int i = 0; i < n && at != std::string::npos; ++i) {
            at = journal.find("\n+ ", at);
            at = at == std::string::npos ? at : at + 1;
        }
        return at;
    };
    auto raiseLength = [](std::string& journal, std::size_t record) {
        std::size_t length = record + 2;
        std::size_t end = journal.find(' ', length);
        journal.replace(length, end - length,
                        std::to_string(std::stoul(journal.substr(length, end - length)) + 1));
    };
    // Each changes the journal of three queued shares.
    struct Row
    {
        const char* name;
        std::function<void(std::string&)> damage;
        std::multiset<std::string> sent;
        int keptRecord; // the record whose bytes are kept aside, or -1 for none
    } rows[] = {
        {"a byte of the second record's share",
         [](std::string& journal) {
             std::size_t page = journal.find("example.com/two");
             ASSERT_NE(page, std::string::npos);
             journal[page + 12] = 'T';
         },
         {"one", "three", "four"},
         1},
        {"a digit of the second record's length",
         [&](std::string& journal) {
             std::size_t second = recordStart(journal, 1);
             ASSERT_NE(second, std::string::npos);
             char& digit = journal[second + 2];
             digit = digit == '1' ? '2' : '1';
         },
         {"one", "two", "three", "four"},
         -1},
        {"the last record's length raised by one",
         [&](std::string& journal) { raiseLength(journal, recordStart(journal, 2)); },
         {"one", "two", "three", "four"},
         -1},
        {"the first two records' lengths raised by one",
         [&](std::string& journal) {
             raiseLength(journal, recordStart(journal, 0));
             raiseLength(journal, recordStart(journal, 1));
         },
         {"one", "two", "three", "four"},
         -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome fresh;
        VelmoRun run =
            runTrusted(fresh, configuration,
                       signInThroughTheBoard() + "press Send to Pinboard\nawait Saved!\nnetwork off\n" +
                           shareOffline("one") + shareOffline("two") + shareOffline("three"));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(queuedEntries(fresh), 3u);

        std::string journal = fresh.file("device/Library/Caches/SHK/SHKOfflineQueue.journal");
        auto bytes = ns::FileManager::stringWithContentsOfFile(journal);
        ASSERT_TRUE(bytes);
        row.damage(*bytes);
        ASSERT_TRUE(ns::FileManager::writeAtomically(journal, *bytes));
        std::optional<std::string> kept;
        if (row.keptRecord >= 0) {
            std::size_t start = recordStart(*bytes, row.keptRecord);
            std::size_t end = recordStart(*bytes, row.keptRecord + 1);
            kept = bytes->substr(start, end - start);
        }

        // Started online, then offline: what was read of the queue goes at the start, the new share later.
        std::size_t before = server.requests().size();
        run = runTrusted(fresh, configuration, "network off\n" + shareOffline("four"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
        EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(
                      fresh.file("device/Library/Caches/SHK/SHKOfflineQueue.corrupt.journal")),
                  kept);

        run = runTrusted(fresh, configuration, "wait 20\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::multiset<std::string> sent;
        auto requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            const std::string& target = requests[i].target;
            std::size_t from = target.find("%2F%2Fexample.com%2F");
            if (from != std::string::npos)
                sent.insert(target.substr(from + 20, target.find('&', from) - from - 20));
        }
        EXPECT_EQ(sent, row.sent);
        EXPECT_EQ(queuedEntries(fresh), 0u);
    }
}

// A keychain file that cannot be read is set aside, the user is told once that the logins are gone, and
// the login the service then accepts is kept.
TEST_F(OfflineScript, ADamagedKeychainIsSetAsideAndTheLoginKept)
{
    std::string folder = home.file("device/Library/Keychains");
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(folder, true));
    const std::string damaged(8192, '\x5a');
    ASSERT_TRUE(ns::FileManager::writeAtomically(folder + "/keychain.sqlite", damaged));

    const std::string told = "Your logins could not be read on this device: the keychain was damaged and has "
                             "been set aside. You will be asked to log in again.";
    VelmoRun run =
        runTrusted(home, configuration,
                   "wait 0.5\npress Action\nalert More...\nwait 1\ndrag 160 400 160 100\nwait 1\n"
                   "press Pinboard\nwait 1\ndump\nalert Close\ntype bob\ntap 207 141\ntype pa/ss:1\n"
                   "press Login\nawait Send to Pinboard\ndump\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t second = run.out.find("UIWindow ", run.out.find("UIWindow ") + 1);
    ASSERT_NE(second, std::string::npos) << run.out;
    // Over the login form, once; the share form follows the login.
    EXPECT_NE(run.out.find(told), std::string::npos) << run.out;
    EXPECT_LT(run.out.find(told), second) << run.out;
    EXPECT_EQ(occurrences(run.out, told), 1u) << run.out;
    EXPECT_NE(run.out.find("Send to Pinboard", second), std::string::npos) << run.out;
    // The next start needs no login, nor is told anything: the share goes straight out.
    run = runTrusted(
        home, configuration,
        "share SHKPinboard http://example.com/page A page\nwait 1\npress Send to Pinboard\nawait Saved!\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find(told), std::string::npos) << run.out;
    EXPECT_EQ(addsReceived(server), 1u);
    auto kept = ns::FileManager::contentsAtPath(folder + "/keychain.damaged.sqlite");
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->view()), damaged);
}

// A keychain that cannot be used (here a folder in the file's place) is left as it is. The user is told
// once that the logins cannot be read, rather than shown the empty login form as if signed out; the login
// the service then accepts cannot be kept, and the user is told so too, yet it serves until velmo ends or
// the user signs out: the share it was given for goes, and so does the next one.
TEST_F(OfflineScript, AKeychainThatCannotBeUsedIsToldOnce)
{
    std::string file = home.file("device/Library/Keychains/keychain.sqlite");
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(file, true));
    VelmoRun run = runTrusted(home, configuration,
                              "wait 0.5\npress Action\nalert More...\nwait 1\ndrag 160 400 160 100\nwait 1\n"
                              "press Pinboard\nwait 1\nshot unreadable\ndump\nalert Close\ntype bob\n"
                              "tap 207 141\ntype pa/ss:1\npress Login\nawait Error\ndump\nalert Close\n"
                              "await Send to Pinboard\npress Send to Pinboard\nawait Saved!\nwait 1\n"
                              "share SHKPinboard http://example.com/page A page\nwait 1\ndump\n"
                              "press Send to Pinboard\nawait Saved!\nwait 1\n"
                              "share SHKLogout http://example.com/page A page\nwait 1\n"
                              "share SHKPinboard http://example.com/other Another page\nwait 1\ndump\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> dumps;
    for (std::size_t at = run.out.find("UIWindow "); at != std::string::npos;) {
        std::size_t next = run.out.find("UIWindow ", at + 1);
        dumps.push_back(run.out.substr(at, next - at));
        at = next;
    }
    ASSERT_EQ(dumps.size(), 4u) << run.out;
    const std::string loginForm = "UILabel (10 12; 83 19) \"Username\"";
    const std::string unreadable =
        "Your logins could not be read on this device: the keychain cannot be used. "
        "You will be asked to log in.";
    const std::string notKept = "Your login could not be kept on this device";
    EXPECT_NE(dumps[0].find(loginForm), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find(unreadable), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[1].find(notKept), std::string::npos) << dumps[1];
    // The second share needs no login; after the sign-out, the third does.
    EXPECT_NE(dumps[2].find("Send to Pinboard"), std::string::npos) << dumps[2];
    EXPECT_EQ(dumps[2].find(loginForm), std::string::npos) << dumps[2];
    EXPECT_NE(dumps[3].find(loginForm), std::string::npos) << dumps[3];
    for (std::size_t i : {2, 3})
        EXPECT_EQ(dumps[i].find("UIAlertView"), std::string::npos) << dumps[i];
    EXPECT_EQ(occurrences(run.out, unreadable), 1u) << run.out;
    EXPECT_EQ(occurrences(run.out, notKept), 1u) << run.out;
    // The alert's dark box over the form.
    Shot shot(home, "unreadable");
    ASSERT_TRUE(shot.isScreen());
    EXPECT_TRUE(shot.at(160, 200).isNavy()) << shot.at(160, 200);
    // The service had the login check and both shares, each with the login; the folder is as it was.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/v1/posts/get");
    for (std::size_t i : {1, 2}) {
        EXPECT_EQ(requests[i].path, "/v1/posts/add");
        EXPECT_EQ(requests[i].header("Authorization"), basicAuthorization("bob:pa/ss:1"));
    }
    bool folder = false;
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(file, &folder));
    EXPECT_TRUE(folder);

    // The login was this run's alone: the next start asks for it.
    run = runTrusted(home, configuration, "share SHKPinboard http://example.com/page A page\nwait 1\ndump\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(loginForm), std::string::npos) << run.out;
    EXPECT_EQ(server.requests().size(), 3u);
}

} // namespace

namespace {

// A signed-in share form slides in for 0.4 s; a hurried finger taps its Send button (at 254, 42) three
// times. Taps on the form still on its way, or already leaving, are ignored: a burst sends one share, or
// none when it ends before the form has arrived (the form then stays up).
struct Burst
{
    const char* name;
    double gaps[3]; // device seconds before each tap, from the share
    std::size_t shares;
};
constexpr Burst kBursts[] = {
    {"two taps as it slides in, one once it is there", {0.15, 0.15, 0.15}, 1},
    {"one as it slides in, one once it is there, one as it leaves", {0.3, 0.15, 0.05}, 1},
    {"three at once once it is there", {0.5, 0, 0}, 1},
    {"three as it slides in", {0.1, 0.1, 0.1}, 0},
};

std::string burstScript(const Burst& burst)
{
    std::string script = "wait 0.5\nshare SHKPinboard http://example.com/burst A page\n";
    for (double gap : burst.gaps)
        script += ns::format("wait %g\nquickly tap 254 42\n", gap);
    return script + "wait 1\ndump\n";
}

TEST_F(OfflineScript, ABurstOfTapsOnASlidingShareFormSendsOneShare)
{
    VelmoRun run = runTrusted(home, configuration, signInThroughTheBoard() + "press Cancel\nwait 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Burst& burst : kBursts) {
        SCOPED_TRACE(burst.name);
        std::size_t before = addsReceived(server);
        run = runTrusted(home, configuration, burstScript(burst));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(addsReceived(server) - before, burst.shares);
        // The form stays up only when no tap reached it.
        EXPECT_EQ(run.out.find("\"Send to Pinboard\"") != std::string::npos, burst.shares == 0) << run.out;
        EXPECT_EQ(run.err.find("Attempt to"), std::string::npos) << run.err;
    }
    // Only a touch can be hurried.
    run = runTrusted(home, configuration, "quickly wait 1\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("script line 1: quickly needs a touching command after it"), std::string::npos)
        << run.err;
}

// Offline, the one share a burst sends is kept once, and the user is told once (the alert then covers
// the form); a burst that ends before the form has arrived keeps nothing.
TEST_F(OfflineScript, ABurstOfTapsOfflineKeepsOneShare)
{
    for (const Burst& burst : kBursts) {
        SCOPED_TRACE(burst.name);
        testkit::TemporaryHome fresh;
        VelmoRun run = runTrusted(fresh, configuration, signInThroughTheBoard() + "press Cancel\nwait 1\n");
        ASSERT_EQ(run.status, 0) << run.err;
        run = runTrusted(fresh, configuration, "network off\n" + burstScript(burst));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(queuedEntries(fresh), burst.shares);
        EXPECT_EQ(occurrences(run.out, kKept), burst.shares) << run.out;
    }
    EXPECT_EQ(addsReceived(server), 0u);
}

} // namespace
