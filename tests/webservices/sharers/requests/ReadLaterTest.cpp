// The two read-later sharers against fake services on 127.0.0.1.
#include "ServiceSharerFixture.h"

#include "webservices/sharers/instapaper/SHKInstapaper.h"
#include "webservices/sharers/readitlater/SHKReadItLater.h"

#include <gtest/gtest.h>

namespace {

using testkit::ScriptedReply;

class ReadLater : public ServiceSharerFixture
{
protected:
    // Both services run on one fake server. The read-later key is set to K&1, and every
    // ReadItLater body expects it as apikey=K&1 unchanged, while a username's & becomes %26.
    ReadLater()
    {
        startService({"instapaperURL", "readItLaterURL"});
        configure("readItLaterKey", ns::String::make("K&1"));
    }

    // Shares the item with the sharer of the class at once, with stored credentials, and waits for the
    // start and the end of the send.
    ns::Ref<SHKSharer> shareAtOnce(const std::string& sharerClass, const ns::Ref<SHKItem>& item,
                                   ReportLines& log)
    {
        // The space and the ampersand exercise escaping: the bodies expect username=bo%20b and
        // password=p%26w.
        SHK::setAuthValue("bo b", "username", sharerClass);
        SHK::setAuthValue("p&w", "password", sharerClass);
        auto sharer = SHKSharer::sharerWithId(sharerClass);
        sharer->setItem(item);
        sharer->setShouldAutoShare(true);
        sharer->share();
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros only compile in
        // functions returning void. The two lines are the start and then the finish or the
        // failure.
        EXPECT_TRUE(waitForLines(log, 2));
        return sharer;
    }
};

TEST_F(ReadLater, TheLoginsAreCheckedWithOnePostAndTheirRefusalsExplained)
{
    struct Row
    {
        const char* sharer;
        const char* path;
        const char* sharePath;
        ScriptedReply reply;
        const char* password;
        // This is the expected form body of the check. The password p&amp;w is sent as p%26amp;w,
        // so only its & is escaped and the semicolon stays as typed, which shows no entity is
        // decoded.
        const char* body;
        std::vector<std::string> lines;
        // An empty alert marks an accepted login, where the share follows at once and the
        // credentials are stored. A set alert is the exact text shown, and nothing is stored.
        std::optional<std::string> alert;
    } rows[] = {
        // Neither has a share form: the share goes out as soon as the login is saved.
        {"SHKInstapaper",
         "/api/authenticate",
         "/api/add",
         ScriptedReply::text(200, "ok"),
         "p w",
         "username=a%26b&password=p%20w",
         {"started", "auth 1", "finished"},
         std::nullopt},
        // A password is sent as typed: an entity in it is no ampersand.
        {"SHKInstapaper",
         "/api/authenticate",
         "/api/add",
         ScriptedReply::text(200, "ok"),
         "p&amp;w",
         "username=a%26b&password=p%26amp;w",
         {"started", "auth 1", "finished"},
         std::nullopt},
        {"SHKInstapaper",
         "/api/authenticate",
         "/api/add",
         ScriptedReply::text(403, "no"),
         "p w",
         "username=a%26b&password=p%20w",
         {"auth 0"},
         "Login Error: Sorry, Instapaper did not accept your credentials. Please try again."},
        {"SHKInstapaper",
         "/api/authenticate",
         "/api/add",
         ScriptedReply::text(500, "no"),
         "p w",
         "username=a%26b&password=p%20w",
         {"auth 0"},
         "Login Error: Sorry, Instapaper encountered an error. Please try again."},
        {"SHKReadItLater",
         "/v2/auth",
         "/v2/send",
         ScriptedReply::text(200, "ok"),
         "p w",
         "apikey=K&1&username=a%26b&password=p%20w",
         {"started", "auth 1", "finished"},
         std::nullopt},
        {"SHKReadItLater",
         "/v2/auth",
         "/v2/send",
         ScriptedReply::text(200, "ok"),
         "p&amp;w",
         "apikey=K&1&username=a%26b&password=p%26amp;w",
         {"started", "auth 1", "finished"},
         std::nullopt},
        {"SHKReadItLater",
         "/v2/auth",
         "/v2/send",
         ScriptedReply::text(401, "no").header("X-Error", "User %@ was not found"),
         "p w",
         "apikey=K&1&username=a%26b&password=p%20w",
         {"auth 0"},
         "Login Error: User %@ was not found"},
        {"SHKReadItLater",
         "/v2/auth",
         "/v2/send",
         ScriptedReply::text(503, "no"),
         "p w",
         "apikey=K&1&username=a%26b&password=p%20w",
         {"auth 0"},
         "Login Error: Sorry, Read It Later encountered an error. Please try again."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sharer) + " " + std::to_string(row.reply.status) + " " + row.password);
        ui::AlertView::clearShownAlerts();
        server.clearRequests();
        // The check route gets the row's reply while the share route always answers 200, so only
        // the check decides how the row ends.
        server.route(row.path, row.reply);
        server.route(row.sharePath, ScriptedReply::text(200, ""));
        ReportLines log;
        auto sharer = SHKSharer::shareItem(row.sharer, urlItem());
        settle();
        auto login = shownForm(sharer);
        ASSERT_TRUE(login);
        logIn(login, "a&b", row.password);
        ASSERT_TRUE(waitForLines(log, row.lines.size()));
        EXPECT_EQ(log.lines, row.lines);
        // One check; a share that went on after it is the second request, with the same credentials.
        bool shared = row.lines.back() == "finished";
        ASSERT_EQ(server.requestCount(), shared ? 2u : 1u);
        EXPECT_EQ(server.requests()[0].method, "POST");
        EXPECT_EQ(server.requests()[0].path, row.path);
        EXPECT_EQ(server.requests()[0].body, row.body);
        if (shared) {
            EXPECT_EQ(server.requests()[1].path, row.sharePath);
            std::string credentials = row.body;
            // Dropping everything before username= removes ReadItLater's apikey, so the same
            // suffix, e.g. username=a%26b&password=p%20w, must appear in either sharer's share
            // body.
            credentials = credentials.substr(credentials.find("username="));
            EXPECT_NE(server.requests()[1].body.find(credentials), std::string::npos)
                << server.requests()[1].body;
        }
        EXPECT_EQ(SHK::getAuthValueForKey("username", row.sharer),
                  row.alert ? std::nullopt : std::optional<std::string>("a&b"));
        EXPECT_EQ(SHK::getAuthValueForKey("password", row.sharer),
                  row.alert ? std::nullopt : std::optional<std::string>(row.password));
        if (row.alert) {
            // The ReadItLater 401 row expects its X-Error text after "Login Error: " verbatim, %@
            // included with nothing put in its place. The 503 row, with no header, expects the
            // generic text.
            EXPECT_EQ(alertTexts(), (std::vector<std::string>{*row.alert}));
            EXPECT_TRUE(driver.answerAlert("Close"));
        }
        settle();
        SHK::currentHelper()->hideCurrentViewControllerAnimated(false);
        settle();
        // The stored credentials are removed so the next row starts with no saved login.
        SHK::removeAuthValueForKey("username", row.sharer);
        SHK::removeAuthValueForKey("password", row.sharer);
    }
}

TEST_F(ReadLater, TheShareReplyDecidesBetweenFinishReloginAndTheErrorText)
{
    // The two sharers read statuses differently. Instapaper finishes on 201, asks for relogin on
    // 403, reports a service error on 500 and a save problem on 401. ReadItLater finishes on 200
    // and asks for relogin on 401; otherwise it reports the X-Error header verbatim, or its own
    // text when the header is missing.
    struct Row
    {
        const char* sharer;
        const char* path;
        ScriptedReply reply;
        std::vector<std::string> lines;
        bool relogin;
    } rows[] = {
        {"SHKInstapaper", "/api/add", ScriptedReply::text(201, ""), {"started", "finished"}, false},
        {"SHKInstapaper",
         "/api/add",
         ScriptedReply::text(403, ""),
         {"started", "failed: Could not authenticate you. Please relogin."},
         true},
        {"SHKInstapaper",
         "/api/add",
         ScriptedReply::text(500, ""),
         {"started", "failed: The service encountered an error. Please try again later."},
         false},
        {"SHKInstapaper",
         "/api/add",
         ScriptedReply::text(401, ""),
         {"started", "failed: There was a problem saving to Instapaper."},
         false},
        {"SHKReadItLater", "/v2/send", ScriptedReply::text(200, ""), {"started", "finished"}, false},
        {"SHKReadItLater",
         "/v2/send",
         ScriptedReply::text(401, ""),
         {"started", "failed: Could not authenticate you. Please relogin."},
         true},
        {"SHKReadItLater",
         "/v2/send",
         ScriptedReply::text(403, "").header("X-Error", "Rate %@ limit %d"),
         {"started", "failed: Rate %@ limit %d"},
         false},
        {"SHKReadItLater",
         "/v2/send",
         ScriptedReply::text(500, "").header("X-Error", "Down"),
         {"started", "failed: Down"},
         false},
        // Without the service's words the sharer says what failed.
        {"SHKReadItLater",
         "/v2/send",
         ScriptedReply::text(500, ""),
         {"started", "failed: There was an error saving to Read It Later"},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sharer) + " " + std::to_string(row.reply.status));
        ui::AlertView::clearShownAlerts();
        server.clearRequests();
        server.route(row.path, row.reply);
        ReportLines log;
        // shareAtOnce stores credentials first, so the single POST to the share path is the only
        // request.
        auto sharer = shareAtOnce(row.sharer, urlItem(), log);
        EXPECT_EQ(log.lines, row.lines);
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].method, "POST");
        EXPECT_EQ(server.requests()[0].path, row.path);
        settle();
        // Only relogin rows leave the sharer waiting to resend with a login form shown; every
        // other row leaves it waiting for nothing and with no form.
        EXPECT_EQ(sharer->pendingAction(), row.relogin ? SHKAwaitResend : SHKAwaitNothing);
        EXPECT_EQ(bool(shownForm(sharer)), row.relogin);
        sharer->setShouldAutoShare(false);
        SHK::currentHelper()->hideCurrentViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ReadLater, TheShareBodiesCarryTheItemAndTheCredentials)
{
    // Both share routes answer 200, so every row finishes and only the body is compared.
    server.route("/api/add", ScriptedReply::text(200, ""));
    server.route("/v2/send", ScriptedReply::text(200, ""));
    struct Row
    {
        const char* name;
        const char* sharer;
        std::optional<std::string> title;
        std::optional<std::string> text;
        std::optional<std::string> tags;
        // Instapaper sends url, title, selection, username and password, and no text gives an
        // empty selection. The HTML row expects selection=One%20%0A%20two, which is One, a space,
        // a line break, a space, two, with the tags gone.
        const char* body;
    } rows[] = {
        {"instapaper, no text", "SHKInstapaper", "A page", std::nullopt, std::nullopt,
         "url=http%3A%2F%2Fexample.com%2Fa&title=A%20page&selection=&username=bo%20b&password=p%26w"},
        {"instapaper, HTML text", "SHKInstapaper", "A", "<p>One</p>\n<b>two</b>", std::nullopt,
         "url=http%3A%2F%2Fexample.com%2Fa&title=A&selection=One%20%0A%20two&username=bo%20b&password=p%"
         "26w"},
        {"read it later, no tags", "SHKReadItLater", "A page", std::nullopt, std::nullopt,
         "apikey=K&1&username=bo%20b&password=p%26w&new=%7B%220%22%3A%7B%22url%22%3A%22http%3A%2F%2F"
         "example.com%2Fa%22%2C%22title%22%3A%22A%20page%22%7D%7D"},
        {"read it later, quotes and tags", "SHKReadItLater", "Say \"hi\"\\", std::nullopt, "x\",y",
         "apikey=K&1&username=bo%20b&password=p%26w&new=%7B%220%22%3A%7B%22url%22%3A%22http%3A%2F%2F"
         "example.com%2Fa%22%2C%22title%22%3A%22Say%20%26quot%3Bhi%26quot%3B%5C%5C%22%7D%7D"
         "&update_tags=%7B%220%22%3A%7B%22url%22%3A%22http%3A%2F%2Fexample.com%2Fa%22%2C%22tags%22%"
         "3A"
         "%22x%5C%22%2Cy%22%7D%7D"},
        {"read it later, empty tags", "SHKReadItLater", "T", std::nullopt, "",
         "apikey=K&1&username=bo%20b&password=p%26w&new=%7B%220%22%3A%7B%22url%22%3A%22http%3A%2F%2F"
         "example.com%2Fa%22%2C%22title%22%3A%22T%22%7D%7D"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.clearRequests();
        ReportLines log;
        // The address is the same in every row, while title, text and tags come from the row, with
        // nullopt passed straight to the item's setters.
        auto item = urlItem("http://example.com/a", row.title);
        item->setText(row.text);
        item->setTags(row.tags);
        auto sharer = shareAtOnce(row.sharer, item, log);
        EXPECT_EQ(log.lines, (std::vector<std::string>{"started", "finished"}));
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].body, row.body);
        // Auto share is turned off before the next row builds a new sharer.
        sharer->setShouldAutoShare(false);
        settle();
    }
}

} // namespace
