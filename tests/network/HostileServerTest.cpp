// The URL loading against servers that misbehave: what reaches them, what the caller hears, and what a
// reply may cost in memory and time.
#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/HTTPCookieStorage.h"
#include "foundation/RunLoop.h"
#include "foundation/TrustedCertificates.h"
#include "foundation/URL.h"
#include "foundation/URLConnection.h"
#include "testing/BoundedChild.h"
#include "testing/LoopbackServer.h"
#include "testing/RawServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using testkit::LoopbackServer;
using testkit::RawConnection;
using testkit::ScriptedReply;

constexpr const char* LoginBody = "username=ann&password=s3cret";

// How a load ended, as its delegate heard it.
struct Outcome
{
    std::vector<int> statuses;
    std::size_t bodyBytes = 0;
    long error = 0; // 0: finished
    bool done = false;
};

class Listener : public ns::URLConnectionDelegate
{
public:
    void connectionDidReceiveResponse(ns::URLConnection&, const ns::Ref<ns::URLResponse>& response) override
    {
        if (auto http = ns::cast<ns::HTTPURLResponse>(response))
            outcome.statuses.push_back(http->statusCode());
        outcome.bodyBytes = 0;
    }
    void connectionDidReceiveData(ns::URLConnection&, const ns::Ref<ns::Data>& data) override
    {
        outcome.bodyBytes += data->length();
    }
    void connectionDidFailWithError(ns::URLConnection&, const ns::Ref<ns::Error>& error) override
    {
        outcome.error = error->code();
        outcome.done = true;
    }
    void connectionDidFinishLoading(ns::URLConnection&) override { outcome.done = true; }

    Outcome outcome;
};

ns::Ref<ns::MutableURLRequest> loginRequest(const std::string& url, const char* method, double timeout)
{
    auto request = ns::MutableURLRequest::requestWithURL(
        ns::URL::withString(url), ns::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, timeout);
    if (std::string(method) != "GET") {
        request->setHTTPMethod(method);
        request->setHTTPBody(ns::Data::withString(LoginBody));
    }
    return request;
}

// Starts the load on this thread's loop, as a sharer does, and runs the loop until it ends or `limit` real
// seconds pass.
std::shared_ptr<Listener> load(const ns::Ref<ns::URLRequest>& request, double limit = 10)
{
    auto listener = std::make_shared<Listener>();
    ns::URLConnection::connectionWithRequest(request, listener);
    ns::RunLoop::current().runUntil([&] { return listener->outcome.done; }, limit);
    return listener;
}

// The same load made synchronously, its body collected into a buffer.
Outcome loadIntoBuffer(const ns::Ref<ns::URLRequest>& request)
{
    std::vector<uint8_t> body;
    ns::Ref<ns::URLResponse> response;
    ns::Ref<ns::Error> error;
    ns::URLConnection::sendSynchronousRequest(request, &response, &error, body);
    Outcome outcome;
    if (auto http = ns::cast<ns::HTTPURLResponse>(response))
        outcome.statuses.push_back(http->statusCode());
    outcome.bodyBytes = body.size();
    outcome.error = error ? error->code() : 0;
    outcome.done = true;
    return outcome;
}

// Resident memory of this process, in bytes: now ("VmRSS") or at its peak ("VmHWM").
std::size_t residentBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// One gigabyte of zeros, gzip-compressed: about one megabyte on the wire.
const std::string& gzipBomb()
{
    static const std::string bomb = testkit::gzippedZeros(1024);
    return bomb;
}

// The servers a row may use, fresh for each row, so that no connection is kept from one row to the next.
struct Servers
{
    LoopbackServer origin;
    LoopbackServer other; // another origin: another port
    LoopbackServer tls;   // https, trusted
    testkit::RawServer raw;
};

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// The raw server answers a request with 200 MB of zeros.
std::string servesTwoHundredMegabytes(Servers& at)
{
    at.raw.start([](RawConnection& connection) {
        std::size_t length = std::size_t(200) << 20;
        if (connection.readRequest() &&
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n"))
            connection.sendZeros(length);
    });
    return at.raw.url("/add");
}

// The raw server answers a request with these bytes, then closes the connection as a server does when
// its reply is done.
std::function<std::string(Servers&)> answersAndCloses(std::string reply)
{
    return [reply](Servers& at) {
        at.raw.start([reply](RawConnection& connection) {
            if (connection.readRequest())
                connection.send(reply);
        });
        return at.raw.url("/add");
    };
}

TEST(HostileServer, EachMisbehaviourEndsInAReportAndTakesNothingAway)
{
    ns::ManualClockScope time;
    std::string tls = std::string(VELMO_FIXTURES) + "/network/tls/";
    ASSERT_TRUE(ns::TrustedCertificates::addFile(tls + "ca.pem"));

    struct Row
    {
        const char* name;
        // Scripts the servers; answers the URL to load.
        std::function<std::string(Servers&)> setUp;
        const char* method = "POST";
        double timeout = 30;
        long error = 0;          // 0: the load finishes
        int finalStatus = 0;     // the last status reported, 0 when none
        bool warmUp = false;     // one GET to the raw server first, whose connection is kept
        bool trickle = false;    // the clock passes the timeout while the server still sends
        bool inChild = false;    // loaded in a child process whose memory growth is measured
        bool intoBuffer = false; // a synchronous load into a buffer, as each call of the note client is
        bool browser = false;    // may be redirected to another origin, as a page of the web view may
        std::function<void(Servers&)> check = [](Servers&) {};
    };
    auto foundElsewhere = [](Servers& at) {
        at.origin.route("/login", ScriptedReply::redirect(at.other.url("/page"), 302));
        at.other.route("/page", ScriptedReply::text(200, "elsewhere"));
        return at.origin.url("/login");
    };
    const Row rows[] = {
        {.name = "307 to another origin",
         .setUp =
             [](Servers& at) {
                 at.origin.route("/login", ScriptedReply::redirect(at.other.url("/take"), 307));
                 return at.origin.url("/login");
             },
         .error = ns::URLErrorRedirectRefused,
         .finalStatus = 307,
         .check = [](Servers& at) { EXPECT_EQ(at.other.requestCount(), 0u); }},
        {.name = "308 to another origin",
         .setUp =
             [](Servers& at) {
                 at.origin.route("/login", ScriptedReply::redirect(at.other.url("/take"), 308));
                 return at.origin.url("/login");
             },
         .error = ns::URLErrorRedirectRefused,
         .finalStatus = 308,
         .check = [](Servers& at) { EXPECT_EQ(at.other.requestCount(), 0u); }},
        // A call to a service takes no other host's page for the service's answer.
        {.name = "302 to another origin",
         .setUp = foundElsewhere,
         .error = ns::URLErrorRedirectRefused,
         .finalStatus = 302,
         .check = [](Servers& at) { EXPECT_EQ(at.other.requestCount(), 0u); }},
        {.name = "302 to another origin, for a browser, goes there as a GET without the body",
         .setUp = foundElsewhere,
         .finalStatus = 200,
         .browser = true,
         .check =
             [](Servers& at) {
                 auto seen = at.other.requests();
                 ASSERT_EQ(seen.size(), 1u);
                 EXPECT_EQ(seen[0].method, "GET");
                 EXPECT_FALSE(contains(seen[0].body + seen[0].query, "s3cret"));
             }},
        {.name = "307 on the same origin sends the body again",
         .setUp =
             [](Servers& at) {
                 at.origin.route("/login", ScriptedReply::redirect("/signin", 307));
                 at.origin.route("/signin", ScriptedReply::text(201, "in"));
                 return at.origin.url("/login");
             },
         .finalStatus = 201,
         .check =
             [](Servers& at) {
                 auto seen = at.origin.requests();
                 ASSERT_EQ(seen.size(), 2u);
                 EXPECT_EQ(seen[1].body, LoginBody);
             }},
        {.name = "302 from https to http",
         .setUp =
             [](Servers& at) {
                 at.tls.route("/login", ScriptedReply::redirect(at.origin.url("/page"), 302));
                 return at.tls.url("/login");
             },
         .error = ns::URLErrorRedirectRefused,
         .finalStatus = 302,
         .check = [](Servers& at) { EXPECT_EQ(at.origin.requestCount(), 0u); }},
        {.name = "301 from https to http, a GET",
         .setUp =
             [](Servers& at) {
                 at.tls.route("/page", ScriptedReply::redirect(at.origin.url("/page"), 301));
                 return at.tls.url("/page");
             },
         .method = "GET",
         .error = ns::URLErrorRedirectRefused,
         .finalStatus = 301,
         .check = [](Servers& at) { EXPECT_EQ(at.origin.requestCount(), 0u); }},
        {.name = "307 from https to http",
         .setUp =
             [](Servers& at) {
                 at.tls.route("/login", ScriptedReply::redirect(at.origin.url("/login"), 307));
                 return at.tls.url("/login");
             },
         .error = ns::URLErrorRedirectRefused,
         .finalStatus = 307,
         .check = [](Servers& at) { EXPECT_EQ(at.origin.requestCount(), 0u); }},
        {.name = "gzip bomb",
         .setUp =
             [](Servers& at) {
                 at.raw.start([](RawConnection& connection) {
                     if (!connection.readRequest())
                         return;
                     const std::string& bomb = gzipBomb();
                     connection.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                     std::to_string(bomb.size()) + "\r\n\r\n");
                     connection.send(bomb);
                 });
                 return at.raw.url("/login");
             },
         .error = ns::URLErrorDataLengthExceedsMaximum,
         .finalStatus = 200,
         .inChild = true},
        {.name = "plain reply of 200 MB",
         .setUp = servesTwoHundredMegabytes,
         .error = ns::URLErrorDataLengthExceedsMaximum,
         .finalStatus = 200,
         .inChild = true},
        {.name = "plain reply of 200 MB, collected into a buffer",
         .setUp = servesTwoHundredMegabytes,
         .error = ns::URLErrorDataLengthExceedsMaximum,
         .finalStatus = 200,
         .inChild = true,
         .intoBuffer = true},
        {.name = "one byte at a time, for ever",
         .setUp =
             [](Servers& at) {
                 at.raw.start([](RawConnection& connection) {
                     if (!connection.readRequest())
                         return;
                     connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
                     for (int i = 0; i < 400 && connection.send("x"); ++i)
                         std::this_thread::sleep_for(std::chrono::milliseconds(25));
                 });
                 return at.raw.url("/add");
             },
         .timeout = 90,
         .error = ns::URLErrorTimedOut,
         .finalStatus = 200,
         .trickle = true},
        {.name = "a head, 7 of 1000 bytes, then a reset",
         .setUp =
             [](Servers& at) {
                 at.raw.start([](RawConnection& connection) {
                     if (!connection.readRequest())
                         return;
                     connection.send("HTTP/1.1 201 Created\r\nContent-Length: 1000\r\n\r\n1234567");
                     std::this_thread::sleep_for(std::chrono::milliseconds(100));
                     connection.reset();
                 });
                 return at.raw.url("/add");
             },
         .error = ns::URLErrorNetworkConnectionLost,
         .finalStatus = 201},
        {.name = "a head, 7 of 1000 bytes, then a close",
         .setUp = answersAndCloses("HTTP/1.1 201 Created\r\nContent-Length: 1000\r\n\r\n1234567"),
         .error = ns::URLErrorNetworkConnectionLost,
         .finalStatus = 201},
        {.name = "a chunked body cut short by a close",
         .setUp =
             answersAndCloses("HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n1234567\r\n"),
         .error = ns::URLErrorNetworkConnectionLost,
         .finalStatus = 201},
        {.name = "a length beyond 64 bits, two bytes and a close",
         .setUp =
             answersAndCloses("HTTP/1.1 201 Created\r\nContent-Length: 99999999999999999999999\r\n\r\nOK"),
         .error = ns::URLErrorBadServerResponse},
        {.name = "a kept connection closed unanswered",
         .setUp =
             [](Servers& at) {
                 at.raw.start([](RawConnection& connection) {
                     if (!connection.readRequest())
                         return;
                     if (connection.index() == 0) {
                         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                         connection.readRequest(); // then closes without a word
                     }
                 });
                 return at.raw.url("/add");
             },
         .error = ns::URLErrorNetworkConnectionLost,
         .warmUp = true,
         .check =
             [](Servers& at) {
                 int posts = 0;
                 for (const auto& request : at.raw.requests())
                     posts += request.rfind("POST ", 0) == 0;
                 EXPECT_EQ(posts, 1) << "the body went out once";
             }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ns::HTTPCookieStorage::shared().deleteAllCookies();
        Servers at;
        ASSERT_TRUE(at.origin.start());
        ASSERT_TRUE(at.other.start());
        ASSERT_TRUE(at.tls.startTLS(tls + "server-certificate.pem", tls + "server-key.pem"));
        std::string url = row.setUp(at);
        auto request = loginRequest(url, row.method, row.timeout);
        if (row.browser)
            request->setAllowsRedirectsToOtherOrigins(true);
        if (row.warmUp) {
            auto warm = load(loginRequest(at.raw.url("/warm"), "GET", row.timeout));
            ASSERT_TRUE(warm->outcome.done);
            ASSERT_EQ(warm->outcome.error, 0);
        }
        auto expect = [&row](const Outcome& outcome) {
            bool ok = outcome.done && outcome.error == row.error &&
                      (outcome.statuses.empty() ? 0 : outcome.statuses.back()) == row.finalStatus;
            if (row.error)
                ok = ok && outcome.bodyBytes <= ns::URLRequestDefaultMaximumResponseLength;
            return ok;
        };
        auto loadInChild = [&] {
            return row.intoBuffer ? loadIntoBuffer(request) : load(request, 60)->outcome;
        };
        if (row.inChild && !testkit::BoundedChild::boundsMemory()) {
            // Under AddressSanitizer a fork taken while the servers' threads allocate can leave the child
            // waiting for ever on the sanitizer's allocator, and its quarantine keeps freed memory resident:
            // the outcome is checked here, the memory where the bound applies.
            Outcome outcome = loadInChild();
            EXPECT_TRUE(expect(outcome)) << outcome.error;
        } else if (row.inChild) {
            // A child of its own, held to a gigabyte more than this process's size, measures the peak.
            std::size_t addressSpace = residentBytes("VmSize") + (std::size_t(1) << 30);
            auto outcome = testkit::BoundedChild::run(
                [&] {
                    std::size_t start = residentBytes("VmRSS");
                    Outcome outcome = loadInChild();
                    std::size_t grown = residentBytes("VmHWM") - start;
                    std::printf("%s: peak memory grew by %zu KiB\n", row.name, grown / 1024);
                    std::fflush(stdout);
                    return expect(outcome) && grown < (std::size_t(48) << 20);
                },
                {.cpuSeconds = 60, .addressSpaceBytes = addressSpace, .wallSeconds = 120});
            EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        } else if (row.trickle) {
            auto listener = std::make_shared<Listener>();
            ns::URLConnection::connectionWithRequest(request, listener);
            // Bytes keep coming in real time; the request still waits while the clock stands still...
            ns::RunLoop::current().runUntil([&] { return listener->outcome.done; }, 0.5);
            EXPECT_FALSE(listener->outcome.done);
            // ...and ends with the timeout once the clock passes it.
            time.advance(row.timeout + 1);
            ns::RunLoop::current().runUntil([&] { return listener->outcome.done; }, 2);
            EXPECT_TRUE(expect(listener->outcome)) << listener->outcome.error;
        } else {
            auto listener = load(request);
            EXPECT_TRUE(expect(listener->outcome))
                << "error " << listener->outcome.error << ", statuses " << listener->outcome.statuses.size();
        }
        row.check(at);
    }
    ns::TrustedCertificates::removeAdded();
}

} // namespace
