// The social network sharer against a fake Graph service and dialog site on 127.0.0.1.
#include "webservices/sharers/facebook/SHKFacebook.h"

#include "foundation/FileManager.h"
#include "foundation/HTTPCookie.h"
#include "foundation/HTTPCookieStorage.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Number.h"
#include "foundation/RunLoop.h"
#include "foundation/Sandbox.h"
#include "foundation/String.h"
#include "foundation/URLRequest.h"
#include "foundation/UserDefaults.h"
#include "sharing/support/SharerFixture.h"
#include "testing/LoopbackServer.h"
#include "uikit/Device.h"
#include "uikit/Image.h"
#include "uikit/TextView.h"
#include "uikit/WebView.h"

#include <atomic>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testkit::ScriptedReply;

// The id appears in the dialog's client_id and app_id, and the sign-in returns on the scheme "fb"
// followed by this id.
constexpr const char* AppId = "513907246831560";

// Appends every argument in order with a fold expression, so each part must be appendable to
// std::string.
template <class... Parts> std::string cat(const Parts&... parts)
{
    std::string text;
    ((text += parts), ...);
    return text;
}

// Records one kind of sharer report as what it said: a recorder of the notifications themselves would
// hold the sharers that posted them, keeping alive what the application has let go.
class Reports
{
public:
    // The nullptr object subscribes to the name from any sender. The callback keeps only a bool,
    // an error code and a count, never the notification or its sender.
    explicit Reports(std::string name)
    {
        ns::NotificationCenter::defaultCenter().addObserver(
            this, std::move(name), nullptr, [this](const ns::Notification& notification) {
                // A success is recorded only when userInfo holds an ns::Number under "success".
                // The count below grows for every report.
                if (auto info = notification.userInfo())
                    if (auto success = info->objectAs<ns::Number>("success"))
                        m_successes.push_back(success->boolValue());
                // An error code is recorded only when the sender is an SHKSharer that has a
                // lastError.
                if (auto sharer = ns::cast<SHKSharer>(notification.object()); sharer && sharer->lastError())
                    m_errorCodes.push_back(sharer->lastError()->code());
                ++m_count;
            });
    }
    // The callback captures this, so the observer is removed before the object goes away.
    ~Reports() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
    // Copying is deleted because the observer is registered under this object's address and its
    // callback captures this.
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    std::size_t count() const { return m_count; }
    // "success" of each sign-in report.
    const std::vector<bool>& successes() const { return m_successes; }
    // The sharer's last error at each report that had one.
    const std::vector<long>& errorCodes() const { return m_errorCodes; }

private:
    std::size_t m_count = 0;
    std::vector<bool> m_successes;
    std::vector<long> m_errorCodes;
};

class SHKFacebookTest : public SharerFixture
{
protected:
    // The server starts before the configuration is set, because the Graph, REST and dialog URLs
    // are built from its address. The session and cookies are then wiped so each test starts
    // signed out.
    SHKFacebookTest()
    {
        EXPECT_TRUE(server.start());
        configure("facebookAppId", ns::String::make(AppId));
        configure("facebookGraphURL", ns::String::make(server.baseURL()));
        configure("facebookRestURL", ns::String::make(server.baseURL()));
        configure("facebookDialogURL", ns::String::make(server.url("/m")));
        configure("facebookLoginURL", ns::String::make("http://login.social.test"));
        configure("appName", ns::String::make("Velmo \"Dial\""));
        configure("appURL", ns::String::make("http://velmo.test/"));
        SHKFacebook::registerClass();
        SHKFacebook::forgetSession();
        ns::HTTPCookieStorage::shared().deleteAllCookies();
    }
    ~SHKFacebookTest() override
    {
        // Undoes any default page source a test installed, so later web views load normally.
        ui::WebView::setDefaultPageSource(nullptr);
        SHKFacebook::forgetSession();
        ns::HTTPCookieStorage::shared().deleteAllCookies();
        // Unregistering the class keeps the registration made in the constructor from carrying
        // over to the next test.
        rt::ClassRegistry::shared().unregisterClass("SHKFacebook");
    }

    static void signIn()
    {
        auto defaults = ns::UserDefaults::standard();
        // Writes a token and an expiry one hour ahead straight into the defaults. The requests
        // that follow then carry access_token=STORED with no sign-in.
        defaults->setObject(ns::String::make("STORED"), SHKFacebook::AccessTokenKey);
        defaults->setObject(ns::Date::withTimeIntervalSinceNow(3600), SHKFacebook::ExpiryDateKey);
    }

    bool runUntilPosted(const Reports& recorder, std::size_t count = 1)
    {
        // Each pass settles pending work before counting the reports. The result is true once
        // count reports have arrived and false after 10 seconds.
        return ns::RunLoop::main().runUntil(
            [&] {
                settle();
                return recorder.count() >= count;
            },
            10);
    }

    // Starts a share of the item as the share screens do, holding nothing of the sharer afterwards: what
    // keeps it alive from here on is the application's own doing.
    static ns::Weak<SHKFacebook> startShare(const ns::Ref<SHKItem>& item)
    {
        // Only this local Ref holds the sharer, and it is dropped at return. The caller's Weak
        // therefore expires exactly when the library lets go of the sharer.
        auto sharer = SHKFacebook::create();
        sharer->loadItem(item);
        sharer->share();
        return sharer;
    }

    // The sharer whose form the facade shows.
    static ns::Ref<SHKFacebook> shownSharer()
    {
        // Null when the shown view is not an SHKFacebook.
        return ns::cast<SHKFacebook>(SHK::currentHelper()->currentView());
    }

    // The large text form of the shown sharer, with its text typed in, sent.
    void sendFormWithText(const std::string& text)
    {
        auto sharer = shownSharer();
        ASSERT_TRUE(sharer);
        auto form = ns::cast<SHKFormControllerLargeTextField>(sharer->topViewController());
        ASSERT_TRUE(form);
        // The form's view is requested and the run loop settled before its text view is set.
        form->view();
        settle();
        form->textView()->setText(text);
        form->save();
    }

    testkit::LoopbackServer server;
};

TEST_F(SHKFacebookTest, AnImageSharedWhileSignedOutComesBackAfterTheSignIn)
{
    server.route("/me/photos", ScriptedReply::text(200, R"({"id":"77"})"));
    auto image = ui::Image::imageWithContentsOfFile(cat(VELMO_RESOURCES, "/edit.png"));
    ASSERT_TRUE(image);
    auto sharer = startShare(SHKItem::image(image, std::string("A title")));

    // The browser takes the sign-in; the item waits in the user defaults, its image in a file.
    const auto& opened = ui::Application::sharedApplication().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    // While signed out, sharing opens one URL in the browser: the sign-in dialog on the fake
    // server, starting with this client_id.
    EXPECT_EQ(opened[0].rfind(server.url("/m/dialog/oauth?client_id=513907246831560&"), 0), 0u);
    auto defaults = ns::UserDefaults::standard();
    auto stored = defaults->dictionaryForKey(SHKFacebook::StoredItemKey);
    ASSERT_TRUE(stored);
    auto imagePath = stored->stringForKey("imagePath");
    ASSERT_TRUE(imagePath);
    // The image is written under the caches folder in SHKImage with an "img-" prefix, and the
    // stored item keeps its path.
    EXPECT_EQ(imagePath->rfind(cat(ns::Sandbox::cachesPath(), "/SHKImage/img-"), 0), 0u);
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(*imagePath));

    Reports finished(SHKSendDidFinishNotification);
    // expires_in=0 still leaves a Date under the expiry key. The stored item and its image file
    // are removed as the share resumes.
    EXPECT_TRUE(SHKFacebook::handleOpenURL(
        ns::URL::withString("fb513907246831560://authorize#access_token=NEW&expires_in=0")));
    EXPECT_EQ(defaults->stringForKey(SHKFacebook::AccessTokenKey), "NEW");
    EXPECT_TRUE(ns::cast<ns::Date>(defaults->objectForKey(SHKFacebook::ExpiryDateKey)));
    EXPECT_FALSE(defaults->objectForKey(SHKFacebook::StoredItemKey));
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(*imagePath));

    // The share goes on: the form, with the item back, then the photo.
    settle();
    auto shown = shownSharer();
    ASSERT_TRUE(shown);
    // The resumed share is the same sharer object that was started, not a new one.
    EXPECT_EQ(shown, sharer.lock());
    ASSERT_TRUE(shown->item()->image());
    EXPECT_EQ(shown->item()->title(), "A title");
    // Drops the test's strong reference, so sharer.expired() below depends only on the library's
    // hold.
    shown = nullptr;
    sendFormWithText("My caption");
    ASSERT_TRUE(runUntilPosted(finished));
    settle();
    EXPECT_TRUE(sharer.expired()) << "the share has ended";
    auto sent = server.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, "/me/photos");
    // The caption is percent-encoded into the query, and the last multipart part carries the PNG.
    EXPECT_NE(sent->query.find("caption=My%20caption&"), std::string::npos);
    EXPECT_NE(sent->query.find("access_token=NEW"), std::string::npos);
    ASSERT_FALSE(sent->parts.empty());
    EXPECT_EQ(sent->parts.back().contentType, "image/png");
}

// The path of the waiting share's picture comes back from the preferences, which may name anything: only a
// file of the pictures' own folder is read and removed, never one elsewhere, a folder or a link's target.
TEST_F(SHKFacebookTest, OnlyAPictureKeptForTheSignInIsReadAndRemoved)
{
    auto image = ui::Image::imageWithContentsOfFile(cat(VELMO_RESOURCES, "/edit.png"));
    ASSERT_TRUE(image);
    // Writes the image into the pictures' folder and returns its path. The folder is everything
    // before the last '/'.
    std::string kept = SHKFacebook::storedImagePath(image);
    ASSERT_FALSE(kept.empty());
    std::string folder = kept.substr(0, kept.rfind('/'));
    std::string precious = home.file("precious.png"), elsewhere = home.file("elsewhere");
    ASSERT_TRUE(ns::FileManager::copyItemAtPath(cat(VELMO_RESOURCES, "/edit.png"), precious));
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(elsewhere + "/inside", true));
    // A link inside the folder that points at the file outside it.
    ASSERT_EQ(::symlink(precious.c_str(), (folder + "/img-link").c_str()), 0);
    struct Row
    {
        const char* name;
        std::string path;
        bool read;
        bool removed;
    } rows[] = {
        {"a file elsewhere", precious, false, false},
        {"a folder elsewhere", elsewhere, false, false},
        {"a way out of the folder", folder + "/../../../precious.png", false, false},
        {"the folder itself", folder + "/", false, false},
        {"a link in the folder", folder + "/img-link", false, true},
        {"the picture kept", kept, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SHKFacebook::storedImage(row.path) != nullptr, row.read);
        // itemExistsAtPath is used here so that a removed link counts as gone even though its
        // target stays.
        EXPECT_EQ(!ns::FileManager::itemExistsAtPath(row.path), row.removed);
    }
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(precious));
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(elsewhere + "/inside"));
}

TEST_F(SHKFacebookTest, ASignInThatComesBackRefusedEndsTheShare)
{
    struct Row
    {
        const char* name;
        std::string url;
        bool alert;
    } rows[] = {
        {"access denied", "fb513907246831560://authorize?error=access_denied", false},
        {"an error", "fb513907246831560://authorize?error=access_denied&error_code=200", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui::AlertView::clearShownAlerts();
        auto sharer = startShare(SHKItem::text("hi"));
        ASSERT_FALSE(sharer.expired()) << "the sign-in holds the sharer";
        Reports auth(SHKAuthDidFinishNotification);
        EXPECT_TRUE(SHKFacebook::handleOpenURL(ns::URL::withString(row.url)));
        // Exactly one sign-in report is posted, and it reports failure.
        EXPECT_EQ(auth.successes(), std::vector<bool>{false});
        auto alerts = ui::AlertView::shownAlerts();
        ASSERT_EQ(alerts.size(), row.alert ? 1u : 0u);
        if (row.alert) {
            EXPECT_EQ(alerts[0]->title(), "Authorize Error");
            EXPECT_EQ(alerts[0]->message(), "There was an error while authorizing");
            alerts[0]->dismissWithClickedButtonIndex(0, false);
        }
        settle();
        EXPECT_TRUE(sharer.expired()) << "the share has ended";
    }
}

TEST_F(SHKFacebookTest, AStatusWhoseTokenIsRefusedSignsInAgainAndIsSentAgainOnce)
{
    signIn();
    // Shared by the server's route handler and the test: the first post gets 400 with
    // OAuthException code 190, and every later one gets 200.
    std::atomic<int> posts = 0;
    server.route("/me/feed", [&posts](const testkit::RecordedRequest&) {
        return ++posts == 1 ? ScriptedReply::text(400, R"({"error":{"type":"OAuthException","code":190}})")
                            : ScriptedReply::text(200, R"({"id":"1_9"})");
    });
    Reports failed(SHKSendDidFailWithErrorNotification);
    Reports finished(SHKSendDidFinishNotification);
    auto sharer = startShare(SHKItem::text("Hello"));
    settle();
    sendFormWithText("Hello there");
    // The refused post is reported as a failure before the sign-in starts again.
    ASSERT_TRUE(runUntilPosted(failed));
    auto sent = server.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    // Every post carries the application's action, one JSON object.
    EXPECT_EQ(sent->query, "actions=%7B%22name%22%3A%22Get%20Velmo%20%5C%22Dial%5C%22%22%2C%22link%22%3A%22"
                           "http%3A%2F%2Fvelmo.test%2F%22%7D&message=Hello%20there&format=json&sdk=ios&"
                           "sdk_version=2&access_token=STORED");
    // The refused token is forgotten and a new sign-in is on its way in the browser, holding the sharer
    // while its form goes.
    auto defaults = ns::UserDefaults::standard();
    EXPECT_FALSE(defaults->objectForKey(SHKFacebook::AccessTokenKey));
    EXPECT_FALSE(defaults->objectForKey(SHKFacebook::ExpiryDateKey));
    EXPECT_FALSE(SHKFacebook::facebook()->isSessionValid());
    settle();
    // The one URL opened is the new sign-in.
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs().size(), 1u);
    ASSERT_FALSE(sharer.expired()) << "the sign-in holds the sharer";
    EXPECT_EQ(sharer.lock()->pendingAction(), SHKAwaitResend);
    EXPECT_TRUE(ui::AlertView::shownAlerts().empty()) << "a sign-in follows, not an error";

    // Back from the browser: the new token is kept and the status goes once more, with it.
    EXPECT_TRUE(SHKFacebook::handleOpenURL(
        ns::URL::withString("fb513907246831560://authorize#access_token=NEW&expires_in=0")));
    EXPECT_EQ(defaults->stringForKey(SHKFacebook::AccessTokenKey), "NEW");
    ASSERT_TRUE(runUntilPosted(finished));
    settle();
    // Two posts in all: the refused one and a single resend with the new token. One failure and
    // one finish were reported.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(failed.count(), 1u);
    EXPECT_EQ(finished.count(), 1u);
    EXPECT_NE(server.lastRequest()->query.find("message=Hello%20there&"), std::string::npos);
    EXPECT_NE(server.lastRequest()->query.find("access_token=NEW"), std::string::npos);
    EXPECT_TRUE(sharer.expired()) << "the share has ended";
}

TEST_F(SHKFacebookTest, AnHTMLErrorPageIsAFailureNotSaved)
{
    signIn();
    // A 500 status with an HTML body must be reported as a failure, not read as a reply.
    server.route("/me/feed", ScriptedReply::text(500, "<html><body>Oops</body></html>"));
    Reports failed(SHKSendDidFailWithErrorNotification);
    Reports finished(SHKSendDidFinishNotification);
    startShare(SHKItem::text("Hello"));
    settle();
    sendFormWithText("Hello");
    ASSERT_TRUE(runUntilPosted(failed));
    EXPECT_EQ(finished.count(), 0u);
    // The failure's error code is the HTTP status.
    EXPECT_EQ(failed.errorCodes(), std::vector<long>{500});
}

TEST_F(SHKFacebookTest, TheProfileIsStoredQuietlyWithNullsAsEmptyTexts)
{
    signIn();
    // The JSON null under "name" must be stored as an empty text.
    server.route("/me", ScriptedReply::text(200, R"({"id":"5","name":null,"first_name":"Ann"})"));
    Reports finished(SHKSendDidFinishNotification);
    auto sharer = SHKSharer::getUserInfo("SHKFacebook");
    ASSERT_TRUE(ns::cast<SHKFacebook>(sharer));
    ASSERT_TRUE(runUntilPosted(finished));
    // A profile fetch is quiet, and it is made with GET.
    EXPECT_TRUE(sharer->quiet());
    EXPECT_EQ(server.lastRequest()->method, "GET");
    auto profile = ns::UserDefaults::standard()->dictionaryForKey(SHKFacebook::UserInfoKey);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->stringForKey("id"), "5");
    EXPECT_EQ(profile->stringForKey("name"), "");
    EXPECT_EQ(profile->stringForKey("first_name"), "Ann");
}

TEST_F(SHKFacebookTest, AWebAddressGoesThroughTheFeedDialog)
{
    struct Row
    {
        const char* name;
        std::string redirect;
        const char* notification;
        SHKSharerPendingAction pending;
    } rows[] = {
        {"posted", "fbconnect://success#post_id=1_2", SHKSendDidFinishNotification, SHKAwaitNothing},
        {"cancelled", "fbconnect://cancel", SHKSendDidCancelNotification, SHKAwaitNothing},
        {"an expired token", "fbconnect://success?error_code=190&error_msg=Expired",
         SHKSendDidFailWithErrorNotification, SHKAwaitResend},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        signIn();
        std::string redirect = row.redirect;
        // Any web view asking for /dialog/feed is sent to the row's fbconnect address, which ends
        // the dialog the way that row describes.
        ui::WebView::setDefaultPageSource([redirect](const ns::URLRequest& request) {
            ui::WebPage page;
            if (request.URLString().find("/dialog/feed") != std::string::npos)
                page.redirectTo = redirect;
            return page;
        });
        Reports ended(row.notification);
        Reports finished(SHKSendDidFinishNotification);
        // The URL item has no title, which gives the address as the post's name in the dialog URL
        // below.
        auto sharer = startShare(SHKItem::URL(ns::URL::withString("http://example.com/a"), std::nullopt));
        auto dialog = SHKFacebook::facebook()->dialog();
        ASSERT_TRUE(dialog);
        // No title: the address names the post; the actions are one JSON object.
        EXPECT_EQ(
            dialog->loadingURL()->absoluteString(),
            server.url("/m/dialog/feed?actions=%7B%22name%22%3A%22Get%20Velmo%20%5C%22Dial%5C%22%22%2C%22"
                       "link%22%3A%22http%3A%2F%2Fvelmo.test%2F%22%7D&link=http%3A%2F%2Fexample.com%2Fa&"
                       "name=http%3A%2F%2Fexample.com%2Fa&display=touch&sdk=2&redirect_uri=fbconnect%3A%2F%"
                       "2Fsuccess&app_id=513907246831560&access_token=STORED"));
        ASSERT_TRUE(runUntilPosted(ended));
        if (row.notification != std::string(SHKSendDidFinishNotification)) {
            EXPECT_EQ(finished.count(), 0u);
        }
        // Drops the test's reference to the dialog before checking whether the sharer has been
        // released.
        dialog = nullptr;
        settle();
        // Only the expired-token row leaves a sharer waiting for a resend, with its token already
        // removed. Turning down the sign-in then ends that share.
        if (row.pending == SHKAwaitResend) {
            // A new sign-in holds the sharer until it comes back; here the person turns it down.
            ASSERT_FALSE(sharer.expired());
            EXPECT_EQ(sharer.lock()->pendingAction(), row.pending);
            EXPECT_FALSE(ns::UserDefaults::standard()->objectForKey(SHKFacebook::AccessTokenKey));
            EXPECT_TRUE(SHKFacebook::handleOpenURL(
                ns::URL::withString("fb513907246831560://authorize?error=access_denied")));
        }
        // Alerts a row leaves behind are dismissed and cleared, so the next row starts with none.
        for (const auto& alert : ui::AlertView::shownAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ui::AlertView::clearShownAlerts();
        settle();
        EXPECT_TRUE(sharer.expired()) << "the share has ended";
    }
}

TEST_F(SHKFacebookTest, LogoutForgetsEverythingOfTheSignIn)
{
    signIn();
    auto defaults = ns::UserDefaults::standard();
    defaults->setObject(ns::Dictionary::withStrings({{"id", ns::String::make("5")}}),
                        SHKFacebook::UserInfoKey);
    defaults->setObject(ns::Dictionary::withStrings({{"shareType", ns::Number::numberWithInt(2)}}),
                        SHKFacebook::StoredItemKey);
    ns::HTTPCookieStorage::shared().setCookie(
        ns::make<ns::HTTPCookie>("c_user", "1", "login.social.test", "/", std::nullopt, false, false));
    auto meta = SHKSharerClass::named("SHKFacebook");
    ASSERT_TRUE(meta);
    meta->logout();
    // Logging out removes all four keys, and the cookie stored for the sign-in host.
    for (const char* key : {SHKFacebook::AccessTokenKey, SHKFacebook::ExpiryDateKey, SHKFacebook::UserInfoKey,
                            SHKFacebook::StoredItemKey})
        EXPECT_FALSE(defaults->objectForKey(key)) << key;
    EXPECT_TRUE(ns::HTTPCookieStorage::shared().cookiesForURLString("http://login.social.test/").empty());
}

TEST_F(SHKFacebookTest, TheClassAnswersForTheSocialNetwork)
{
    auto meta = SHKSharerClass::named("SHKFacebook");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->sharerTitle(), "Facebook");
    EXPECT_TRUE(meta->canShareURL());
    EXPECT_TRUE(meta->canShareText());
    EXPECT_TRUE(meta->canShareImage());
    EXPECT_TRUE(meta->canGetUserInfo());
    // The sharer cannot share offline, and it does not share on its own without the form.
    EXPECT_FALSE(meta->canShareOffline());
    EXPECT_FALSE(SHKFacebook::create()->shouldAutoShare());
}

} // namespace
