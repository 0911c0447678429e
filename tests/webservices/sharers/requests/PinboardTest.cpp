// The bookmarking sharer against a fake service on 127.0.0.1.
#include "ServiceSharerFixture.h"

#include "webservices/sharers/pinboard/SHKPinboard.h"

#include <gtest/gtest.h>

namespace {

using testkit::ScriptedReply;

class Pinboard : public ServiceSharerFixture
{
protected:
    // The constructor runs before every test body, so each test gets a fake service started with
    // the single key "pinboardAPIURL".
    Pinboard() { startService({"pinboardAPIURL"}); }
};

TEST_F(Pinboard, TheLoginIsCheckedThenTheBookmarkGoesOutWithTheStoredCredentials)
{
    // The service's read calls answer a GET only.
    server.route("GET", "/v1/posts/get", ScriptedReply::text(200, "<posts/>"));
    // This route is registered with no method, unlike the one above, yet the add is still expected
    // as a GET with the whole bookmark in its query and an empty body.
    server.route("/v1/posts/add", ScriptedReply::text(200, "<result code=\"done\"/>"));
    ReportLines log;
    auto item = urlItem();
    // Worked example for the query: "news, c++" becomes tags=news,%20c%2B%2B, with the comma kept,
    // the space as %20 and each plus as %2B.
    item->setTags("news, c++");
    // This is expected as extended=Line%20one%20%26%20two, so the ampersand cannot open a new
    // query parameter.
    item->setText("Line one & two");
    auto sharer = SHKSharer::shareItem("SHKPinboard", item);
    ASSERT_TRUE(sharer);
    settle();
    auto login = shownForm(sharer);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->sections()[0].footer, "Create an account at http://pinboard.in");

    // ":" "@" "/" "?" "#" in the credentials stay data: they cannot change the address.
    logIn(login, "bo:b@x", "p/a?ss#1");
    ASSERT_TRUE(waitForRequests(1));
    auto check = server.requests().at(0);
    EXPECT_EQ(check.method, "GET");
    EXPECT_EQ(check.target, "/v1/posts/get");
    EXPECT_EQ(check.body, "");
    // The check carries the credentials only in the Basic Authorization header, and its target and
    // body hold none of them.
    EXPECT_EQ(check.header("Authorization"), basicAuthorization("bo:b@x", "p/a?ss#1"));
    // Credentials are stored only once the check succeeds; the refused-login test expects the
    // username to stay unset.
    EXPECT_EQ(SHK::getAuthValueForKey("username", "SHKPinboard"), "bo:b@x");
    EXPECT_EQ(SHK::getAuthValueForKey("password", "SHKPinboard"), "p/a?ss#1");
    // There is one auth report with 1 for success, and no started line yet because nothing has
    // been sent.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1"}));

    // The share form follows: four rows from the item, the switch off; the user turns it on.
    settle();
    auto form = shownForm(sharer);
    ASSERT_TRUE(form);
    // The login form must be replaced by a separate share form, not reused.
    ASSERT_NE(form, login);
    ASSERT_EQ(form->sections()[0].rows.size(), 4u);
    // The switch starts as "0", and pressing it is what turns the add's last parameter into
    // shared=yes; the auto-share test below has no form and expects shared=no.
    EXPECT_EQ(form->formValues()->stringForKey("shared"), "0");
    ASSERT_TRUE(driver.press("Shared"));
    ASSERT_TRUE(driver.press("Send to Pinboard"));
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_TRUE(waitForLines(log, 3));
    auto add = server.requests().at(1);
    EXPECT_EQ(add.method, "GET");
    EXPECT_EQ(add.target,
              "/v1/posts/add?url=http%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2&description=A%20page"
              "&tags=news,%20c%2B%2B&extended=Line%20one%20%26%20two&shared=yes");
    EXPECT_EQ(add.body, "");
    EXPECT_EQ(add.header("Authorization"), basicAuthorization("bo:b@x", "p/a?ss#1"));
    // The same ReportLines saw the earlier auth line, so one log covers the whole flow: auth, then
    // started, then finished.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1", "started", "finished"}));
}

TEST_F(Pinboard, ARefusedLoginShowsWhyAndStoresNothing)
{
    // Only 401 gets the invalid-credentials text; the other refusals, here 500 and 403, get the
    // generic service error.
    struct Row
    {
        int status;
        const char* alert;
    } rows[] = {
        {401, "Login Error: Invalid email or password."},
        {500, "Login Error: The service encountered an error. Please try again later."},
        {403, "Login Error: The service encountered an error. Please try again later."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Shown alerts and recorded requests carry over between rows, so each row clears both
        // first.
        ui::AlertView::clearShownAlerts();
        server.clearRequests();
        server.route("/v1/posts/get", ScriptedReply::text(row.status, "no"));
        ReportLines log;
        auto sharer = SHKSharer::shareItem("SHKPinboard", urlItem());
        settle();
        auto login = shownForm(sharer);
        ASSERT_TRUE(login);
        logIn(login, "bob", "secret");
        ASSERT_TRUE(waitForLines(log, 1));
        EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 0"}));
        EXPECT_EQ(alertTexts(), (std::vector<std::string>{row.alert}));
        EXPECT_TRUE(driver.answerAlert("Close"));
        EXPECT_EQ(SHK::getAuthValueForKey("username", "SHKPinboard"), std::nullopt);
        // The form stays for another try.
        EXPECT_EQ(shownForm(sharer), login);
        // Cancelling closes the login form so the next row starts from a fresh share.
        ASSERT_TRUE(driver.press("Cancel"));
        settle();
    }
}

TEST_F(Pinboard, TheBookmarkReplyDecidesBetweenFinishReloginAndTheSaveError)
{
    // Statuses 200 and 201 both finish, 401 alone asks for a new login and keeps the bookmark for
    // a resend, and 500 and 404 report the save error.
    struct Row
    {
        int status;
        std::vector<std::string> lines;
        bool relogin;
    } rows[] = {
        {200, {"started", "finished"}, false},
        {201, {"started", "finished"}, false},
        {401, {"started", "failed: Could not authenticate you. Please relogin."}, true},
        {500, {"started", "failed: There was an error saving to Pinboard"}, false},
        {404, {"started", "failed: There was an error saving to Pinboard"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        ui::AlertView::clearShownAlerts();
        // With credentials stored beforehand and auto share on, share() sends the add at once,
        // without a login check or share form, so each row expects exactly one request.
        SHK::setAuthValue("bob", "username", "SHKPinboard");
        SHK::setAuthValue("pw/1", "password", "SHKPinboard");
        server.clearRequests();
        server.route("/v1/posts/add", ScriptedReply::text(row.status, "reply"));
        ReportLines log;
        auto sharer = SHKPinboard::create();
        sharer->setItem(urlItem("http://example.com/", "T"));
        sharer->setShouldAutoShare(true);
        sharer->share();
        ASSERT_TRUE(waitForLines(log, 2));
        EXPECT_EQ(log.lines, row.lines);
        ASSERT_EQ(server.requestCount(), 1u);
        // Empty tags and extended are still sent, and the last parameter is shared=no because no
        // form turned the switch on.
        EXPECT_EQ(server.requests()[0].target,
                  "/v1/posts/add?url=http%3A%2F%2Fexample.com%2F&description=T&tags=&extended=&shared=no");
        // The password's "/" reaches the address escaped; the fake sees it decoded in the header.
        EXPECT_EQ(server.requests()[0].header("Authorization"), basicAuthorization("bob", "pw/1"));
        settle();
        if (row.relogin) {
            EXPECT_EQ(sharer->pendingAction(), SHKAwaitResend);
            auto login = shownForm(sharer);
            ASSERT_TRUE(login);
            // A new login resends the same bookmark.
            server.route("/v1/posts/get", ScriptedReply::text(200, "ok"));
            server.route("/v1/posts/add", ScriptedReply::text(200, "ok"));
            logIn(login, "carol", "new");
            // Three requests are expected: the refused add, the new login check and the resent
            // add, which is the third and carries the new credentials.
            ASSERT_TRUE(waitForRequests(3));
            ASSERT_TRUE(waitForLines(log, 5));
            EXPECT_EQ(server.requests()[2].path, "/v1/posts/add");
            EXPECT_EQ(server.requests()[2].header("Authorization"), basicAuthorization("carol", "new"));
            EXPECT_EQ(log.lines.back(), "finished");
        }
        // Auto share is turned off and the view hidden so the next row starts with no screen left
        // over.
        sharer->setShouldAutoShare(false);
        SHK::currentHelper()->hideCurrentViewControllerAnimated(false);
        settle();
    }
}

} // namespace
