/*
 * Drives ui::WebView through its load cycle with a Browser delegate that logs each callback as one
 * string, so a test can compare the whole order of calls at once. Pages come from a page source:
 * either a lambda that builds a ui::WebPage (title, redirect, error, delay, cookies, script
 * answers) or ui::networkPageSource() reading from a LoopbackServer. The delegate is asked about a
 * load at once, but start, finish and fail arrive on the run loop, so every check follows
 * driver.settle(), driver.advance() or RunLoop::main().runUntil(). The cookie tests share
 * HTTPCookieStorage::shared() and empty it before and after.
 */
#include "UIFixture.h"

#include "foundation/Error.h"
#include "foundation/HTTPCookieStorage.h"
#include "foundation/RunLoop.h"
#include "foundation/URL.h"
#include "foundation/URLRequest.h"
#include "testing/ClosedPort.h"
#include "testing/LoopbackServer.h"
#include "uikit/WebView.h"

#include <string>
#include <vector>

namespace {

// Test delegate: it allows or refuses each navigation by the prefix in refuse, and appends one
// entry to calls for every callback it gets.
class Browser : public ns::Object, public ui::WebViewDelegate
{
public:
    std::vector<std::string> calls;
    std::string refuse; // addresses starting with this are not loaded
    bool webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest& request,
                                           ui::WebViewNavigationType type) override
    {
        std::string url = request.URLString();
        // The " link" suffix is added only for LinkClicked navigations. This lets the expected
        // logs tell clickLink() apart from loadRequest() and from redirects, which carry no
        // suffix.
        calls.push_back("should " + url + (type == ui::WebViewNavigationType::LinkClicked ? " link" : ""));
        return refuse.empty() || url.rfind(refuse, 0) != 0;
    }
    void webViewDidStartLoad(ui::WebView&) override { calls.push_back("start"); }
    // The entry carries the page title, so "finish " with a trailing space means the page had no
    // title.
    void webViewDidFinishLoad(ui::WebView& view) override { calls.push_back("finish " + view.pageTitle()); }
    void webViewDidFailLoadWithError(ui::WebView&, const ns::Error& error) override
    {
        // The code is printed as a signed number, giving entries such as "fail NSURLErrorDomain
        // -1009".
        calls.push_back("fail " + error.domain() + " " + std::to_string(error.code()));
    }
};

ns::Ref<ns::URLRequest> request(const std::string& url)
{
    return ns::URLRequest::requestWithURL(ns::URL::withString(url));
}

} // namespace

using Web = UIFixture;

TEST_F(Web, LoadsTellTheDelegateOnTheRunLoop)
{
    auto browser = ns::make<Browser>();
    auto view = ui::WebView::create(cg::makeRect(0, 20, 320, 460));
    view->setDelegate(browser);
    // Only three addresses get special pages. Any other address gets a default WebPage with an
    // empty title, which is why /a and /b later finish as "finish ".
    view->setPageSource([](const ns::URLRequest& r) {
        ui::WebPage page;
        std::string url = r.URLString();
        if (url == "https://example.com/login") {
            page.title = "Sign in";
            page.scriptAnswers["document.getElementById('oauth_pin').innerHTML"] = "123456";
        } else if (url == "https://example.com/go") {
            page.redirectTo = "https://example.com/callback?token=abc";
        } else if (url == "https://example.com/missing") {
            page.error =
                ns::Error::withDescription(ui::URLErrorDomain, ui::URLErrorNotConnectedToInternet, "offline");
        }
        return page;
    });
    window->addSubview(view);

    view->loadRequest(request("https://example.com/login"));
    // Only the "should" entry is logged yet, while isLoading() is already true: the start and
    // finish callbacks wait for the run loop.
    EXPECT_EQ(browser->calls, (std::vector<std::string>{"should https://example.com/login"}));
    EXPECT_TRUE(view->isLoading());
    driver.settle();
    EXPECT_EQ(browser->calls.back(), "finish Sign in");
    EXPECT_EQ(view->request()->URL()->host(), "example.com");
    // The answer comes from the page's scriptAnswers. "document.title" is answered from the title,
    // and a script with no answer gives an empty string.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('oauth_pin').innerHTML"),
              "123456");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "Sign in");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("unknown()"), "");
    // All three scripts are counted, including the one that had no answer.
    EXPECT_EQ(view->evaluatedScripts().size(), 3u);

    // A redirect asks again; refusing it interrupts the frame load.
    browser->calls.clear();
    browser->refuse = "https://example.com/callback";
    view->clickLink("https://example.com/go");
    driver.settle();
    // Clicking /go logs " link" and starts the load. The redirect to /callback asks the delegate
    // again without the suffix, and refusing it ends the load with code 102 and no finish.
    EXPECT_EQ(browser->calls, (std::vector<std::string>{"should https://example.com/go link", "start",
                                                        "should https://example.com/callback?token=abc",
                                                        "fail WebKitErrorDomain 102"}));

    browser->calls.clear();
    view->loadRequest(request("https://example.com/missing"));
    driver.settle();
    // The page's ui::URLErrorNotConnectedToInternet error reaches the delegate as NSURLErrorDomain
    // -1009.
    EXPECT_EQ(browser->calls.back(), "fail NSURLErrorDomain -1009");

    // A second load while one runs cancels the first.
    browser->calls.clear();
    // No prefix is refused from here on.
    browser->refuse.clear();
    view->loadRequest(request("https://example.com/a"));
    view->loadRequest(request("https://example.com/b"));
    driver.settle();
    // Both loads are asked about before either starts. The first is then cancelled with -999, and
    // only the second starts and finishes.
    EXPECT_EQ(browser->calls,
              (std::vector<std::string>{"should https://example.com/a", "should https://example.com/b",
                                        "fail NSURLErrorDomain -999", "start", "finish "}));
    // The earlier loads in this test left history behind, so going back is possible.
    EXPECT_TRUE(view->canGoBack());
}

TEST_F(Web, APageCanTakeTimeToLoad)
{
    auto browser = ns::make<Browser>();
    auto view = ui::WebView::create(cg::makeRect(0, 0, 320, 460));
    view->setDelegate(browser);
    view->setPageSource([](const ns::URLRequest&) {
        ui::WebPage page;
        page.title = "Slow";
        // The page's delay is in seconds. Its finish is due 2 seconds after the load, while the
        // start comes sooner.
        page.delay = 2;
        return page;
    });
    view->loadRequest(request("http://slow.example/"));
    // At 1.9 seconds the load has started but not finished.
    driver.advance(1.9);
    EXPECT_EQ(browser->calls.back(), "start");
    // 1.9 + 0.2 = 2.1 passes the 2-second delay, so the finish arrives.
    driver.advance(0.2);
    EXPECT_EQ(browser->calls.back(), "finish Slow");
}

TEST_F(Web, APageKeepsTheCookiesItsServerSetsAndSendsThemBack)
{
    auto& storage = ns::HTTPCookieStorage::shared();
    // The storage is shared by every test, so it is emptied first to make the cookie counts below
    // exact.
    storage.deleteAllCookies();
    auto browser = ns::make<Browser>();
    auto view = ui::WebView::create(cg::makeRect(0, 0, 320, 460));
    view->setDelegate(browser);
    std::vector<std::string> cookiesSent;
    view->setPageSource([&cookiesSent](const ns::URLRequest& r) {
        ui::WebPage page;
        std::string url = r.URLString();
        // Records each request's address with its Cookie header, or "-" when the request sends
        // none.
        cookiesSent.push_back(url + " " + r.valueForHTTPHeaderField("Cookie").value_or("-"));
        if (url == "https://login.example.com/sign-in") {
            // The sign-in page sets its session, then sends the browser on.
            page.setCookies = {"session=abc; Path=/", "theme=dark; Domain=.example.com; Path=/",
                               "other=x; Domain=elsewhere.net"};
            page.redirectTo = "https://login.example.com/allow";
        } else if (url == "https://login.example.com/allow") {
            page.title = "Allow";
            page.setCookies = {"remember=1; Path=/allow; Max-Age=3600"};
        }
        return page;
    });

    view->loadRequest(request("https://login.example.com/sign-in"));
    driver.settle();
    // The sign-in page redirects, so this one load ends on the /allow page.
    EXPECT_EQ(browser->calls.back(), "finish Allow");
    view->loadRequest(request("https://login.example.com/allow"));
    driver.settle();
    view->loadRequest(request("https://www.example.com/"));
    driver.settle();

    // The second entry is the redirect's own request: it already carries the cookies set by the
    // sign-in response it followed.
    EXPECT_EQ(cookiesSent, (std::vector<std::string>{
                               "https://login.example.com/sign-in -",
                               "https://login.example.com/allow session=abc; theme=dark",
                               "https://login.example.com/allow remember=1; session=abc; theme=dark",
                               "https://www.example.com/ theme=dark",
                           }));
    // A cookie for a domain the page's host may not set is refused.
    EXPECT_EQ(storage.cookies().size(), 3u);
    // Leaves the shared storage empty for whichever test runs next.
    storage.deleteAllCookies();
}

// Pages loaded over HTTP: each redirect comes back to the delegate, which may stop at an address of the
// application's own scheme, as sign-in pages end, and is followed as a browser follows it, to another host
// too.
TEST_F(Web, PagesFromTheNetworkShowEachRedirectToTheDelegate)
{
    auto& storage = ns::HTTPCookieStorage::shared();
    // Empties the shared cookies so the only Cookie header seen below is the one this server sets.
    storage.deleteAllCookies();
    testkit::LoopbackServer server;
    ASSERT_TRUE(server.start());
    // The relative location "login?app=1" resolves against /authorize. The cookie it sets must
    // come back on that follow-up request, as requests[1] checks.
    server.route("/authorize",
                 testkit::ScriptedReply::redirect("login?app=1").header("Set-Cookie", "signed=1"));
    server.route("/login", testkit::ScriptedReply::text(200, "<html><title>Allow access</title></html>"));
    // browser->refuse is "fbconnect:", so the delegate refuses this redirect and the load fails
    // with code 102.
    server.route("/allow", testkit::ScriptedReply::redirect("fbconnect://success#access_token=abc"));
    server.route("/plain", testkit::ScriptedReply::text(404, "no title here"));
    // The same server under another name: another origin.
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/login?app=2";
    server.route("/moved", testkit::ScriptedReply::redirect(elsewhere));

    auto browser = ns::make<Browser>();
    browser->refuse = "fbconnect:";
    auto view = ui::WebView::create(cg::makeRect(0, 0, 320, 460));
    view->setDelegate(browser);
    view->setPageSource(ui::networkPageSource());

    // Each page arrives from the server on the run loop: the next load starts once the last has ended.
    auto loaded = [&] {
        // Only log entries added after this point count, so an earlier finish cannot end the wait.
        // runUntil gives up after 10 seconds.
        std::size_t before = browser->calls.size();
        ASSERT_TRUE(ns::RunLoop::main().runUntil(
            [&] {
                for (std::size_t i = before; i < browser->calls.size(); ++i)
                    if (browser->calls[i].rfind("finish", 0) == 0 || browser->calls[i].rfind("fail", 0) == 0)
                        return true;
                return false;
            },
            10));
        // Runs any work still pending after the finish or fail before the next load begins.
        driver.settle();
    };
    view->loadRequest(request(server.url("/authorize")));
    loaded();
    view->clickLink(server.url("/allow"));
    loaded();
    view->loadRequest(request(server.url("/plain")));
    loaded();
    view->loadRequest(request(server.url("/moved")));
    loaded();
    testkit::ClosedPort closed;
    // A port of 0 would mean no closed port was obtained. A nonzero port with nothing listening
    // makes the load below fail with -1004.
    ASSERT_NE(closed.port(), 0);
    std::string refused = "http://127.0.0.1:";
    refused += std::to_string(closed.port());
    refused += "/";
    view->loadRequest(request(refused));
    loaded();

    EXPECT_EQ(browser->calls, (std::vector<std::string>{
                                  "should " + server.url("/authorize"),
                                  "start",
                                  "should " + server.url("/login?app=1"),
                                  "finish Allow access",
                                  "should " + server.url("/allow") + " link",
                                  "start",
                                  "should fbconnect://success#access_token=abc",
                                  "fail WebKitErrorDomain 102",
                                  "should " + server.url("/plain"),
                                  "start",
                                  "finish 127.0.0.1",
                                  "should " + server.url("/moved"),
                                  "start",
                                  "should " + elsewhere,
                                  "finish Allow access",
                                  "should " + refused,
                                  "start",
                                  "fail NSURLErrorDomain -1004",
                              }));
    auto requests = server.requests();
    // Six requests: /authorize, /login?app=1, /allow, /plain, /moved and /login?app=2. The
    // fbconnect address and the closed port never reach this server.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[1].target, "/login?app=1");
    EXPECT_EQ(requests[1].header("Cookie"), "signed=1");
    EXPECT_EQ(requests[5].target, "/login?app=2");
    EXPECT_EQ(requests[5].header("Host"), "localhost:" + std::to_string(server.port()));
    storage.deleteAllCookies();
}
