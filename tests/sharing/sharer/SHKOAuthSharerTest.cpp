// The OAuth sign-in end to end against an OAuth 1.0 service on 127.0.0.1 that checks every signature.
#include "sharing/support/FakeOAuthService.h"
#include "sharing/support/FormFixture.h"
#include "sharing/support/OAuthOracle.h"

#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/HTTPCookieStorage.h"
#include "foundation/RunLoop.h"
#include "foundation/String.h"
#include "foundation/URL.h"
#include "sharing/core/SHK.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OAServiceTicket.h"
#include "sharing/oauth/OAToken.h"
#include "sharing/oauth/OAURLEncoding.h"
#include "sharing/sharer/SHKOAuthSharer.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "testing/ClosedPort.h"
#include "uikit/AlertView.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives SHKOAuthSharer through its whole sign-in and share flow (request token, authorise page,
// access token, signed status post) against FakeOAuthService, and records each delegate callback
// and token hook as a string in the shared events() list. FakeServiceSharer reads its endpoints
// from the process-wide addresses() when it is constructed, so useService or a row's script must
// set them before the sharer is created. Each test starts a share with startShare and pumps the
// run loop and the driver's clock with waitFor or settle. It then compares the events, the alerts
// closed by closeAlerts, the keychain values read by stored, and the per-request verdicts from
// service.judged(). The fixture clears cookies and events, registers both sharer classes, and
// routes web view page loads to the service.
constexpr const char* ConsumerKey = "velmo consumer";
// Like the space in ConsumerKey, the '/' and '+' here must be percent-encoded when the signature
// is built, so the service's signature checks pass only if that encoding is right.
constexpr const char* ConsumerSecret = "consumer secret/+";
// Expected back as the oauth_callback parameter of the request-token request's Authorization
// header.
constexpr const char* Callback = "https://velmo.example/oauth/done";
constexpr const char* Title = "Fake Service";
constexpr const char* SharerName = "SHKFakeOAuthService";

// Where the service under test lives, read by every new sharer as a real sharer reads its configuration.
struct Addresses
{
    // Empty until useService fills them, so a sharer created earlier gets empty URLs.
    std::string request, authorize, access, update;
    std::string callback = Callback;
};
// A function-local static, so sharer constructors, row scripts and the fixture all see one object;
// rows overwrite single fields, and the next useService restores all of them.
Addresses& addresses()
{
    static Addresses value;
    return value;
}

// Everything the sharers under test say, in order.
std::vector<std::string>& events()
{
    // Outlives each test; the fixture constructor clears it, and tests compare the whole sequence,
    // so any extra hook or callback fails them.
    static std::vector<std::string> value;
    return value;
}

// The share delegate of every sharer started by startShare; it turns each callback into one string
// in events().
class Recorder : public ns::Object, public SHKSharerDelegateProtocol
{
public:
    void sharerStartedSending(SHKSharer&) override { events().push_back("started"); }
    void sharerFinishedSending(SHKSharer&) override { events().push_back("finished"); }
    void sharerFailedWithError(SHKSharer& sharer, const ns::Ref<ns::Error>& error,
                               bool shouldRelogin) override
    {
        // A null error is recorded as "(null)"; the revoked-token test expects the relogin error's
        // description to appear here verbatim.
        events().push_back("failed " + (error ? error->localizedDescription() : std::string("(null)")));
        // As the default delegate does: a refused token brings the sign-in back.
        if (shouldRelogin)
            sharer.promptAuthorization();
    }
    void sharerCancelledSending(SHKSharer&) override { events().push_back("cancelled"); }
    void sharerAuthDidFinish(SHKSharer&, bool success) override
    {
        // Sign-in outcomes appear as "auth YES" or "auth NO" in the expected sequences.
        events().push_back(success ? "auth YES" : "auth NO");
    }
};

// A service sharer as the real ones are made: the addresses and credentials in its initialiser, its own
// signed request to post a status, and an extra parameter in each token request.
class FakeServiceSharer : public SHKOAuthSharer
{
public:
    // The constructor is protected, so instances come only from the befriended Factory, passed
    // through setUp.
    static ns::Ref<FakeServiceSharer> create() { return setUp(ns::Factory<FakeServiceSharer>::make()); }

    // Runs as the request-token request is built, so "modify request token" is the first event of
    // every sign-in; the added parameter must be carried in the signed Authorization header.
    void tokenRequestModifyRequest(OAMutableURLRequest& request) override
    {
        events().push_back("modify request token");
        request.setOAuthParameterName("x_velmo_client", "test suite");
    }
    void tokenAccessModifyRequest(OAMutableURLRequest& request) override
    {
        events().push_back("modify access token");
        // As xAuth adds its fields: a form body, signed with the rest.
        request.setValue("application/x-www-form-urlencoded", "Content-Type");
        // Already percent-encoded (%20), so it is sent exactly as written.
        request.setHTTPBody(ns::Data::withString("x_velmo_mode=client%20auth"));
    }

    // Returns false without any event if validateItem rejects the item; otherwise records "send",
    // starts the asynchronous POST, and calls sendDidStart, so "started" follows "send" before any
    // reply. The reply arrives at sent or notSent.
    bool send() override
    {
        if (!validateItem())
            return false;
        events().push_back("send");
        // Signed with the consumer, the current access token and the sharer's signature provider;
        // update is read from addresses() at send time.
        auto request =
            std::make_shared<OAMutableURLRequest>(ns::URL::withString(addresses().update), consumer(),
                                                  accessToken(), std::nullopt, signatureProvider());
        request->setHTTPMethod("POST");
        request->setValue("application/x-www-form-urlencoded", "Content-Type");
        std::string body = "status=";
        // Percent-encoding the text keeps the "&" in "Hello from Velmo & friends" from splitting
        // the form body; the service's update list holds the original text.
        body += OAURLEncoding::URLEncodedString(item()->text().value_or(""));
        request->setHTTPBody(ns::Data::withString(body));
        // The sharer is the target of both selectors; the fetcher starts only after it has been
        // given them.
        auto fetcher = OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(
            request, shared_from_this(), OAFinishSelector(&FakeServiceSharer::sent),
            OAFailSelector(&FakeServiceSharer::notSent));
        fetcher->start();
        sendDidStart();
        return true;
    }

    // Must equal SharerName: the tests read and write keychain values under that name and expect
    // this sharer to see them.
    std::string className() const override { return SharerName; }

protected:
    // Copies addresses() at construction, so changing addresses later affects only sharers created
    // afterwards.
    FakeServiceSharer()
    {
        setConsumerKey(ConsumerKey);
        setSecretKey(ConsumerSecret);
        setRequestURL(ns::URL::withString(addresses().request));
        setAuthorizeURL(ns::URL::withString(addresses().authorize));
        setAccessURL(ns::URL::withString(addresses().access));
        setAuthorizeCallbackURL(ns::URL::withString(addresses().callback));
    }
    friend ns::Factory<FakeServiceSharer>;

private:
    // A 401 asks for relogin with SHKAwaitResend, which the revoked-token test shows reaching the
    // delegate as a failure with shouldRelogin set, then sign-in and a resend. Any other
    // non-success status fails with "not posted". The response is checked for null before its
    // status is read.
    void sent(OAServiceTicket& ticket, const ns::Ref<ns::Data>&)
    {
        auto response = ticket.response();
        if (ticket.didSucceed())
            sendDidFinish();
        else if (response && response->statusCode() == 401)
            shouldReloginWithPendingAction(SHKAwaitResend);
        else
            sendDidFailWithError(SHK::errorWithDescription("not posted"));
    }
    // A transport failure passes the fetcher's own error on, so alerts show the network error's
    // description.
    void notSent(OAServiceTicket&, const ns::Ref<ns::Error>& error) { sendDidFailWithError(error); }
};

// The title appears in the request and access error messages ("... from Fake Service");
// canShareText lets the text items used here be shared.
class FakeServiceSharerClass : public SHKOAuthSharerClass
{
public:
    std::string sharerTitle() const override { return Title; }
    bool canShareText() const override { return true; }
};

// A sharer of a service without an authorise page of its own (xAuth only).
class PagelessSharer : public SHKOAuthSharer
{
public:
    static ns::Ref<PagelessSharer> create() { return setUp(ns::Factory<PagelessSharer>::make()); }
    std::string className() const override { return "SHKPagelessOAuthService"; }

protected:
    PagelessSharer()
    {
        setConsumerKey(ConsumerKey);
        setSecretKey(ConsumerSecret);
    }
    friend ns::Factory<PagelessSharer>;
};

class OAuthSharer : public FormFixture
{
protected:
    OAuthSharer()
    {
        // Starts from an empty cookie store, so the count of sign-in cookies checked later holds.
        ns::HTTPCookieStorage::shared().deleteAllCookies();
        // Registered by name so SHKSharerClass::named can reach each class for logout.
        SHKSharerClass::registerSharer<FakeServiceSharer, FakeServiceSharerClass>(SharerName);
        SHKSharerClass::registerSharer<PagelessSharer, SHKOAuthSharerClass>("SHKPagelessOAuthService");
        events().clear();
        EXPECT_TRUE(service.start());
        useService();
        // Web views load their pages from the fake service instead of the network. The lambda
        // captures this, so the destructor removes it before the fixture and its service are
        // destroyed.
        ui::WebView::setDefaultPageSource(
            [this](const ns::URLRequest& request) { return service.page(request); });
    }
    ~OAuthSharer() override
    {
        ui::WebView::setDefaultPageSource(nullptr);
        // Any alert still open is checked too: one "Close" button each, dismissed before the
        // cookies go.
        closeAlerts();
        driver.settle();
        ns::HTTPCookieStorage::shared().deleteAllCookies();
    }

    void useService()
    {
        // Points all four endpoints at the fake service and restores the default callback; rows
        // that broke one address rely on this to undo it for the next row.
        addresses() = {service.requestURL(), service.authorizeURL(), service.accessURL(), service.updateURL(),
                       Callback};
    }

    // Lets the network, the run loop and the clock go on until `done` holds.
    bool waitFor(const std::function<bool()>& done)
    {
        // At most 500 rounds, each running the main loop for 0.01 s and moving the driver's clock
        // 0.1 s, so up to 50 s of simulated time.
        for (int i = 0; i < 500 && !done(); ++i) {
            ns::RunLoop::main().runOnce(0.01);
            driver.advance(0.1);
        }
        // Checked once more, so a condition that became true in the last round still counts.
        return done();
    }
    bool waitForEvent(const std::string& event)
    {
        // Matches anywhere in the list, so tests clear events() before waiting for a second
        // "finished".
        return waitFor([&] { return std::find(events().begin(), events().end(), event) != events().end(); });
    }
    // Waits for the flow to come to rest: no screen, no overlay, nothing more arriving.
    void settle()
    {
        // Always 30 rounds of 0.2 s of clock (6 s), whatever the state, so late overlays, screens
        // and replies have ended before the checks.
        for (int i = 0; i < 30; ++i) {
            ns::RunLoop::main().runOnce(0.01);
            driver.advance(0.2);
        }
    }

    // The alerts shown, as "title: message", closed as the user would.
    std::vector<std::string> closeAlerts()
    {
        std::vector<std::string> shown;
        // Every alert in these flows must have exactly one button titled "Close"; a missing title
        // or message becomes an empty string.
        for (const auto& alert : ui::AlertView::shownAlerts()) {
            shown.push_back(alert->title().value_or("") + ": " + alert->message().value_or(""));
            EXPECT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "Close");
            if (alert->isVisible())
                alert->dismissWithClickedButtonIndex(0, false);
        }
        // Clears the record, so each call sees only alerts shown since the previous one.
        ui::AlertView::clearShownAlerts();
        return shown;
    }

    static std::optional<std::string> stored(const std::string& key)
    {
        // Returns nullopt when the keychain has no value for that key under SharerName.
        return SHK::getAuthValueForKey(key, SharerName);
    }

    // Starts a share as the share screens do, keeping nothing of the sharer: from here on only the
    // application's own holds keep it.
    static ns::Weak<FakeServiceSharer> startShare(const std::string& text)
    {
        // The only strong reference is dropped on return, so the returned Weak is already expired
        // unless the sharer keeps itself alive, as it does while a sign-in or send is in progress.
        auto sharer = FakeServiceSharer::create();
        sharer->setShareDelegate(ns::make<Recorder>());
        sharer->loadItem(SHKItem::text(text));
        sharer->share();
        return sharer;
    }
    // The token a new sharer restores from the keychain.
    static ns::Ref<OAToken> restoredToken()
    {
        auto sharer = FakeServiceSharer::create();
        // isAuthorized is called first because it loads the stored token; null when no complete
        // token is stored.
        return sharer->isAuthorized() ? sharer->accessToken() : nullptr;
    }

    // Built with the sharers' own consumer key and secret, so it can verify their signatures.
    FakeOAuthService service{ConsumerKey, ConsumerSecret};
};

} // namespace

TEST_F(OAuthSharer, SignsInStoresTheTokenResumesTheShareThenReports)
{
    // A cookie for another site, which logout must leave in place.
    ns::HTTPCookieStorage::shared().setCookiesFromFields({"elsewhere=1; Path=/"}, "https://other.example/");
    auto sharer = startShare("Hello from Velmo & friends");
    ASSERT_FALSE(sharer.expired()) << "the sign-in holds the sharer";
    // The share waits for sign-in to finish, then resumes.
    EXPECT_EQ(sharer.lock()->pendingAction(), SHKAwaitShare);
    // The request token is on its way behind the overlay.
    EXPECT_EQ(SHKActivityIndicator::currentIndicator()->subMessageLabel()->text(), "Connecting...");

    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    // The share resumes and starts sending before the successful sign-in is reported, so "auth
    // YES" falls between "started" and "finished".
    EXPECT_EQ(events(), (std::vector<std::string>{"modify request token", "modify access token", "send",
                                                  "started", "auth YES", "finished"}));
    EXPECT_EQ(service.updates(), std::vector<std::string>{"Hello from Velmo & friends"});
    EXPECT_TRUE(closeAlerts().empty());

    // Every request carried a good signature.
    auto judged = service.judged();
    // Three signed requests: request token, access token, update. The authorise page load is not
    // among the judged requests.
    ASSERT_EQ(judged.size(), 3u);
    std::vector<std::string> verdicts;
    for (const auto& request : judged)
        verdicts.push_back(request.endpoint + " " + request.verdict);
    EXPECT_EQ(verdicts, (std::vector<std::string>{"request_token ok", "access_token ok", "update ok"}));
    auto requestToken = authorizationParameters(*judged[0].request.header("Authorization"));
    EXPECT_EQ(requestToken["oauth_callback"], Callback);
    EXPECT_EQ(requestToken["x_velmo_client"], "test suite");
    // No token exists yet when the request token is asked for.
    EXPECT_EQ(requestToken.count("oauth_token"), 0u);
    auto accessToken = authorizationParameters(*judged[1].request.header("Authorization"));
    // The access-token request is signed with the first request token and carries the verifier
    // from the authorise page's callback.
    EXPECT_EQ(accessToken["oauth_token"], FakeOAuthService::requestTokenKey(1));
    EXPECT_EQ(accessToken["oauth_verifier"], "verifier-1");
    EXPECT_EQ(judged[1].request.body, "x_velmo_mode=client%20auth");

    // The token is kept, and the share has ended.
    EXPECT_EQ(stored("accessKey"), "access-2");
    EXPECT_EQ(stored("accessSecret"), "access secret 2");
    EXPECT_EQ(stored("sessionHandle"), "handle-2");
    // Once finished, nothing holds the sharer any more.
    EXPECT_TRUE(sharer.expired());
    EXPECT_FALSE(SHK::currentHelper()->currentView());
    EXPECT_TRUE(SHKActivityIndicator::currentIndicator()->isHidden() ||
                !SHKActivityIndicator::currentIndicator()->superview());

    // A new sharer is authorised from the keychain and posts at once, without signing in again.
    events().clear();
    startShare("Again");
    ASSERT_TRUE(waitForEvent("finished"));
    // Restored from the keychain, so no token hook runs and no "auth YES" is reported.
    EXPECT_EQ(events(), (std::vector<std::string>{"send", "started", "finished"}));
    EXPECT_EQ(restoredToken()->sessionHandle(), "handle-2");
    EXPECT_EQ(service.judged().back().verdict, "ok");
    EXPECT_EQ(service.updates().back(), "Again");

    // The sign-in page's cookie is there until logout, which also forgets the token.
    auto authorize = ns::URL::withString(service.authorizeURL());
    // The only cookie at the authorise URL is the one set while the sign-in page was shown.
    ASSERT_EQ(ns::HTTPCookieStorage::shared().cookiesForURL(authorize.get()).size(), 1u);
    EXPECT_EQ(ns::HTTPCookieStorage::shared().cookiesForURL(authorize.get())[0]->name(),
              FakeOAuthService::SignInCookie);
    SHKSharerClass::named(SharerName)->logout();
    EXPECT_TRUE(ns::HTTPCookieStorage::shared().cookiesForURL(authorize.get()).empty());
    // Only the other site's cookie remains.
    EXPECT_EQ(ns::HTTPCookieStorage::shared().cookies().size(), 1u) << "another site's cookie stays";
    EXPECT_EQ(stored("accessKey"), std::nullopt);
    EXPECT_EQ(stored("accessSecret"), std::nullopt);
    EXPECT_EQ(stored("sessionHandle"), std::nullopt);
    // A new sharer finds nothing in the keychain.
    EXPECT_FALSE(FakeServiceSharer::create()->isAuthorized());
}

TEST_F(OAuthSharer, AnRFC5849ImplementationAgreesWithEverySignature)
{
    startShare("Checked twice");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    auto judged = service.judged();
    ASSERT_EQ(judged.size(), 3u);

    // One oracle request per judged request: method, full URL (base plus target), body, content
    // type, Authorization header, consumer secret, and the token secret the service used for that
    // request.
    std::vector<oauth_test::OracleRequest> asked;
    for (const auto& request : judged)
        asked.push_back({request.request.method, service.baseURL() + request.request.target,
                         request.request.body, request.request.header("Content-Type").value_or(""),
                         request.request.header("Authorization").value_or(""), ConsumerSecret,
                         request.tokenSecret});
    std::vector<oauth_test::OracleVerdict> verdicts;
    ASSERT_NO_FATAL_FAILURE(oauth_test::askOracle(asked, verdicts));
    // askOracle can mark the test skipped; then there are no verdicts to compare.
    if (IsSkipped())
        return;
    for (std::size_t i = 0; i < judged.size(); ++i) {
        SCOPED_TRACE(judged[i].endpoint);
        auto sent = authorizationParameters(judged[i].request.header("Authorization").value_or(""));
        EXPECT_EQ(sent["oauth_signature"], verdicts[i].signature);
        // The base string built by rfc5849BaseString must also match the oracle's, not only the
        // final signature.
        EXPECT_EQ(rfc5849BaseString(judged[i].request, service.baseURL()), verdicts[i].base);
    }
}

TEST_F(OAuthSharer, EachFailedStepShowsItsAlertAndLeavesTheSharerUnauthorised)
{
    using testkit::ScriptedReply;
    // A port with no listener, so requests sent there fail with a network error; it stays closed
    // for every row.
    testkit::ClosedPort closed;
    std::string nowhere = "http://127.0.0.1:" + std::to_string(closed.port());
    struct Row
    {
        const char* name;
        std::function<void(FakeOAuthService&)> script;
        std::vector<std::string> alerts; // "title: message"; "*" stands for the network error's description
        std::vector<std::string> events;
        // Whether the authorise page's web view appeared at any point in the row.
        bool webViewShown;
        bool cancel = false; // the user gives up on the authorise page
    };
    const std::string requestProblem =
        "Request Error: There was a problem requesting authorization from Fake Service";
    const std::string accessProblem = "Access Error: There was a problem requesting access from Fake Service";
    // Failures before the authorise page show no web view and no "auth NO". A refused or malformed
    // access token reports "auth NO", but an unreachable access endpoint does not in these
    // expectations. Cancelling shows no alert.
    const Row rows[] = {
        {"request token refused",
         [](FakeOAuthService& s) { s.requestTokenReply = ScriptedReply::text(500, "no"); },
         {requestProblem},
         {"modify request token"},
         false},
        {"request token without a secret",
         [](FakeOAuthService& s) { s.requestTokenReply = ScriptedReply::text(200, "oauth_token=t"); },
         {requestProblem},
         {"modify request token"},
         false},
        {"request token reply of another kind",
         [](FakeOAuthService& s) { s.requestTokenReply = ScriptedReply::text(200, "<html>welcome</html>"); },
         {requestProblem},
         {"modify request token"},
         false},
        {"request token unreachable",
         [&](FakeOAuthService&) { addresses().request = nowhere + "/oauth/request_token"; },
         {"Request Error: *"},
         {"modify request token"},
         false},
        {"the user refused on the authorise page",
         [](FakeOAuthService& s) { s.authorizeQuery = "oauth_problem=permission_denied"; },
         {"Authorize Error: There was an error while authorizing"},
         {"modify request token", "auth NO"},
         true},
        {"the authorise page failed to load",
         [](FakeOAuthService& s) {
             s.authorizePageError = ns::Error::withDescription(ui::URLErrorDomain, ui::URLErrorTimedOut,
                                                               "The request timed out.");
         },
         {"Authorize Error: The request timed out."},
         {"modify request token", "auth NO"},
         true},
        {"the user cancelled",
         [](FakeOAuthService& s) { s.holdAuthorizePage = true; },
         {},
         {"modify request token", "auth NO"},
         true,
         true},
        {"access token refused",
         [](FakeOAuthService& s) {
             s.accessTokenReply = ScriptedReply::text(401, "oauth_problem=token_expired");
         },
         {accessProblem},
         {"modify request token", "modify access token", "auth NO"},
         true},
        {"access token without a secret",
         [](FakeOAuthService& s) { s.accessTokenReply = ScriptedReply::text(200, "oauth_token=a&x=1"); },
         {accessProblem},
         {"modify request token", "modify access token", "auth NO"},
         true},
        {"access token unreachable",
         [&](FakeOAuthService&) { addresses().access = nowhere + "/oauth/access_token"; },
         {"Access Error: *"},
         {"modify request token", "modify access token"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from the real addresses, a reset service and an empty event list, then
        // applies its own script.
        useService();
        service.reset();
        events().clear();
        row.script(service);
        bool webViewShown = false;
        auto sharer = startShare("Not yet");
        // Waits until the navigation screen is shown, lets the clock run a second, then presses
        // Cancel as the user would.
        if (row.cancel) {
            ASSERT_TRUE(waitFor([] {
                return ns::cast<ui::NavigationController>(SHK::currentHelper()->currentView()) != nullptr;
            }));
            driver.advance(1);
            webViewShown = true;
            ASSERT_TRUE(driver.press("Cancel"));
        }
        // Polls for at most 300 rounds until the events match and at least the expected number of
        // alerts is shown, noting whether the authorise view was ever on top.
        for (int i = 0;
             i < 300 && (events() != row.events || ui::AlertView::shownAlerts().size() < row.alerts.size());
             ++i) {
            ns::RunLoop::main().runOnce(0.01);
            driver.advance(0.1);
            auto shown = ns::cast<ui::NavigationController>(SHK::currentHelper()->currentView());
            if (shown && ns::cast<SHKOAuthView>(shown->topViewController()))
                webViewShown = true;
        }
        settle();
        EXPECT_EQ(events(), row.events);
        auto alerts = closeAlerts();
        ASSERT_EQ(alerts.size(), row.alerts.size());
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            // For "*" rows only the title prefix is fixed, and some description must follow it.
            if (row.alerts[i].back() == '*') {
                std::string title = row.alerts[i].substr(0, row.alerts[i].size() - 1);
                EXPECT_EQ(alerts[i].substr(0, title.size()), title);
                EXPECT_GT(alerts[i].size(), title.size()) << "the network error's description";
            } else {
                EXPECT_EQ(alerts[i], row.alerts[i]);
            }
        }
        EXPECT_EQ(webViewShown, row.webViewShown);
        // Nothing is kept, the screens have gone, and a later share starts again.
        EXPECT_EQ(stored("accessKey"), std::nullopt);
        EXPECT_EQ(stored("accessSecret"), std::nullopt);
        EXPECT_FALSE(FakeServiceSharer::create()->isAuthorized());
        EXPECT_TRUE(sharer.expired()) << "the share ended, so the sharer no longer holds itself";
        EXPECT_FALSE(SHK::currentHelper()->currentView());
        EXPECT_TRUE(service.updates().empty());
        // Even in failing rows, every request that reached the service was correctly signed.
        for (const auto& request : service.judged())
            EXPECT_EQ(request.verdict, "ok") << request.endpoint;
    }
}

TEST_F(OAuthSharer, RestoresOnlyAWholeStoredTokenAndMakesTheConsumerEachTime)
{
    auto sharer = FakeServiceSharer::create();
    // A stored key without its secret is not a token, so nothing is authorised.
    SHK::setAuthValue("key only", "accessKey", SharerName);
    EXPECT_FALSE(sharer->isAuthorized());
    ASSERT_TRUE(sharer->consumer());
    EXPECT_EQ(sharer->consumer()->key(), ConsumerKey);
    EXPECT_EQ(sharer->consumer()->secret(), ConsumerSecret);

    SHK::setAuthValue("the secret", "accessSecret", SharerName);
    // Once both halves are stored the same sharer picks them up; with no stored session handle the
    // token has none.
    EXPECT_TRUE(sharer->isAuthorized());
    EXPECT_EQ(sharer->accessToken()->key(), "key only");
    EXPECT_EQ(sharer->accessToken()->secret(), "the secret");
    EXPECT_EQ(sharer->accessToken()->sessionHandle(), std::nullopt);

    // A held token answers without the keychain; the consumer is made anew all the same.
    SHK::removeAuthValueForKey("accessKey", SharerName);
    // Removing the key does not matter now, because the token is already held; changing the
    // consumer key yields a new consumer with the new key.
    auto before = sharer->consumer();
    sharer->setConsumerKey("another key");
    EXPECT_TRUE(sharer->isAuthorized());
    EXPECT_NE(sharer->consumer(), before);
    EXPECT_EQ(sharer->consumer()->key(), "another key");

    // Without any stored token the share starts the sign-in.
    SHK::removeAuthValueForKey("accessSecret", SharerName);
    auto fresh = startShare("Sign in first");
    ASSERT_FALSE(fresh.expired());
    EXPECT_FALSE(fresh.lock()->accessToken());
    // The request-token hook has already run, synchronously within share().
    EXPECT_EQ(events(), std::vector<std::string>{"modify request token"});
    // Lets the sign-in and share finish, so nothing is pending when the fixture is torn down.
    ASSERT_TRUE(waitForEvent("finished"));
}

TEST_F(OAuthSharer, ANewTokenWithoutSessionHandleDropsTheOldHandle)
{
    startShare("First");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    EXPECT_EQ(stored("sessionHandle"), "handle-2");

    // From now on the service issues tokens without session handles.
    service.sessionHandles = false;
    SHKSharerClass::named(SharerName)->logout();
    // A stale handle is planted; storing a new token without a handle must remove it.
    SHK::setAuthValue("handle of a token long gone", "sessionHandle", SharerName);
    events().clear();
    startShare("Second");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    EXPECT_EQ(stored("accessKey"), "access-4");
    EXPECT_EQ(stored("sessionHandle"), std::nullopt);
    EXPECT_EQ(FakeServiceSharer::create()->isAuthorized(), true);
    auto restored = FakeServiceSharer::create();
    // isAuthorized loads the token before it is read.
    restored->isAuthorized();
    EXPECT_EQ(restored->accessToken()->sessionHandle(), std::nullopt);
}

TEST_F(OAuthSharer, LogoutOfAServiceWithoutAuthorisePageKeepsTheCookies)
{
    // The cookie is set at the fake service's authorise URL, but this sharer has no authorise
    // address.
    ns::HTTPCookieStorage::shared().setCookiesFromFields({"kept=1; Path=/"}, service.authorizeURL());
    SHK::setAuthValue("k", "accessKey", "SHKPagelessOAuthService");
    SHK::setAuthValue("s", "accessSecret", "SHKPagelessOAuthService");
    SHK::setAuthValue("h", "sessionHandle", "SHKPagelessOAuthService");
    SHKSharerClass::named("SHKPagelessOAuthService")->logout();
    for (const char* key : {"accessKey", "accessSecret", "sessionHandle"})
        EXPECT_EQ(SHK::getAuthValueForKey(key, "SHKPagelessOAuthService"), std::nullopt) << key;
    EXPECT_EQ(ns::HTTPCookieStorage::shared().cookies().size(), 1u);
}

TEST_F(OAuthSharer, RefreshingSignsWithTheAccessTokenWithoutTheOverlay)
{
    startShare("First");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    ns::Weak<FakeServiceSharer> weak;
    {
        // Created in an inner scope, so afterwards only the refresh can keep the sharer alive.
        auto sharer = FakeServiceSharer::create();
        sharer->setShareDelegate(ns::make<Recorder>());
        sharer->loadItem(SHKItem::text("After refresh"));
        ASSERT_TRUE(sharer->isAuthorized());
        events().clear();
        // The service now accepts an access-token exchange signed with an access token.
        service.allowRefresh = true;
        sharer->refreshToken();
        EXPECT_EQ(sharer->pendingAction(), SHKAwaitTokenRefresh);
        weak = sharer;
    }
    // A refresh shows no activity overlay.
    EXPECT_FALSE(SHKActivityIndicator::currentIndicator()->superview());
    // The waiting share goes out with the new token once the exchange is through.
    ASSERT_TRUE(waitForEvent("finished"));
    EXPECT_EQ(events(),
              (std::vector<std::string>{"modify access token", "send", "started", "auth YES", "finished"}));
    auto judged = service.judged();
    ASSERT_GE(judged.size(), 2u);
    // The exchange is the second-to-last judged request, signed with the old token; the update
    // after it uses the new one.
    const auto& exchange = judged[judged.size() - 2];
    EXPECT_EQ(exchange.endpoint + " " + exchange.verdict, "access_token ok");
    EXPECT_EQ(authorizationParameters(*exchange.request.header("Authorization"))["oauth_token"], "access-2");
    EXPECT_EQ(judged.back().endpoint + " " + judged.back().verdict, "update ok");
    EXPECT_EQ(authorizationParameters(*judged.back().request.header("Authorization"))["oauth_token"],
              "access-3");
    EXPECT_EQ(service.updates().back(), "After refresh");
    EXPECT_EQ(stored("accessKey"), "access-3");
    settle();
    // After the share ends, the refresh no longer holds the sharer.
    EXPECT_TRUE(weak.expired());
}

// A refresh the service refuses, and one that cannot reach it: the "Access Error", nothing sent, and the
// sharer, held by the refresh while it runs, gone once it has ended.
TEST_F(OAuthSharer, ARefreshThatFailsEndsTheShareAndLetsTheSharerGo)
{
    testkit::ClosedPort closed;
    struct Row
    {
        const char* name;
        bool unreachable;
        std::vector<std::string> events;
        std::string alert; // "*" stands for the network error's description
    };
    const Row rows[] = {
        {"refused",
         false,
         {"modify access token", "auth NO"},
         "Access Error: There was a problem requesting access from Fake Service"},
        {"unreachable", true, {"modify access token"}, "Access Error: *"},
    };
    startShare("First");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        useService();
        // Only the unreachable row moves the access endpoint to the closed port; useService
        // restores it for every row.
        if (row.unreachable)
            addresses().access = "http://127.0.0.1:" + std::to_string(closed.port()) + "/oauth/access_token";
        events().clear();
        ns::Weak<FakeServiceSharer> weak;
        {
            auto sharer = FakeServiceSharer::create();
            sharer->setShareDelegate(ns::make<Recorder>());
            sharer->loadItem(SHKItem::text("Not sent"));
            ASSERT_TRUE(sharer->isAuthorized());
            sharer->refreshToken();
            // Held by the refresh itself, not only by the request it sent.
            EXPECT_TRUE(sharer->isKeptAlive());
            weak = sharer;
        }
        // Still alive after its scope has ended, held by the running refresh.
        ASSERT_FALSE(weak.expired());
        ASSERT_TRUE(waitFor([&] { return !ui::AlertView::shownAlerts().empty(); }));
        settle();
        EXPECT_EQ(events(), row.events);
        auto alerts = closeAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        // rfind from position 0 checks that the alert starts with the expected title.
        if (row.alert.back() == '*')
            EXPECT_EQ(alerts[0].rfind(row.alert.substr(0, row.alert.size() - 1), 0), 0u) << alerts[0];
        else
            EXPECT_EQ(alerts[0], row.alert);
        // No update went out; only the first status is there.
        EXPECT_EQ(service.updates(), std::vector<std::string>{"First"});
        settle();
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(OAuthSharer, ARevokedTokenSignsInAgainAndSendsOnceMore)
{
    startShare("First");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    // The person revokes the application at the service; the next status is refused, the sign-in runs
    // again from the failure report, and the status goes once more with the new token.
    service.revokeAccessTokens();
    events().clear();
    auto sharer = startShare("Second");
    ASSERT_TRUE(waitForEvent("finished"));
    settle();
    // The Recorder's relogin handling runs the sign-in again; the second status goes out with the
    // new token and is reported once as "finished".
    EXPECT_EQ(events(), (std::vector<std::string>{"send", "started",
                                                  "failed Could not authenticate you. Please relogin.",
                                                  "modify request token", "modify access token", "send",
                                                  "started", "auth YES", "finished"}));
    EXPECT_EQ(service.updates(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(stored("accessKey"), "access-4");
    EXPECT_TRUE(closeAlerts().empty());
    EXPECT_TRUE(sharer.expired()) << "the share ended, so the sharer no longer holds itself";
    EXPECT_FALSE(SHK::currentHelper()->currentView());
}
