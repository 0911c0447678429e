// The micro-blogging sharer against a fake OAuth 1.0 service on 127.0.0.1 that checks every signature (the
// status, account and follow resources, and the image host's OAuth Echo upload), and a fake shortener.
#include "ServiceSharerFixture.h"

#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "foundation/Random.h"
#include "foundation/UserDefaults.h"
#include "graphics/BitmapContext.h"
#include "sharing/core/SHKFormFieldSettings.h"
#include "sharing/sharers/SHKDeviceSharers.h"
#include "sharing/support/FakeOAuthService.h"
#include "sharing/ui/SHKFormControllerLargeTextField.h"
#include "sharing/ui/SHKOAuthView.h"
#include "system/TweetComposeViewController.h"
#include "uikit/Application.h"
#include "uikit/Device.h"
#include "uikit/Image.h"
#include "uikit/TextView.h"
#include "uikit/WebView.h"
#include "webservices/sharers/twitter/SHKTwitter.h"

#include <gtest/gtest.h>

namespace {

using testkit::ScriptedReply;

// The consumer key matches the one the fake service was built with.
constexpr const char* ConsumerKey = "velmo-twitter";
// The secret holds '+' and '=', which must be percent-encoded in the signing key or every
// signature check fails.
constexpr const char* ConsumerSecret = "twitter secret+=";
constexpr const char* VerifyPath = "/1/account/verify_credentials.json";
// The report the sharer gives when the service no longer takes its token.
const std::string Relogin = "failed: Could not authenticate you. Please relogin.";

// A picture of random 2-pixel squares: it compresses badly, as photographs do.
ns::Ref<ui::Image> noise(std::size_t width, std::size_t height)
{
    auto context = cg::BitmapContext::create(width, height, 8, 0, cg::ColorSpace::RGB,
                                             cg::AlphaInfo::NoneSkipFirst, cg::Origin::TopLeft);
    // A fixed seed makes the same picture on every run, so the JPEG sizes checked by the upload
    // test do not change between runs.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state and scales them to the range 0 to 1.
        return float((state >> 16) & 0xff) / 255.0f;
    };
    // The loops step by two to match the 2-pixel squares they fill.
    for (std::size_t y = 0; y < height; y += 2)
        for (std::size_t x = 0; x < width; x += 2) {
            context->setRGBFillColor(next(), next(), next(), 1);
            context->fillRect(cg::makeRect(float(x), float(y), 2, 2));
        }
    return ui::Image::imageWithCGImage(context->makeImage());
}

// What the service answers a request whose signature does not hold.
ScriptedReply refusedSignature(const std::string&)
{
    // The body names the status update resource whichever route refused, since this one reply is
    // shared by every protected route.
    return ScriptedReply::text(
        401,
        "{\"error\":\"Could not authenticate with OAuth.\",\"request\":\"\\/1\\/statuses\\/update.json\"}");
}

// Runs the fake OAuth service with account, follow, upload and status routes, plus a loopback
// shortener. It points the sharer's API, image host and shortener URLs at them and records every
// upload under m_mutex.
class Twitter : public ServiceSharerFixture
{
protected:
    Twitter()
    {
        // The only account xAuth accepts; the space shows up as %20 in the signed body.
        service.xAuthAccounts = {{"bob", "pass word"}};
        service.protectedRoute(
            "account", "GET", VerifyPath,
            [](const testkit::RecordedRequest&, const std::map<std::string, std::string>&) {
                // The reply holds nulls at top level, inside an object and inside an array. The
                // account information test expects these to be stored as empty strings.
                return ScriptedReply::text(200, "{\"screen_name\":\"bob\",\"url\":null,\"id\":7,"
                                                "\"status\":{\"geo\":null,\"tags\":[null,\"x\"]}}");
            },
            refusedSignature);
        // The follow path carries "velmo app" encoded as "velmo%20app", matching the
        // twitterUsername the first test configures.
        service.protectedRoute(
            "follow", "POST", "/1/friendships/create/velmo%20app.json",
            [](const testkit::RecordedRequest&, const std::map<std::string, std::string>&) {
                return ScriptedReply::text(200, "{}");
            },
            refusedSignature);
        // The image host lives beside the service here; it checks the delegated credentials as well as the
        // upload's own signature.
        service.protectedRoute(
            "upload", "POST", "/api/2/upload.xml",
            [this](const testkit::RecordedRequest& request, const std::map<std::string, std::string>&) {
                // Checks the delegated credentials in X-Verify-Credentials-Authorization against
                // the verify path. This check shows up as the "echo" verdict next to the upload's
                // own.
                bool delegated =
                    service.verifyDelegation(request, "X-Verify-Credentials-Authorization", VerifyPath);
                std::lock_guard lock(m_mutex);
                // The upload is recorded even when delegation fails, so a test can still inspect
                // its headers and parts.
                m_uploads.push_back(request);
                if (!delegated)
                    return ScriptedReply::text(401, "<error><code>401</code></error>");
                // With no scripted reply, a delegated upload gets an XML body whose url element
                // holds an image address.
                return m_uploadReply
                           ? *m_uploadReply
                           : ScriptedReply::text(200, "<image><url>http://img.example/abc</url></image>");
            },
            refusedSignature);
        EXPECT_TRUE(service.start());
        EXPECT_TRUE(shortener.start());
        configure("twitterAPIURL", ns::String::make(service.baseURL()));
        configure("twitterImageHostURL", ns::String::make(service.baseURL()));
        configure("bitLyURL", ns::String::make(shortener.baseURL()));
        configure("twitterConsumerKey", ns::String::make(ConsumerKey));
        configure("twitterSecret", ns::String::make(ConsumerSecret));
        configure("twitterUseXAuth", ns::Number::numberWithBool(true));
        // A device without its own tweet sheet, unless a test says otherwise.
        ui::Device::currentDevice()->setSystemVersion("4.2");
    }
    // The waits run in the destructor because the helper is shared across tests.
    ~Twitter() override
    {
        // A screen still going away would report to the next test's facade.
        waitFor(
            [] { return !SHK::currentHelper()->currentView() && !SHK::currentHelper()->isDismissingView(); });
        // The settle after the wait lets whatever the vanished screen queued run before the next
        // test starts.
        settle();
    }

    void replyToUploads(std::optional<ScriptedReply> reply)
    {
        std::lock_guard lock(m_mutex);
        m_uploadReply = std::move(reply);
    }
    std::vector<testkit::RecordedRequest> uploads()
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    // Each entry is "endpoint verdict", in the order the service judged the requests.
    std::vector<std::string> verdicts()
    {
        std::vector<std::string> out;
        for (const auto& request : service.judged())
            out.push_back(request.endpoint + " " + request.verdict);
        return out;
    }

    // The status composer on top of the sharer.
    ns::Ref<SHKFormControllerLargeTextField> composer(const ns::Ref<SHKSharer>& sharer)
    {
        // Returns null unless this sharer is the helper's current view and its top controller is
        // the large-text composer.
        if (SHK::currentHelper()->currentView() != sharer)
            return nullptr;
        return ns::cast<SHKFormControllerLargeTextField>(sharer->topViewController());
    }

    // Signs in by xAuth with a first text share, sent from the composer.
    void signIn()
    {
        // Three reports mean the sign-in and the first status are done.
        ReportLines log;
        auto sharer = SHKSharer::shareItem("SHKTwitter", SHKItem::text("first"));
        settle();
        auto login = shownForm(sharer);
        ASSERT_TRUE(login);
        logIn(login, "bob", "pass word");
        ASSERT_TRUE(waitForLines(log, 1));
        settle();
        ASSERT_TRUE(driver.press("Send to Twitter"));
        ASSERT_TRUE(waitForLines(log, 3));
        settle();
        // After the reset the account list is set again, so each test starts with no judged
        // requests but the same account.
        service.reset();
        service.xAuthAccounts = {{"bob", "pass word"}};
        // Dropping the first status means statuses() lists only what the test itself sends.
        updates.forgetStatuses();
    }

    // A signed-in sharer that sends the item at once, without its composer.
    ns::Ref<SHKTwitter> directSharer(const ns::Ref<SHKItem>& item, std::optional<std::string> status)
    {
        auto sharer = ns::cast<SHKTwitter>(SHKSharer::sharerWithId("SHKTwitter"));
        sharer->loadItem(item);
        if (status)
            item->setCustomValue(ns::String::make(*status), "status");
        // EXPECT, not ASSERT, so the sharer is still returned when not signed in and the test
        // reports that failure itself.
        EXPECT_TRUE(sharer->isAuthorized());
        return sharer;
    }

    FakeOAuthService service{ConsumerKey, ConsumerSecret};
    // Routes the status update resource on the same service and answers refused signatures with
    // refusedSignature.
    StatusResource updates{service, refusedSignature};
    testkit::LoopbackServer shortener;

private:
    std::mutex m_mutex;
    std::optional<ScriptedReply> m_uploadReply;
    std::vector<testkit::RecordedRequest> m_uploads;
};

TEST_F(Twitter, SignsInByXAuthFollowsTheAccountAndPostsTheStatus)
{
    configure("twitterUsername", ns::String::make("velmo app"));
    ReportLines log;
    auto sharer = SHKSharer::shareItem("SHKTwitter", SHKItem::text("Hello & goodbye"));
    settle();
    auto login = shownForm(sharer);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->sections()[0].footer, "Create a free account at Twitter.com");
    ASSERT_EQ(login->sections()[0].rows.size(), 3u);
    // With a username configured, the login form gets a third row offering to follow it, switched
    // on by default.
    EXPECT_EQ(login->sections()[0].rows[2]->label(), "Follow velmo app");
    EXPECT_EQ(login->formValues()->stringForKey("followMe"), "1");
    logIn(login, "bob", "pass word");
    ASSERT_TRUE(waitForLines(log, 1));
    EXPECT_EQ(log.lines, std::vector<std::string>{"auth 1"});
    ASSERT_EQ(service.xAuthSignIns().size(), 1u);
    // The password's space becomes %20 in the signed xAuth body.
    EXPECT_EQ(service.judged().at(0).request.body,
              "x_auth_username=bob&x_auth_password=pass%20word&x_auth_mode=client_auth");
    EXPECT_EQ(SHK::getAuthValueForKey("accessKey", "SHKTwitter"), "access-1");

    // The composer holds the status, limited to 140 characters.
    settle();
    auto form = composer(sharer);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->text(), "Hello & goodbye");
    // The composer limits the status to 140 characters.
    EXPECT_EQ(form->maxTextLength(), 140u);
    ASSERT_TRUE(driver.press("Send to Twitter"));
    ASSERT_TRUE(waitForLines(log, 3));
    // The follow request is made beside the status and can be judged after "finished" is reported.
    // Hence the wait for three verdicts, and the sort before they are compared.
    ASSERT_TRUE(waitFor([&] { return service.judged().size() >= 3; }));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"auth 1", "started", "finished"}));
    EXPECT_EQ(updates.statuses(), std::vector<std::string>{"Hello & goodbye"});
    auto seen = verdicts();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"access_token ok", "follow ok", "update ok"}));
    // The followMe value is removed once the follow has been sent, so later shares do not follow
    // again.
    EXPECT_FALSE(sharer->item()->customValueForKey("followMe")) << "followed once";
}

TEST_F(Twitter, WithoutXAuthTheUserGrantsAccessOnTheServicesPage)
{
    configure("twitterUseXAuth", ns::Number::numberWithBool(false));
    // This configured callback URL takes the place of "oob" in the request token's oauth_callback.
    configure("twitterCallbackUrl", ns::String::make("https://velmo.example/twitter/done"));
    ui::WebView::setDefaultPageSource(
        [this](const ns::URLRequest& request) { return service.page(request); });
    ReportLines log;
    auto sharer = SHKSharer::shareItem("SHKTwitter", SHKItem::text("Granted"));
    // The page source answers the authorize page with no user input, so "auth 1" arrives with no
    // form being touched.
    ASSERT_TRUE(waitForLines(log, 1));
    ui::WebView::setDefaultPageSource(nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"auth 1"});
    EXPECT_EQ(verdicts(), (std::vector<std::string>{"request_token ok", "access_token ok"}));
    auto judged = service.judged();
    EXPECT_EQ(
        authorizationParameters(judged[0].request.header("Authorization").value_or(""))["oauth_callback"],
        "https://velmo.example/twitter/done");
    EXPECT_EQ(
        authorizationParameters(judged[1].request.header("Authorization").value_or(""))["oauth_verifier"],
        "verifier-1");
    ASSERT_EQ(service.pagesShown().size(), 1u);
    EXPECT_EQ(service.pagesShown()[0].rfind(service.baseURL() + "/oauth/authorize?oauth_token=", 0), 0u);
    // The form takes touches once it has arrived.
    ASSERT_TRUE(waitFor([&] {
        return composer(sharer) != nullptr &&
               !ui::Application::sharedApplication().isIgnoringInteractionEvents();
    }));
    ASSERT_TRUE(driver.press("Send to Twitter"));
    ASSERT_TRUE(waitForLines(log, 3));
    EXPECT_EQ(updates.statuses(), std::vector<std::string>{"Granted"});
}

// Signed out, on the service's page: the status is refused as a token the service no longer takes, and the
// sign-in runs again at once, while the composer is still going. Signed in again, the status goes once
// more; the user who gives up on the second page ends the share instead. Either way the second page does
// not wait to come up afterwards, and nothing keeps the sharer once the share has ended.
TEST_F(Twitter, ASecondSignInAfterARefusedTokenLeavesNoPageAndLetsTheSharerGo)
{
    configure("twitterUseXAuth", ns::Number::numberWithBool(false));
    configure("twitterCallbackUrl", ns::String::make("https://velmo.example/twitter/done"));
    ui::WebView::setDefaultPageSource(
        [this](const ns::URLRequest& request) { return service.page(request); });
    struct Row
    {
        const char* name;
        bool cancelled; // the user presses Cancel on the second page
        std::vector<std::string> lines;
        std::vector<std::string> statuses;
    };
    // When the user signs in again, the status is sent twice, first refused and then accepted.
    // When the second page is cancelled, "auth 0" is reported and only the refused status was
    // received.
    const Row rows[] = {
        {"signed in again",
         false,
         {"auth 1", "started", Relogin, "started", "auth 1", "finished"},
         {"Again", "Again"}},
        {"the second page cancelled", true, {"auth 1", "started", Relogin, "auth 0"}, {"Again"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts signed out, with no judged requests and no statuses.
        SHKSharerClass::named("SHKTwitter")->logout();
        service.reset();
        updates.forgetStatuses();
        ReportLines log;
        // Only a weak reference is kept, so the expired() check at the end shows that nothing else
        // holds the sharer.
        std::weak_ptr<SHKSharer> sharer = SHKSharer::shareItem("SHKTwitter", SHKItem::text("Again"));
        ASSERT_TRUE(waitFor([&] {
            auto shown = sharer.lock();
            return shown && composer(shown) &&
                   !ui::Application::sharedApplication().isIgnoringInteractionEvents();
        }));
        // Only the next status is refused with the used-nonce error, which the sharer treats as a
        // token to sign in again for.
        updates.replyOnceWith(ScriptedReply::text(401, "{\"error\":\"Invalid / used nonce\"}"));
        // When set, the fake service holds the second authorize page, so it waits for the user and
        // Cancel can be pressed on it.
        service.holdAuthorizePage = row.cancelled;
        ASSERT_TRUE(driver.press("Send to Twitter"));
        if (row.cancelled) {
            // Waits until the OAuth page is on top of the helper's current navigation controller
            // and accepts touches.
            ASSERT_TRUE(waitFor([] {
                auto shown = ns::cast<ui::NavigationController>(SHK::currentHelper()->currentView());
                return shown && ns::cast<SHKOAuthView>(shown->topViewController()) &&
                       !ui::Application::sharedApplication().isIgnoringInteractionEvents();
            }));
            ASSERT_TRUE(driver.press("Cancel"));
        }
        ASSERT_TRUE(waitForLines(log, row.lines.size()));
        settle();
        settle();
        EXPECT_EQ(log.lines, row.lines);
        EXPECT_EQ(updates.statuses(), row.statuses);
        // Neither a current nor a pending view is left, so no second page comes up after the share
        // has ended.
        EXPECT_FALSE(SHK::currentHelper()->currentView());
        EXPECT_FALSE(SHK::currentHelper()->pendingView());
        EXPECT_TRUE(sharer.expired());
    }
    ui::WebView::setDefaultPageSource(nullptr);
}

TEST_F(Twitter, ADeviceWithItsOwnTweetSheetTakesTheShareAndOurSignInIsForgotten)
{
    SHKRegisterDeviceSharers();
    // Version 5.0 marks a device with its own tweet sheet.
    ui::Device::currentDevice()->setSystemVersion("5.0");
    auto storeSignIn = [] {
        SHK::setAuthValue("k", "accessKey", "SHKTwitter");
        SHK::setAuthValue("s", "accessSecret", "SHKTwitter");
        ns::UserDefaults::standard()->setObject(ns::String::make("bob"), SHKTwitterUserInfoKey);
    };
    // Configured to keep its own path, the sharer signs in and composes as before.
    configure("forcePreIOS5TwitterAccess", ns::Number::numberWithBool(true));
    storeSignIn();
    auto own = SHKSharer::shareItem("SHKTwitter", SHKItem::text("Mine"));
    settle();
    EXPECT_TRUE(composer(own));
    EXPECT_EQ(SHK::getAuthValueForKey("accessKey", "SHKTwitter"), "k");
    ASSERT_TRUE(driver.press("Cancel"));
    ASSERT_TRUE(waitFor([] { return !SHK::currentHelper()->currentView(); }));
    settle();

    // With the setting off, the device's sheet takes the share. The stored token, secret and
    // account information are removed, and no request reaches the service.
    configure("forcePreIOS5TwitterAccess", ns::Number::numberWithBool(false));
    auto sharer = SHKSharer::shareItem("SHKTwitter", SHKItem::text("Through the sheet"));
    settle();
    auto sheet = ns::cast<tw::TweetComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->initialText(), "Through the sheet");
    EXPECT_FALSE(composer(sharer));
    EXPECT_EQ(SHK::getAuthValueForKey("accessKey", "SHKTwitter"), std::nullopt);
    EXPECT_EQ(SHK::getAuthValueForKey("accessSecret", "SHKTwitter"), std::nullopt);
    EXPECT_FALSE(ns::UserDefaults::standard()->objectForKey(SHKTwitterUserInfoKey));
    EXPECT_TRUE(service.judged().empty());
    sheet->cancel();
    settle();

    // Asked directly, the sharer is not signed in there, and forgets a sign-in stored since.
    storeSignIn();
    EXPECT_FALSE(SHKSharer::sharerWithId("SHKTwitter")->isAuthorized());
    EXPECT_EQ(SHK::getAuthValueForKey("accessKey", "SHKTwitter"), std::nullopt);
    // Sets back the version the fixture uses for the other tests.
    ui::Device::currentDevice()->setSystemVersion("4.2");
}

TEST_F(Twitter, AnAddressIsShortenedWhenTheServiceAnswersWithAnAddress)
{
    // A stored token and secret make the sharer count as signed in, so the composer opens with no
    // sign-in.
    SHK::setAuthValue("k", "accessKey", "SHKTwitter");
    SHK::setAuthValue("s", "accessSecret", "SHKTwitter");
    const std::string own = "A page http://example.com/a b?c=é";
    struct Row
    {
        const char* name;
        bool configured;
        std::optional<ScriptedReply> reply;
        std::string status;
        bool alert;
    };
    // A reply that is an http or https address, trimmed of surrounding line breaks, replaces the
    // address in the status. "ALREADY_A_BITLY_LINK" keeps the status and raises no alert. Any
    // other text, a relative address, another scheme or a non-2xx reply keeps the status and
    // raises one alert.
    const Row rows[] = {
        {"no shortening account", false, std::nullopt, own, false},
        {"a short address", true, ScriptedReply::text(200, "\r\nhttp://bit.ly/xY1\n"),
         "A page http://bit.ly/xY1", false},
        {"a secure short address", true, ScriptedReply::text(201, "https://bit.ly/s"),
         "A page https://bit.ly/s", false},
        {"already short", true, ScriptedReply::text(200, "ALREADY_A_BITLY_LINK\n"), own, false},
        {"an error text", true, ScriptedReply::text(200, "INVALID_LOGIN"), own, true},
        {"a relative address", true, ScriptedReply::text(200, "/xY1"), own, true},
        {"another scheme", true, ScriptedReply::text(200, "ftp://bit.ly/xY1"), own, true},
        {"a refusal that names an address", true, ScriptedReply::text(500, "http://bit.ly/error"), own, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui::AlertView::clearShownAlerts();
        shortener.clearRequests();
        // An empty login and key mean no shortening account, so no request is made.
        configure("bitLyLogin", ns::String::make(row.configured ? "velmo" : ""));
        configure("bitLyKey", ns::String::make(row.configured ? "R_key" : ""));
        if (row.reply)
            shortener.route("/v3/shorten", *row.reply);
        auto sharer = SHKSharer::shareItem("SHKTwitter", urlItem("http://example.com/a%20b?c=%C3%A9"));
        auto status = [&] { return ns::cast<ns::String>(sharer->item()->customValueForKey("status")); };
        ASSERT_TRUE(waitFor([&] { return status() != nullptr; }));
        settle();
        EXPECT_EQ(status()->str(), row.status);
        EXPECT_EQ(!ui::AlertView::shownAlerts().empty(), row.alert);
        if (row.alert) {
            EXPECT_EQ(alertTexts(),
                      std::vector<std::string>{"Shorten URL Error: We could not shorten the URL."});
        }
        if (row.configured) {
            ASSERT_EQ(shortener.requestCount(), 1u);
            EXPECT_EQ(shortener.requests()[0].method, "GET");
            // longUrl is the item's address encoded again, so %20 becomes %2520 and %C3 becomes
            // %25C3. The reply is asked for as plain text.
            EXPECT_EQ(shortener.requests()[0].target,
                      "/v3/shorten?login=velmo&apikey=R_key&longUrl="
                      "http%3A%2F%2Fexample.com%2Fa%2520b%3Fc%3D%25C3%25A9&format=txt");
        } else {
            EXPECT_EQ(shortener.requestCount(), 0u);
        }
        // Answers every Continue alert so the composer can be checked.
        while (driver.answerAlert("Continue")) {
        }
        ASSERT_TRUE(composer(sharer));
        EXPECT_EQ(composer(sharer)->text(), row.status);
        ASSERT_TRUE(driver.press("Cancel"));
        ASSERT_TRUE(waitFor([] { return !SHK::currentHelper()->currentView(); }));
        settle();
    }
}

TEST_F(Twitter, AStatusOfAHundredAndFortyCharactersIsSentAndOneMoreIsRefused)
{
    signIn();
    std::string fits;
    // 140 'é' characters take 280 bytes in UTF-8, so the limit is counted in characters, not
    // bytes.
    for (int i = 0; i < 140; ++i)
        fits += "é";
    ReportLines log;
    auto sharer = directSharer(SHKItem::text("x"), fits);
    EXPECT_TRUE(sharer->tryToSend());
    ASSERT_TRUE(waitForLines(log, 2));
    EXPECT_EQ(updates.statuses(), std::vector<std::string>{fits});

    auto tooLong = directSharer(SHKItem::text("x"), fits + "!");
    // One character over, send() refuses. No request is made and no further report is given.
    EXPECT_FALSE(tooLong->send());
    settle();
    EXPECT_EQ(updates.statuses().size(), 1u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"started", "finished"}));
}

TEST_F(Twitter, APictureGoesToTheImageHostByOAuthEchoAndItsAddressIntoTheStatus)
{
    signIn();
    auto small = noise(40, 30);
    auto large = noise(1200, 900);
    auto smallAt9 = ui::ImageJPEGRepresentation(small, 0.9f);
    auto largeAt9 = ui::ImageJPEGRepresentation(large, 0.9f);
    // 700000 bytes is the size the sharer must bring an image under. The small picture fits at
    // quality 0.9; the large one needs a lower quality.
    ASSERT_LE(smallAt9->length(), 700000u);
    ASSERT_GT(largeAt9->length(), 700000u) << "the picture must need a lower quality";
    ns::Ref<ns::Data> largeSent;
    // Builds the bytes the sharer is expected to send. Quality steps down from 0.8 by tenths, and
    // the first encoding of at most 700000 bytes wins, or 0.1 if none fits. For example, if 0.8 is
    // too large and 0.7 fits, the 0.7 encoding is kept.
    for (int tenths = 8; tenths >= 1 && !largeSent; --tenths) {
        auto data = ui::ImageJPEGRepresentation(large, float(tenths) / 10.0f);
        if (data->length() <= 700000u || tenths == 1)
            largeSent = data;
    }
    struct Row
    {
        const char* name;
        ns::Ref<ui::Image> image;
        ns::Ref<ns::Data> jpeg;
        ScriptedReply reply;
    };
    const Row rows[] = {
        {"encoded once", small, smallAt9,
         ScriptedReply::text(200, "<image><url>http://img.example/abc</url></image>")},
        {"encoded until it fits", large, largeSent,
         ScriptedReply::text(200, "<image><URL>http://img.example/abc</Url></image>")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.reset();
        replyToUploads(row.reply);
        ReportLines log;
        auto sharer = directSharer(SHKItem::image(row.image, "Look"), "Look at this");
        EXPECT_TRUE(sharer->tryToSend());
        ASSERT_TRUE(waitForLines(log, 2));
        EXPECT_EQ(log.lines, (std::vector<std::string>{"started", "finished"}));
        // The upload, its delegated credentials check and the status are judged in that order.
        EXPECT_EQ(verdicts(), (std::vector<std::string>{"upload ok", "echo ok", "update ok"}));
        auto upload = uploads().back();
        // The image host is told which resource to check the delegated credentials against.
        EXPECT_EQ(upload.header("X-Auth-Service-Provider"), service.baseURL() + VerifyPath);
        auto echo = authorizationParameters(upload.header("X-Verify-Credentials-Authorization").value_or(""));
        // The delegated header's realm is the service's base URL with a trailing slash, and it
        // carries the signed-in access token.
        EXPECT_EQ(echo["realm"], service.baseURL() + "/");
        EXPECT_EQ(echo["oauth_token"], "access-1");
        EXPECT_EQ(upload.header("Content-Type"), "multipart/form-data; boundary=0xKhTmLbOuNdArY");
        ASSERT_EQ(upload.parts.size(), 2u);
        EXPECT_EQ(upload.parts[0].name, "media");
        EXPECT_EQ(upload.parts[0].contentType, "image/jpg");
        // The media part holds exactly the JPEG bytes chosen above.
        EXPECT_EQ(upload.parts[0].content, std::string(row.jpeg->view()));
        EXPECT_EQ(upload.parts[1].name, "message");
        EXPECT_EQ(upload.parts[1].content, "Look at this");
        // The status ends with a space and the address read from the upload reply.
        EXPECT_EQ(updates.statuses().back(), "Look at this http://img.example/abc");
        settle();
    }
}

TEST_F(Twitter, AnUnacceptedReplyAsksForTheSignInOrFailsWithTheServicesMessage)
{
    signIn();
    struct Row
    {
        const char* name;
        bool image;
        std::optional<ScriptedReply> update;
        std::optional<ScriptedReply> upload;
        std::string line;
    };
    // A 401 reply, or an XML code 401 under any status, asks for a relogin. Another XML code or an
    // HTML page gives "Unknown Error". A JSON error gives its text, read to the body's end when
    // the closing quote is missing. An upload reply with no usable address gives "Unknown Error".
    // A refused upload fails with empty text.
    const Row rows[] = {
        {"refused signature", false,
         ScriptedReply::text(401, "{\"error\":\"Could not authenticate with OAuth.\"}"), std::nullopt,
         Relogin},
        {"used nonce", false,
         ScriptedReply::text(401, "{\"request\":\"x\",\"error\":\"Invalid / used nonce\"}"), std::nullopt,
         Relogin},
        {"an XML code 401", false, ScriptedReply::text(500, "<hash><code>401</code></hash>"), std::nullopt,
         Relogin},
        {"an XML code 403", false, ScriptedReply::text(403, "<hash><code>403</code></hash>"), std::nullopt,
         "failed: Unknown Error"},
        {"the service's message", false, ScriptedReply::text(403, "{\"error\":\"Status is a duplicate.\"}"),
         std::nullopt, "failed: Status is a duplicate."},
        {"a message that looks like a format", false, ScriptedReply::text(403, "{\"error\":\"100%@ %d\"}"),
         std::nullopt, "failed: 100%@ %d"},
        {"a message without its end", false, ScriptedReply::text(403, "{\"error\":\"cut sho"), std::nullopt,
         "failed: cut sho"},
        {"an HTML page", false, ScriptedReply::text(502, "<html>Bad gateway</html>"), std::nullopt,
         "failed: Unknown Error"},
        {"an upload reply without an address", true, std::nullopt,
         ScriptedReply::text(200, "<image></image>"), "failed: Unknown Error"},
        {"an upload reply whose end comes first", true, std::nullopt,
         ScriptedReply::text(200, "</url>x<url>http://img.example/a"), "failed: Unknown Error"},
        {"a refused upload", true, std::nullopt, ScriptedReply::text(500, "{\"error\":\"no\"}"), "failed: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets this row's update reply; std::nullopt gives the resource's normal reply.
        updates.replyWith(row.update);
        replyToUploads(row.upload);
        ReportLines log;
        // Image rows go through the upload first. There the update reply is std::nullopt and the
        // upload reply decides the outcome.
        auto item = row.image ? SHKItem::image(noise(20, 20), "P") : SHKItem::text("t");
        auto sharer = directSharer(item, "A status");
        EXPECT_TRUE(sharer->tryToSend());
        ASSERT_TRUE(waitForLines(log, 2));
        settle();
        EXPECT_EQ(log.lines, (std::vector<std::string>{"started", row.line}));
        EXPECT_EQ(sharer->pendingAction(), row.line == Relogin ? SHKAwaitResend : SHKAwaitNothing);
        // Failures with a message carry domain "Twitter" and code 2. The relogin and
        // refused-upload rows are left out of this check.
        if (row.line != Relogin && row.line != "failed: ") {
            ASSERT_TRUE(sharer->lastError());
            EXPECT_EQ(sharer->lastError()->domain(), "Twitter");
            EXPECT_EQ(sharer->lastError()->code(), 2);
        }
        // The relogin form the default delegate opened is not wanted here.
        if (auto form = shownForm(sharer)) {
            ASSERT_TRUE(driver.press("Cancel"));
        }
        while (driver.answerAlert("Close") || driver.answerAlert("OK")) {
        }
        settle();
    }
}

TEST_F(Twitter, TheAccountInformationIsKeptWithoutNullsUntilLogout)
{
    signIn();
    ReportLines log;
    // Fetching the account information is a share of its own, reported as "started" and
    // "finished", and it makes one judged request to the account route.
    auto sharer = SHKSharer::getUserInfo("SHKTwitter");
    ASSERT_TRUE(sharer);
    ASSERT_TRUE(waitForLines(log, 2));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(verdicts(), std::vector<std::string>{"account ok"});
    auto info = ns::cast<ns::Dictionary>(ns::UserDefaults::standard()->objectForKey(SHKTwitterUserInfoKey));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->stringForKey("screen_name"), "bob");
    // Every null in the reply is stored as an empty string, at top level and inside the nested
    // object alike.
    EXPECT_EQ(info->stringForKey("url"), "");
    auto status = info->objectAs<ns::Dictionary>("status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stringForKey("geo"), "");

    // Logout removes both the stored account information and the token.
    SHKSharerClass::named("SHKTwitter")->logout();
    EXPECT_FALSE(ns::UserDefaults::standard()->objectForKey(SHKTwitterUserInfoKey));
    EXPECT_EQ(SHK::getAuthValueForKey("accessKey", "SHKTwitter"), std::nullopt);
}

TEST(TwitterReplies, ReadTheImageAddressAndTheServicesMessageWithoutTrustingThem)
{
    struct Row
    {
        const char* reply;
        std::optional<std::string> address;
    } rows[] = {
        {"<image><url>http://a/b</url></image>", "http://a/b"},
        {"<URL>http://a/B</URL>", "http://a/B"},
        {"<url></url>", ""},
        {"</url><url>", std::nullopt},
        {"</url>x<url>y", std::nullopt},
        {"<url>open", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        EXPECT_EQ(SHKTwitter::uploadedImageAddress(row.reply), row.address);
    }
    // The error text is read after an exact "error":" with no space. A spaced key gives "Unknown
    // Error", and a message with nothing after the quote gives an empty string.
    EXPECT_EQ(SHKTwitter::errorMessage("{\"error\":\"a\"}"), "a");
    EXPECT_EQ(SHKTwitter::errorMessage("{\"error\": \"spaced\"}"), "Unknown Error");
    EXPECT_EQ(SHKTwitter::errorMessage("\"error\":\""), "");
}

} // namespace
