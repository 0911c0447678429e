#include "foundation/URLConnection.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/HTTPCookie.h"
#include "foundation/HTTPCookieStorage.h"
#include "foundation/RunLoop.h"
#include "foundation/String.h"
#include "foundation/URL.h"
#include "testing/ClosedPort.h"
#include "testing/LoopbackServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace {

using testkit::LoopbackServer;
using testkit::ScriptedReply;

// Records every report in order, with the thread it arrived on.
class Recorder : public ns::URLConnectionDelegate
{
public:
    void connectionDidReceiveResponse(ns::URLConnection&, const ns::Ref<ns::URLResponse>& response) override
    {
        note("response");
        responses.push_back(ns::cast<ns::HTTPURLResponse>(response));
        body.clear();
    }
    void connectionDidReceiveData(ns::URLConnection&, const ns::Ref<ns::Data>& data) override
    {
        note("data");
        body.append(data->view());
    }
    void connectionDidFailWithError(ns::URLConnection&, const ns::Ref<ns::Error>& error) override
    {
        note("fail");
        this->error = error;
        done = true;
    }
    void connectionDidFinishLoading(ns::URLConnection&) override
    {
        note("finish");
        done = true;
    }

    void note(const char* event)
    {
        if (events.empty() || events.back() != event)
            events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }
    bool allOn(std::thread::id thread) const
    {
        for (auto id : threads)
            if (id != thread)
                return false;
        return true;
    }

    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    std::vector<ns::Ref<ns::HTTPURLResponse>> responses;
    std::string body;
    ns::Ref<ns::Error> error;
    bool done = false;
};

ns::Ref<ns::MutableURLRequest> requestFor(const std::string& url, double timeout = 5)
{
    auto parsed = ns::URL::withString(url);
    EXPECT_TRUE(parsed) << url;
    return ns::MutableURLRequest::requestWithURL(
        parsed, ns::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout);
}

bool runUntilDone(const Recorder& recorder, double limit = 5)
{
    return ns::RunLoop::current().runUntil([&] { return recorder.done; }, limit);
}

class URLConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ns::HTTPCookieStorage::shared().deleteAllCookies();
    }
    void TearDown() override { ns::HTTPCookieStorage::shared().deleteAllCookies(); }

    LoopbackServer server;
};

TEST_F(URLConnectionTest, StatusCodesReachTheDelegateWithTheirBodies)
{
    struct Row
    {
        int status;
        const char* body;
    } rows[] = {{200, "fine"}, {201, "made"}, {404, "missing"}, {500, "broken"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        std::string path = "/status/" + std::to_string(row.status);
        server.route(path, ScriptedReply::text(row.status, row.body)
                               .header("X-Error", "code-" + std::to_string(row.status)));
        auto recorder = std::make_shared<Recorder>();
        auto connection = ns::URLConnection::connectionWithRequest(requestFor(server.url(path)), recorder);
        ASSERT_TRUE(connection);
        ASSERT_TRUE(runUntilDone(*recorder));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "finish"}));
        ASSERT_EQ(recorder->responses.size(), 1u);
        EXPECT_EQ(recorder->responses[0]->statusCode(), row.status);
        EXPECT_EQ(recorder->body, row.body);
        EXPECT_EQ(recorder->responses[0]->allHeaderFields()->stringForKey("x-error"),
                  "code-" + std::to_string(row.status));
        EXPECT_EQ(recorder->responses[0]->valueForHTTPHeaderField("X-ERROR"),
                  "code-" + std::to_string(row.status));
        EXPECT_TRUE(recorder->allOn(std::this_thread::get_id()));
        EXPECT_TRUE(connection->isFinished());
    }
}

TEST_F(URLConnectionTest, GetSendsTheQueryAndHeaders)
{
    server.route("/get", ScriptedReply::text(200, "ok"));
    auto request = requestFor(server.url("/get?a=1&b=%20x"));
    request->setValue("yes", "X-Custom");
    auto recorder = std::make_shared<Recorder>();
    ns::URLConnection::connectionWithRequest(request, recorder);
    ASSERT_TRUE(runUntilDone(*recorder));
    auto seen = server.lastRequest();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->path, "/get");
    EXPECT_EQ(seen->query, "a=1&b=%20x");
    EXPECT_EQ(seen->header("x-custom"), "yes");
    EXPECT_FALSE(seen->header("Authorization"));
    EXPECT_FALSE(seen->header("Cookie"));
}

TEST_F(URLConnectionTest, PostSendsItsBodyAsAFormUnlessTyped)
{
    server.route("/post", ScriptedReply::text(201, "stored"));
    struct Row
    {
        const char* name;
        const char* contentType; // null: none given
        const char* expected;
    } rows[] = {{"untyped", nullptr, "application/x-www-form-urlencoded"},
                {"typed", "application/json", "application/json"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = requestFor(server.url("/post"));
        request->setHTTPMethod("POST");
        request->setHTTPBody(ns::Data::withString("status=hello%20there&x=%26"));
        if (row.contentType)
            request->setValue(std::string(row.contentType), "Content-Type");
        auto recorder = std::make_shared<Recorder>();
        ns::URLConnection::connectionWithRequest(request, recorder);
        ASSERT_TRUE(runUntilDone(*recorder));
        auto seen = server.lastRequest();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->method, "POST");
        EXPECT_EQ(seen->body, "status=hello%20there&x=%26");
        EXPECT_EQ(seen->header("Content-Type"), row.expected);
        EXPECT_EQ(seen->header("Content-Length"), "26");
        EXPECT_EQ(recorder->body, "stored");
    }
}

TEST_F(URLConnectionTest, RedirectReportsASecondResponseAndTheBodyStartsAnew)
{
    server.route("/old", ScriptedReply::redirect("/new").header("Set-Cookie", "hop=1; Path=/"));
    server.route("/new", ScriptedReply::text(200, "final body"));
    auto recorder = std::make_shared<Recorder>();
    auto request = requestFor(server.url("/old"));
    request->setHTTPMethod("POST");
    request->setHTTPBody(ns::Data::withString("a=b"));
    ns::URLConnection::connectionWithRequest(request, recorder);
    ASSERT_TRUE(runUntilDone(*recorder));
    ASSERT_EQ(recorder->responses.size(), 2u);
    EXPECT_EQ(recorder->responses[0]->statusCode(), 302);
    EXPECT_EQ(recorder->responses[1]->statusCode(), 200);
    EXPECT_EQ(recorder->responses[1]->URLString(), server.url("/new"));
    EXPECT_EQ(recorder->body, "final body");
    EXPECT_EQ(recorder->events.back(), "finish");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET"); // a 302 after a POST asks for a GET
    EXPECT_EQ(requests[1].header("Cookie"), "hop=1");
}

// The delegate is asked before each redirect is followed: it may send another request, or stop there.
TEST_F(URLConnectionTest, TheDelegateDecidesWhetherARedirectIsFollowed)
{
    class Chooser : public Recorder
    {
    public:
        std::function<ns::Ref<ns::URLRequest>(const ns::Ref<ns::URLRequest>&)> choose;
        std::vector<std::string> asked;
        ns::Ref<ns::URLRequest> connectionWillSendRequest(ns::URLConnection&,
                                                          const ns::Ref<ns::URLRequest>& request,
                                                          const ns::Ref<ns::URLResponse>& redirect) override
        {
            std::string entry = request->URLString();
            entry += " after ";
            entry += std::to_string(ns::cast<ns::HTTPURLResponse>(redirect)->statusCode());
            asked.push_back(entry);
            return choose(request);
        }
    };
    server.route("/old", ScriptedReply::redirect("/new", 303).header("Set-Cookie", "hop=1; Path=/"));
    server.route("/new", ScriptedReply::text(200, "new body"));
    server.route("/other", ScriptedReply::text(200, "other body"));

    // Stopped: the load finishes with the redirect's response, its cookies kept, and no data.
    auto stopped = std::make_shared<Chooser>();
    stopped->choose = [](const ns::Ref<ns::URLRequest>&) { return nullptr; };
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/old")), stopped);
    ASSERT_TRUE(runUntilDone(*stopped));
    EXPECT_EQ(stopped->asked, std::vector<std::string>{server.url("/new") + " after 303"});
    EXPECT_EQ(stopped->events, (std::vector<std::string>{"response", "finish"}));
    EXPECT_EQ(stopped->responses.back()->statusCode(), 303);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(ns::HTTPCookieStorage::shared().cookiesForURLString(server.url("/")).size(), 1u);

    // Sent elsewhere: the chosen request is the one that goes.
    auto elsewhere = std::make_shared<Chooser>();
    elsewhere->choose = [this](const ns::Ref<ns::URLRequest>&) -> ns::Ref<ns::URLRequest> {
        return requestFor(server.url("/other"));
    };
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/old")), elsewhere);
    ASSERT_TRUE(runUntilDone(*elsewhere));
    EXPECT_EQ(elsewhere->body, "other body");
    EXPECT_EQ(server.lastRequest()->path, "/other");

    // Without following, a synchronous load answers the redirect itself.
    ns::Ref<ns::URLResponse> response;
    ns::Ref<ns::Error> error;
    auto data =
        ns::URLConnection::sendSynchronousRequest(requestFor(server.url("/old")), &response, &error, false);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->bytes().empty());
    EXPECT_FALSE(error);
    auto http = ns::cast<ns::HTTPURLResponse>(response);
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 303);
    EXPECT_EQ(http->valueForHTTPHeaderField("Location"), "/new");
}

TEST_F(URLConnectionTest, CancelReportsNothingAndLetsTheDelegateGo)
{
    server.route("/stall", ScriptedReply::stalled());
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watched = recorder;
    auto connection =
        ns::URLConnection::connectionWithRequest(requestFor(server.url("/stall"), 0.3), recorder);
    ASSERT_TRUE(connection);
    ns::RunLoop::current().runUntil([&] { return server.requestCount() > 0; }, 5);
    connection->cancel();
    auto& events = recorder->events;
    recorder.reset();
    EXPECT_TRUE(watched.expired()); // the connection no longer holds its delegate
    // Past the timeout nothing arrives either.
    bool reported = ns::RunLoop::current().runUntil([&] { return !events.empty(); }, 0.6);
    EXPECT_FALSE(reported);
}

TEST_F(URLConnectionTest, KeepsItsDelegateUntilDone)
{
    server.route("/slow", [](const testkit::RecordedRequest&) {
        auto reply = ScriptedReply::text(200, "late");
        reply.delay = 0.05;
        return reply;
    });
    bool done = false;
    struct Flag : ns::URLConnectionDelegate
    {
        bool* done;
        void connectionDidFinishLoading(ns::URLConnection&) override { *done = true; }
    };
    auto delegate = std::make_shared<Flag>();
    delegate->done = &done;
    std::weak_ptr<Flag> watched = delegate;
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/slow")), std::move(delegate));
    EXPECT_FALSE(watched.expired());
    ASSERT_TRUE(ns::RunLoop::current().runUntil([&] { return done; }, 5));
    EXPECT_TRUE(watched.expired());
}

TEST_F(URLConnectionTest, CookiesFromOneResponseGoWithTheNextUntilDeleted)
{
    server.route("/login", ScriptedReply::text(200, "in")
                               .header("Set-Cookie", "session=abc; Path=/")
                               .header("Set-Cookie", "theme=dark; Path=/"));
    server.route("/feed", ScriptedReply::text(200, "feed"));
    auto first = std::make_shared<Recorder>();
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/login")), first);
    ASSERT_TRUE(runUntilDone(*first));

    auto url = ns::URL::withString(server.url("/feed"));
    auto cookies = ns::HTTPCookieStorage::shared().cookiesForURL(url.get());
    ASSERT_EQ(cookies.size(), 2u);

    auto second = std::make_shared<Recorder>();
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/feed")), second);
    ASSERT_TRUE(runUntilDone(*second));
    EXPECT_EQ(server.lastRequest()->header("Cookie"), "session=abc; theme=dark");

    for (const auto& cookie : cookies)
        ns::HTTPCookieStorage::shared().deleteCookie(cookie);
    EXPECT_TRUE(ns::HTTPCookieStorage::shared().cookiesForURL(url.get()).empty());
    auto third = std::make_shared<Recorder>();
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/feed")), third);
    ASSERT_TRUE(runUntilDone(*third));
    EXPECT_FALSE(server.lastRequest()->header("Cookie"));
}

TEST_F(URLConnectionTest, UserAndPasswordInTheURLBecomeBasicAuthentication)
{
    server.route("/private", ScriptedReply::text(200, "secret"));
    std::string withCredentials =
        "http://us%3Aer:p%40ss%2Fword@127.0.0.1:" + std::to_string(server.port()) + "/private";
    // The same address again, then without its credentials, then with them: each request as its own.
    for (const std::string& url :
         {withCredentials, withCredentials, server.url("/private"), withCredentials}) {
        auto recorder = std::make_shared<Recorder>();
        ns::URLConnection::connectionWithRequest(requestFor(url), recorder);
        ASSERT_TRUE(runUntilDone(*recorder));
        EXPECT_EQ(server.lastRequest()->target, "/private");
        if (url == withCredentials) // "us:er:p@ss/word"
            EXPECT_EQ(server.lastRequest()->header("Authorization"), "Basic dXM6ZXI6cEBzcy93b3Jk");
        else
            EXPECT_FALSE(server.lastRequest()->header("Authorization"));
    }
}

TEST_F(URLConnectionTest, SynchronousSendUsesTheSameLoading)
{
    server.route("/sync", ScriptedReply::text(404, "not here").header("Set-Cookie", "s=1"));
    ns::Ref<ns::URLResponse> response;
    ns::Ref<ns::Error> error;
    auto data = ns::URLConnection::sendSynchronousRequest(requestFor(server.url("/sync")), &response, &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), "not here");
    EXPECT_FALSE(error);
    auto http = ns::cast<ns::HTTPURLResponse>(response);
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 404);
    EXPECT_EQ(ns::HTTPCookieStorage::shared().cookiesForURLString(server.url("/")).size(), 1u);

    testkit::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    auto refused = ns::URLConnection::sendSynchronousRequest(
        requestFor("http://127.0.0.1:" + std::to_string(closed.port()) + "/"), &response, &error);
    EXPECT_FALSE(refused);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ns::URLErrorCannotConnectToHost);
}

TEST_F(URLConnectionTest, SynchronousSendIntoABufferKeepsOnlyTheLastBody)
{
    // Through a redirect, whose own body is nobody's; chunked and counted replies alike; a stale buffer.
    std::string large(300000, 'y');
    ScriptedReply chunked;
    chunked.chunks = {"first ", large};
    server.route("/counted", ScriptedReply::text(200, large));
    server.route("/chunked", chunked);
    ScriptedReply moved = ScriptedReply::redirect("/counted");
    moved.body = "the redirect's own";
    server.route("/moved", moved);
    const struct
    {
        const char* path;
        std::string body;
    } cases[] = {{"/counted", large}, {"/chunked", "first " + large}, {"/moved", large}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> body(10, 'z');
        ns::Ref<ns::URLResponse> response;
        ns::Ref<ns::Error> error;
        ASSERT_TRUE(ns::URLConnection::sendSynchronousRequest(requestFor(server.url(c.path)), &response,
                                                              &error, body));
        EXPECT_EQ(std::string(body.begin(), body.end()), c.body);
        EXPECT_FALSE(error);
        auto http = ns::cast<ns::HTTPURLResponse>(response);
        ASSERT_TRUE(http);
        EXPECT_EQ(http->statusCode(), 200);
    }

    testkit::ClosedPort closed;
    std::vector<uint8_t> body;
    ns::Ref<ns::Error> error;
    EXPECT_FALSE(ns::URLConnection::sendSynchronousRequest(
        requestFor("http://127.0.0.1:" + std::to_string(closed.port()) + "/"), nullptr, &error, body));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ns::URLErrorCannotConnectToHost);
}

TEST_F(URLConnectionTest, ChunkedBodiesArriveWhole)
{
    ScriptedReply reply;
    reply.chunks = {"first ", "second ", std::string(70000, 'x')};
    server.route("/chunked", reply);
    auto recorder = std::make_shared<Recorder>();
    ns::URLConnection::connectionWithRequest(requestFor(server.url("/chunked")), recorder);
    ASSERT_TRUE(runUntilDone(*recorder));
    EXPECT_EQ(recorder->body, "first second " + std::string(70000, 'x'));
    EXPECT_EQ(recorder->responses[0]->valueForHTTPHeaderField("transfer-encoding"), "chunked");
}

TEST(URLConnection, CreationFailsWithoutARequestOrURL)
{
    EXPECT_FALSE(ns::URLConnection::connectionWithRequest(nullptr, nullptr));
    EXPECT_FALSE(ns::URLConnection::connectionWithRequest(ns::URLRequest::requestWithURL(nullptr), nullptr));
}

TEST(URLConnection, UnsupportedSchemesFailOnTheLoop)
{
    struct Row
    {
        const char* url;
        long code;
    } rows[] = {{"ftp://127.0.0.1/file", ns::URLErrorUnsupportedURL},
                {"FOO", ns::URLErrorUnsupportedURL},
                {"file:///etc/passwd", ns::URLErrorUnsupportedURL}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        auto recorder = std::make_shared<Recorder>();
        auto url = ns::URL::withString(row.url);
        ASSERT_TRUE(url);
        auto connection =
            ns::URLConnection::connectionWithRequest(ns::URLRequest::requestWithURL(url), recorder);
        ASSERT_TRUE(connection);
        EXPECT_FALSE(recorder->done); // never from inside the call
        ASSERT_TRUE(runUntilDone(*recorder));
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->code(), row.code);
    }
}

TEST_F(URLConnectionTest, CallbacksArriveOnTheStartingThreadsLoop)
{
    server.route("/thread", ScriptedReply::text(200, "from afar"));
    std::thread::id worker;
    std::vector<std::thread::id> seen;
    std::string body;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        auto recorder = std::make_shared<Recorder>();
        ns::URLConnection::connectionWithRequest(requestFor(server.url("/thread")), recorder);
        ns::RunLoop::current().runUntil([&] { return recorder->done; }, 5);
        seen = recorder->threads;
        body = recorder->body;
    });
    thread.join();
    EXPECT_EQ(body, "from afar");
    ASSERT_FALSE(seen.empty());
    for (auto id : seen)
        EXPECT_EQ(id, worker);
}

} // namespace

namespace {

// The servers a row may use, fresh for each row: a plain one, one over TLS with a certificate nobody
// trusts, and a port where connections are refused.
struct Endpoints
{
    LoopbackServer plain;
    LoopbackServer tls;
    testkit::ClosedPort closed;
};

// How a request ends, for the cases where it does not simply get its page: every failure the loading
// reports, and the redirects whose method matters.
TEST(URLConnection, EachRequestEndsWithTheReportItsServerCalledFor)
{
    struct Row
    {
        const char* name;
        std::function<std::string(Endpoints&)> setUp; // scripts the servers, answers the URL to load
        const char* method = "GET";
        double timeout = 5;
        long error = 0; // 0: the loading finishes
        std::vector<std::string> events;
        // The methods the server behind the URL received, in order (not checked when empty).
        std::vector<std::string> received = {};
        std::vector<int> statuses = {}; // the responses reported
    };
    const Row rows[] = {
        {.name = "endless redirects",
         .setUp =
             [](Endpoints& at) {
                 at.plain.route("/loop", ScriptedReply::redirect("/loop"));
                 return at.plain.url("/loop");
             },
         .error = ns::URLErrorHTTPTooManyRedirects,
         .events = {"response", "fail"}},
        {.name = "refused port",
         .setUp = [](Endpoints& at) { return "http://127.0.0.1:" + std::to_string(at.closed.port()) + "/x"; },
         .error = ns::URLErrorCannotConnectToHost,
         .events = {"fail"}},
        {.name = "stalled route",
         .setUp =
             [](Endpoints& at) {
                 at.plain.route("/stall", ScriptedReply::stalled());
                 return at.plain.url("/stall");
             },
         .timeout = 0.3,
         .error = ns::URLErrorTimedOut,
         .events = {"fail"},
         .received = {"GET"}},
        {.name = "untrusted certificate",
         .setUp =
             [](Endpoints& at) {
                 at.tls.route("/secret", ScriptedReply::text(200, "should not arrive"));
                 return at.tls.url("/secret");
             },
         .error = ns::URLErrorServerCertificateUntrusted,
         .events = {"fail"}},
        {.name = "plain server asked for TLS",
         .setUp = [](Endpoints& at) { return "https://127.0.0.1:" + std::to_string(at.plain.port()) + "/"; },
         .error = ns::URLErrorSecureConnectionFailed,
         .events = {"fail"}},
        {.name = "see other after HEAD stays HEAD",
         .setUp =
             [](Endpoints& at) {
                 at.plain.route("/see", ScriptedReply::redirect("/other", 303));
                 at.plain.route("/other", ScriptedReply::text(200, "headers only"));
                 return at.plain.url("/see");
             },
         .method = "HEAD",
         .events = {"response", "finish"},
         .received = {"HEAD", "HEAD"},
         .statuses = {303, 200}},
        {.name = "see other after POST asks for a GET",
         .setUp =
             [](Endpoints& at) {
                 at.plain.route("/see", ScriptedReply::redirect("/other", 303));
                 at.plain.route("/other", ScriptedReply::text(200, "page"));
                 return at.plain.url("/see");
             },
         .method = "POST",
         .events = {"response", "data", "finish"},
         .received = {"POST", "GET"},
         .statuses = {303, 200}},
    };
    std::string fixtures = std::string(VELMO_FIXTURES) + "/network/tls/";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Endpoints at;
        ASSERT_TRUE(at.plain.start());
        ASSERT_TRUE(at.tls.startTLS(fixtures + "certificate.pem", fixtures + "key.pem"));
        ASSERT_NE(at.closed.port(), 0);
        std::string url = row.setUp(at);
        auto request = requestFor(url, row.timeout);
        request->setHTTPMethod(row.method);
        if (std::string(row.method) == "POST")
            request->setHTTPBody(ns::Data::withString("a=b"));
        auto recorder = std::make_shared<Recorder>();
        ASSERT_TRUE(ns::URLConnection::connectionWithRequest(request, recorder));
        ASSERT_TRUE(runUntilDone(*recorder));
        EXPECT_EQ(recorder->events, row.events);
        if (row.error) {
            ASSERT_TRUE(recorder->error);
            EXPECT_EQ(recorder->error->domain(), ns::URLErrorDomain);
            EXPECT_EQ(recorder->error->code(), row.error);
            EXPECT_EQ(recorder->error->userInfo()->stringForKey(ns::URLErrorFailingURLStringErrorKey), url);
        } else {
            EXPECT_FALSE(recorder->error);
        }
        EXPECT_EQ(at.tls.requestCount(), 0u) << "nothing reaches a server whose certificate is refused";
        if (!row.received.empty()) {
            std::vector<std::string> methods;
            for (const auto& seen : at.plain.requests())
                methods.push_back(seen.method);
            EXPECT_EQ(methods, row.received);
        }
        std::vector<int> statuses;
        for (const auto& response : recorder->responses)
            statuses.push_back(static_cast<int>(response->statusCode()));
        if (!row.statuses.empty()) {
            EXPECT_EQ(statuses, row.statuses);
        }
        if (row.error) {
            EXPECT_TRUE(recorder->body.empty());
        }
    }
}

} // namespace

namespace {

TEST(URLConnectionRedirect, TemporaryRedirectRepeatsThePost)
{
    testkit::LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.route("/from", ScriptedReply::redirect("/to", 307));
    server.route("/to", ScriptedReply::text(201, "done"));
    auto request = requestFor(server.url("/from"));
    request->setHTTPMethod("POST");
    request->setHTTPBody(ns::Data::withString("k=v"));
    auto recorder = std::make_shared<Recorder>();
    ns::URLConnection::connectionWithRequest(request, recorder);
    ASSERT_TRUE(runUntilDone(*recorder));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "k=v");
    EXPECT_EQ(recorder->responses.back()->statusCode(), 201);
}

// A redirect to another origin leaves the caller's cookies and credentials behind, whatever its status and
// method; the store's cookies for the new host still go, and a hop on the same origin carries everything.
// A body, down to a single byte, goes to no other origin, and a request that keeps to its origin goes to no
// other origin at all.
TEST(URLConnectionRedirect, CookiesAndCredentialsStayWithTheirOrigin)
{
    const std::pair<const char*, const char*> secrets[] = {
        {"Cookie", "SID=s1; LSID=l1; Auth=t0k3n"},
        {"Authorization", "GoogleLogin auth=t0k3n"},
        {"Proxy-Authorization", "Basic cHJveHk6cHc="},
        {"X-Verify-Credentials-Authorization", "OAuth oauth_signature=\"s1gn\""},
        {"x-service-AUTHORIZATION", "k3y"},
    };
    const std::pair<const char*, const char*> plain = {"X-Auth-Service-Provider",
                                                       "https://api.example/verify"};
    struct Sent
    {
        const char* method;
        const char* body; // nothing for none
    };
    const Sent sent[] = {{"GET", nullptr}, {"POST", "T=edit-1"}, {"POST", "1"}};
    for (const auto& [method, body] : sent) {
        for (int status : {301, 302, 303, 307, 308}) {
            for (bool keepsToOrigin : {false, true}) {
                for (bool sameOrigin : {false, true}) {
                    SCOPED_TRACE(std::string(method) + (body ? " of " + std::string(body) : std::string()) +
                                 " " + std::to_string(status) +
                                 (keepsToOrigin ? " keeping to its origin" : "") +
                                 (sameOrigin ? " on the same origin" : " to another origin"));
                    ns::HTTPCookieStorage::shared().deleteAllCookies();
                    // The store's own cookie for the host, which knows no ports.
                    ns::HTTPCookieStorage::shared().setCookie(ns::make<ns::HTTPCookie>(
                        "stored", "1", "127.0.0.1", "/", std::nullopt, false, false));
                    LoopbackServer origin, other;
                    ASSERT_TRUE(origin.start());
                    ASSERT_TRUE(other.start());
                    LoopbackServer& target = sameOrigin ? origin : other;
                    origin.route("/from", ScriptedReply::redirect(target.url("/to"), status));
                    target.route("/to", ScriptedReply::text(200, "there"));
                    auto request = requestFor(origin.url("/from"));
                    for (auto [name, value] : secrets)
                        request->setValue(value, name);
                    request->setValue(plain.second, plain.first);
                    request->setHTTPMethod(method);
                    if (body)
                        request->setHTTPBody(ns::Data::withString(body));
                    request->setAllowsRedirectsToOtherOrigins(!keepsToOrigin);
                    auto recorder = std::make_shared<Recorder>();
                    ns::URLConnection::connectionWithRequest(request, recorder);
                    ASSERT_TRUE(runUntilDone(*recorder));

                    bool repeatsBody = body && (status == 307 || status == 308);
                    if ((repeatsBody || keepsToOrigin) && !sameOrigin) {
                        ASSERT_TRUE(recorder->error);
                        EXPECT_EQ(recorder->error->code(), ns::URLErrorRedirectRefused);
                        EXPECT_EQ(other.requestCount(), 0u);
                        continue;
                    }
                    ASSERT_FALSE(recorder->error) << recorder->error->localizedDescription();
                    auto arrived = target.lastRequest();
                    ASSERT_TRUE(arrived);
                    EXPECT_EQ(arrived->path, "/to");
                    EXPECT_EQ(arrived->header(plain.first), plain.second);
                    for (auto [name, value] : secrets) {
                        SCOPED_TRACE(name);
                        if (sameOrigin)
                            EXPECT_EQ(arrived->header(name), value);
                        else if (std::string_view(name) == "Cookie")
                            EXPECT_EQ(arrived->header(name), "stored=1");
                        else
                            EXPECT_FALSE(arrived->header(name));
                    }
                    if (sameOrigin)
                        continue;
                    EXPECT_EQ(arrived->body, "");
                    for (const auto& [name, value] : arrived->headers)
                        for (const char* secret : {"s1", "l1", "t0k3n", "cHJveHk6cHc=", "s1gn", "k3y"})
                            EXPECT_EQ(value.find(secret), std::string::npos) << name << ": " << value;
                }
            }
        }
    }
}

TEST(URLConnectionCancel, CancelInsideACallbackEndsTheReports)
{
    testkit::LoopbackServer server;
    ASSERT_TRUE(server.start());
    ScriptedReply reply;
    reply.chunks = {"one", "two", "three"};
    server.route("/chunks", reply);
    struct Canceller : Recorder
    {
        void connectionDidReceiveResponse(ns::URLConnection& connection,
                                          const ns::Ref<ns::URLResponse>& response) override
        {
            Recorder::connectionDidReceiveResponse(connection, response);
            connection.cancel();
        }
    };
    auto recorder = std::make_shared<Canceller>();
    auto connection = ns::URLConnection::connectionWithRequest(requestFor(server.url("/chunks")), recorder);
    ns::RunLoop::current().runUntil([&] { return !recorder->events.empty(); }, 5);
    ns::RunLoop::current().runUntil([&] { return recorder->events.size() > 1; }, 0.3);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"response"});
    EXPECT_TRUE(connection->isFinished());
}

} // namespace
