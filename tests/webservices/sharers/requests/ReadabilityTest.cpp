// The read-later sharer against a fake OAuth 1.0 service on 127.0.0.1 that checks every signature.
#include "ServiceSharerFixture.h"

#include "foundation/HTTPCookieStorage.h"
#include "foundation/Number.h"
#include "foundation/UserDefaults.h"
#include "sharing/oauth/OAURLEncoding.h"
#include "sharing/support/FakeOAuthService.h"
#include "sharing/ui/SHKFormFieldCell.h"
#include "testing/ClosedPort.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"
#include "uikit/WebView.h"
#include "webservices/sharers/readability/SHKReadability.h"

#include <gtest/gtest.h>

namespace {

using testkit::ScriptedReply;

// The consumer secret holds a space, '&' and '/'. OAuth 1.0 percent-encodes the secret when it
// builds the signing key, so a sharer that signed with the raw secret would fail the fake
// service's signature check.
constexpr const char* ConsumerKey = "velmo-readability";
constexpr const char* ConsumerSecret = "readability secret&/";
// The trailing slash is part of the route. A request to the path without it would not match the
// protected bookmark route.
constexpr const char* BookmarkPath = "/api/rest/v1/bookmarks/";

// Builds the three OAuth endpoint paths under the service's API prefix. They are handed to the
// fake service at construction, so the request-token, authorize and access-token steps are judged
// at these paths.
FakeOAuthService::Paths readabilityPaths()
{
    FakeOAuthService::Paths paths;
    paths.requestToken = "/api/rest/v1/oauth/request_token/";
    paths.authorize = "/api/rest/v1/oauth/authorize/";
    paths.accessToken = "/api/rest/v1/oauth/access_token/";
    return paths;
}

// Starts the fake service and points the sharer's URL, consumer key and secret at it. It routes
// every web view page load to the service, and records each bookmark body the service accepts. The
// recorded bodies and the scripted reply are shared between the route handler and the test body,
// so both go through m_mutex.
class Readability : public ServiceSharerFixture
{
protected:
    Readability()
    {
        // The only account xAuth accepts. The '&' and the space in the password show up encoded in
        // the signed body checked by the first test.
        service.xAuthAccounts = {{"bob@example.com", "pa&ss word"}};
        // A token the user revoked is answered as the service does.
        service.protectedRoute(
            "bookmark", "POST", BookmarkPath,
            [this](const testkit::RecordedRequest& request, const std::map<std::string, std::string>&) {
                // The handler appends under the same lock that bookmarks() and replyToBookmarks()
                // take, so a reader never sees a half-written vector.
                std::lock_guard lock(m_mutex);
                m_bookmarks.push_back(request.body);
                // With no scripted reply, a bookmark is answered 202 with an empty body, which the
                // row test expects to end in "finished".
                return m_bookmarkReply ? *m_bookmarkReply : ScriptedReply::text(202, "");
            },
            [](const std::string&) {
                // This answer goes to requests whose token or signature the service does not
                // accept. The row test expects its unauthenticated body to end in the relogin
                // report.
                return ScriptedReply::text(401, "{\"success\": false, \"messages\": [\"unauthenticated\"]}");
            });
        // The service must be started before baseURL() is read on the next line, so the order here
        // matters.
        EXPECT_TRUE(service.start());
        configure("readabilityURL", ns::String::make(service.baseURL()));
        configure("readabilityConsumerKey", ns::String::make(ConsumerKey));
        configure("readabilitySecret", ns::String::make(ConsumerSecret));
        // Any web view the sharer opens is fed pages by the fake service. This lets the web
        // sign-in without xAuth reach the authorize page with no real network.
        ui::WebView::setDefaultPageSource(
            [this](const ns::URLRequest& request) { return service.page(request); });
    }
    // Clears the page source so a later test's web views never call into a service that has
    // already been destroyed.
    ~Readability() override { ui::WebView::setDefaultPageSource(nullptr); }

    // Passing std::nullopt brings back the default 202 reply for the following bookmarks.
    void replyToBookmarks(std::optional<ScriptedReply> reply)
    {
        std::lock_guard lock(m_mutex);
        m_bookmarkReply = std::move(reply);
    }
    // Returns a copy taken under the lock, so the caller can read it while the handler keeps
    // appending.
    std::vector<std::string> bookmarks()
    {
        std::lock_guard lock(m_mutex);
        return m_bookmarks;
    }

    // Signs in by xAuth through the login form of a first share, which is then sent from its form.
    void signIn(ReportLines& log)
    {
        // The ASSERTs below return only from this helper, not from the calling test. A failed
        // sign-in shows as a failure here, and the caller goes on running.
        auto sharer = SHKSharer::shareItem("SHKReadability", urlItem());
        settle();
        auto login = shownForm(sharer);
        ASSERT_TRUE(login);
        logIn(login, "bob@example.com", "pa&ss word");
        // Waits for the first report ("auth 1"), which comes before the share form replaces the
        // login form.
        ASSERT_TRUE(waitFor([&] { return !log.lines.empty(); }));
        settle();
        ASSERT_TRUE(driver.press("Send to Readability"));
        // Three lines means "auth 1", "started" and "finished": the first share has gone out, so
        // later shares start signed in.
        ASSERT_TRUE(waitForLines(log, 3));
        settle();
    }

    // Reads a value the sharer stored under its own name. It returns std::nullopt when nothing is
    // kept for that key.
    static std::optional<std::string> stored(const std::string& key)
    {
        return SHK::getAuthValueForKey(key, "SHKReadability");
    }

    // Members are built before the constructor body runs, so service is ready when the constructor
    // starts and configures it.
    FakeOAuthService service{ConsumerKey, ConsumerSecret, readabilityPaths()};

private:
    std::mutex m_mutex;
    std::optional<ScriptedReply> m_bookmarkReply;
    std::vector<std::string> m_bookmarks;
};

TEST_F(Readability, SignsInByXAuthThenSendsTheSignedBookmarkWithTheChosenSwitches)
{
    ReportLines log;
    // The query already holds '&', '+' and "%20". The bookmark body must encode them once more:
    // '%' becomes %25 and '+' becomes %2B, as the expected body below shows.
    auto sharer = SHKSharer::shareItem("SHKReadability", urlItem("http://example.com/a?b=1&c=d+e%20f"));
    ASSERT_TRUE(sharer);
    settle();
    auto login = shownForm(sharer);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->sections()[0].footer, "Create a free account at Readability.com");
    // The login form has exactly two rows, the user name and the password, with no extra switches.
    ASSERT_EQ(login->sections()[0].rows.size(), 2u);
    logIn(login, "bob@example.com", "pa&ss word");
    ASSERT_TRUE(waitForLines(log, 1));
    // Only the sign-in has been reported. The share itself waits for its form.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1"}));

    // The access token came by xAuth: the user's name and password in the signed body, no token.
    auto judged = service.judged();
    // With xAuth only the access_token endpoint is judged; no request token is fetched first.
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].endpoint + " " + judged[0].verdict, "access_token ok");
    auto oauth = authorizationParameters(judged[0].request.header("Authorization").value_or(""));
    // There is no oauth_token in the header because no token exists before the access token is
    // issued.
    EXPECT_EQ(oauth.count("oauth_token"), 0u);
    EXPECT_EQ(oauth["oauth_consumer_key"], ConsumerKey);
    // In the signed body, '@' becomes %40, '&' becomes %26 and the space becomes %20, not '+'.
    EXPECT_EQ(judged[0].request.body,
              "x_auth_username=bob%40example.com&x_auth_password=pa%26ss%20word&x_auth_mode=client_auth");
    EXPECT_EQ(stored("accessKey"), "access-1");
    EXPECT_EQ(stored("accessSecret"), "access secret 1");
    EXPECT_EQ(stored("username"), std::nullopt) << "the password is not kept";

    // The share form: both switches off; the user marks it a favourite.
    settle();
    auto form = shownForm(sharer);
    ASSERT_TRUE(form);
    // A new form, the share form, has replaced the login form.
    ASSERT_NE(form, login);
    EXPECT_EQ(form->formValues()->stringForKey("favorite"), "0");
    EXPECT_EQ(form->formValues()->stringForKey("archive"), "0");
    ASSERT_TRUE(driver.press("Favorite"));
    ASSERT_TRUE(driver.press("Send to Readability"));
    ASSERT_TRUE(waitForLines(log, 3));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1", "started", "finished"}));
    judged = service.judged();
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[1].endpoint + " " + judged[1].verdict, "bookmark ok");
    EXPECT_EQ(authorizationParameters(judged[1].request.header("Authorization").value_or(""))["oauth_token"],
              "access-1");
    // The whole address is a single url value, with ':', '/', '?', '=' and '&' encoded and the
    // earlier escapes encoded again. It is followed by the two switches as 1 and 0.
    EXPECT_EQ(bookmarks(),
              std::vector<std::string>{"url=http%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3Dd%2Be%2520f"
                                       "&favorite=1&archive=0"});
    auto defaults = ns::UserDefaults::standard();
    // The switches chosen for a sent share are saved under the sharer's name in user defaults.
    EXPECT_TRUE(defaults->boolForKey("SHKReadability_isFavorite"));
    EXPECT_FALSE(defaults->boolForKey("SHKReadability_shouldArchive"));

    // The next share form opens with both switches off again; the user archives this one.
    settle();
    auto second = SHKSharer::shareItem("SHKReadability", urlItem("http://example.com/2"));
    settle();
    auto secondForm = shownForm(second);
    ASSERT_TRUE(secondForm);
    // Even though favourite=1 was saved by the last share, the form shows both switches off again.
    EXPECT_EQ(secondForm->formValues()->stringForKey("favorite"), "0");
    EXPECT_EQ(secondForm->formValues()->stringForKey("archive"), "0");
    ASSERT_TRUE(driver.press("Archive"));
    ASSERT_TRUE(driver.press("Send to Readability"));
    // Five lines: the two earlier share reports plus "started" and "finished" for this share.
    ASSERT_TRUE(waitForLines(log, 5));
    EXPECT_EQ(bookmarks().back(), "url=http%3A%2F%2Fexample.com%2F2&favorite=0&archive=1");

    // Sent without the form (auto-share), a share carries the choices saved last.
    settle();
    auto third = SHKSharer::sharerWithId("SHKReadability");
    third->setShouldAutoShare(true);
    // With auto-share on, loading and sharing skips the form. The body below therefore takes its
    // switches from the saved values, favorite=0 and archive=1 from the second share.
    third->loadItem(urlItem("http://example.com/3"));
    third->share();
    ASSERT_TRUE(waitForLines(log, 7));
    EXPECT_FALSE(shownForm(third));
    EXPECT_EQ(bookmarks().back(), "url=http%3A%2F%2Fexample.com%2F3&favorite=0&archive=1");
    // Each request the service judged, sign-in and all three bookmarks, carried a valid signature.
    for (const auto& request : service.judged())
        EXPECT_EQ(request.verdict, "ok") << request.endpoint;
}

TEST_F(Readability, ARefusedSignInShowsTheServicesWordsAndKeepsTheFormOpen)
{
    // The refusal text holds "%@". The alert below must show it word for word, not treat it as a
    // format.
    service.xAuthRefusal = "Invalid username/password %@ combination.";
    ReportLines log;
    auto sharer = SHKSharer::shareItem("SHKReadability", urlItem());
    settle();
    auto login = shownForm(sharer);
    ASSERT_TRUE(login);
    logIn(login, "bob@example.com", "wrong");
    ASSERT_TRUE(waitFor([&] { return !ui::AlertView::shownAlerts().empty(); }));
    settle();
    // The service's refusal is shown after an "Access Error: " title.
    EXPECT_EQ(alertTexts(),
              std::vector<std::string>{"Access Error: Invalid username/password %@ combination."});
    EXPECT_TRUE(driver.answerAlert("Close"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(stored("accessKey"), std::nullopt);
    // After the refused sign-in, the same login form stays shown so the user can try again.
    EXPECT_EQ(shownForm(sharer), login);
    EXPECT_EQ(service.xAuthSignIns().size(), 1u);

    // A second try with the right password goes through from the same form.
    ui::AlertView::clearShownAlerts();
    // The cell whose text is replaced here is the password field of the login form.
    auto cell = ns::cast<SHKFormFieldCell>(login->tableView()->cellForRowAtIndexPath(ns::IndexPath(0, 1)));
    ASSERT_TRUE(cell && cell->textField());
    cell->textField()->setText("pa&ss word");
    ASSERT_TRUE(driver.press("Login"));
    ASSERT_TRUE(waitForLines(log, 1));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1"}));
    EXPECT_EQ(stored("accessKey"), "access-1");
    settle();
    ASSERT_TRUE(driver.press("Cancel"));
    settle();
    // Cancelling the share form after sign-in reports "cancelled" and nothing else.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1", "cancelled"}));
    // Signed in at the second try and cancelled: nothing keeps the sharer any longer.
    std::weak_ptr<SHKSharer> gone = sharer;
    sharer.reset();
    login.reset();
    settle();
    EXPECT_TRUE(gone.expired());
}

TEST_F(Readability, TheBookmarkReplyDecidesBetweenFinishReloginAndTheServicesMessage)
{
    ReportLines signInLog;
    signIn(signInLog);
    // A local port nothing listens on, used for the row whose service cannot be reached.
    testkit::ClosedPort closed;
    const std::string relogin = "failed: Could not authenticate you. Please relogin.";
    struct Row
    {
        const char* name;
        std::optional<ScriptedReply> reply;
        std::string line; // the last report; "*" ends a prefix
        bool revoke = false;
        // When set, the sharer's URL is pointed at the closed port for this row only.
        bool unreachable = false;
    };
    // Each row is a reply to the bookmark request and the report it must end in. A 2xx reply, or a
    // JSON success of 1 or "1", finishes. A messages list gives its first entry, and messages by
    // field give the url field's first entry. Anything else fails with empty text. A body that is
    // not UTF-8, or that says unauthenticated, asks for a relogin.
    const Row rows[] = {
        {"accepted", ScriptedReply::text(202, ""), "finished"},
        {"created", ScriptedReply::text(201, "{}"), "finished"},
        {"a refusal that says success after all", ScriptedReply::text(409, "{\"success\": 1}"), "finished"},
        {"success as text", ScriptedReply::text(400, "{\"success\": \"1\"}"), "finished"},
        {"the service's messages",
         ScriptedReply::text(409, "{\"success\": 0, \"messages\": [\"Bookmark already exists.\", \"x\"]}"),
         "failed: Bookmark already exists."},
        {"messages by field", ScriptedReply::text(400, "{\"messages\": {\"url\": [\"Enter a valid URL.\"]}}"),
         "failed: Enter a valid URL."},
        {"a message that looks like a format", ScriptedReply::text(400, "{\"messages\": [\"100%@ %d\"]}"),
         "failed: 100%@ %d"},
        {"no messages", ScriptedReply::text(400, "{\"messages\": []}"), "failed: "},
        {"messages by field without url", ScriptedReply::text(400, "{\"messages\": {\"title\": [\"t\"]}}"),
         "failed: "},
        {"not JSON", ScriptedReply::text(500, "<html>Server Error</html>"), "failed: "},
        {"not UTF-8", ScriptedReply::text(500, "\xff\xfe{}"), relogin},
        {"said unauthenticated", ScriptedReply::text(403, "{\"detail\": \"unauthenticated\"}"), relogin},
        {"the token was revoked", std::nullopt, relogin, true},
        {"the service cannot be reached", std::nullopt, "failed: *", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // std::nullopt gives the default 202. The revoked row's request is answered by the
        // protected route's refusal instead.
        replyToBookmarks(row.reply);
        if (row.revoke)
            service.revokeAccessTokens();
        if (row.unreachable)
            configure("readabilityURL",
                      ns::String::make("http://127.0.0.1:" + std::to_string(closed.port())));
        ReportLines log;
        // Each row gets a fresh auto-sharing sharer, so no form is shown and exactly two reports
        // are expected: "started" and the outcome.
        auto sharer = SHKSharer::sharerWithId("SHKReadability");
        sharer->setShouldAutoShare(true);
        sharer->loadItem(urlItem("http://example.com/row"));
        sharer->share();
        ASSERT_TRUE(waitForLines(log, 2));
        settle();
        EXPECT_EQ(log.lines.front(), "started");
        // When the service cannot be reached, the failure text comes from the connection, so only
        // the "failed: " prefix is checked, plus the presence of some text after it.
        if (row.line.back() == '*') {
            std::string prefix = row.line.substr(0, row.line.size() - 1);
            EXPECT_EQ(log.lines.back().substr(0, prefix.size()), prefix);
            EXPECT_GT(log.lines.back().size(), prefix.size());
        } else {
            EXPECT_EQ(log.lines.back(), row.line);
        }
        // Only the relogin outcome leaves the share waiting to be resent.
        EXPECT_EQ(sharer->pendingAction(), row.line == relogin ? SHKAwaitResend : SHKAwaitNothing);
        // Whatever the outcome, the sharer does not keep itself alive once the share has ended.
        EXPECT_FALSE(sharer->isKeptAlive());
        // Failures reported by the service carry domain "Readability" and code 2. The relogin and
        // unreachable rows are left out of this check.
        if (auto error = sharer->lastError(); error && row.line != relogin && !row.unreachable) {
            EXPECT_EQ(error->domain(), "Readability");
            EXPECT_EQ(error->code(), 2);
        }
        // The service address is restored before alerts are answered, so a sign-in they lead to
        // reaches the fake service.
        configure("readabilityURL", ns::String::make(service.baseURL()));
        // Answers every alert, with either button, until none is left.
        while (driver.answerAlert("Close") || driver.answerAlert("OK")) {
        }
        settle();
        // Five lines: the first try, its relogin, the resend's "started", the new sign-in and the
        // resent share's "finished".
        if (row.revoke) {
            // The sign-in is asked for again; once it is through, the share goes out again by itself.
            auto login = shownForm(sharer);
            ASSERT_TRUE(login);
            logIn(login, "bob@example.com", "pa&ss word");
            ASSERT_TRUE(waitForLines(log, 5));
            EXPECT_EQ(log.lines,
                      (std::vector<std::string>{"started", relogin, "started", "auth 1", "finished"}));
            EXPECT_EQ(bookmarks().back(), "url=http%3A%2F%2Fexample.com%2Frow&favorite=0&archive=0");
            settle();
        }
    }
}

TEST_F(Readability, WithoutXAuthTheWebSignInStartsAtTheRequestToken)
{
    // With xAuth switched off, the sharer uses the web flow of request token, authorize page and
    // access token.
    configure("readabilityUseXAuth", ns::Number::numberWithBool(false));
    auto sharer = SHKSharer::shareItem("SHKReadability", urlItem());
    ASSERT_TRUE(waitFor([&] { return !service.pagesShown().empty(); }));
    auto judged = service.judged();
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].endpoint + " " + judged[0].verdict, "request_token ok");
    // With no callback URL configured, the request token asks for the out-of-band callback "oob".
    EXPECT_EQ(
        authorizationParameters(judged[0].request.header("Authorization").value_or(""))["oauth_callback"],
        "oob");
    // The first page shown is the authorize URL carrying the first request token's key,
    // percent-encoded.
    EXPECT_EQ(service.pagesShown()[0],
              service.authorizeURL() +
                  "?oauth_token=" + OAURLEncoding::URLEncodedString(FakeOAuthService::requestTokenKey(1)));
    EXPECT_FALSE(shownForm(sharer)) << "no login form";
    // The user gives up at the service's page: the share ends, and with it the sharer's hold on itself.
    sharer->sendDidCancel();
}

TEST_F(Readability, LogoutForgetsTheTokenTheAccountInformationAndTheSignInCookies)
{
    ReportLines log;
    signIn(log);
    // Stores account information and a sign-in cookie for the service's authorize URL, so the
    // assertions below show logout removing each of them.
    ns::UserDefaults::standard()->setObject(ns::String::make("bob"), SHKReadabilityUserInfoKey);
    ns::HTTPCookieStorage::shared().setCookiesFromFields({"session=1; Path=/"}, service.authorizeURL());
    ASSERT_TRUE(SHKSharer::sharerWithId("SHKReadability")->isAuthorized());
    SHKSharerClass::named("SHKReadability")->logout();
    EXPECT_FALSE(SHKSharer::sharerWithId("SHKReadability")->isAuthorized());
    EXPECT_EQ(stored("accessKey"), std::nullopt);
    EXPECT_FALSE(ns::UserDefaults::standard()->objectForKey(SHKReadabilityUserInfoKey));
    EXPECT_TRUE(ns::HTTPCookieStorage::shared().cookies().empty());
}

} // namespace
