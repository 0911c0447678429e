// The note service's transport against servers on 127.0.0.1: what one flush sends, what it reads back, and
// the text of each failure.

#include "notes/transport/THTTPClient.h"

#include "foundation/URL.h"
#include "testing/ClosedPort.h"
#include "testing/LoopbackServer.h"

#include <thrift/transport/TTransportException.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using apache::thrift::transport::TTransportException;
using testkit::ClosedPort;
using testkit::LoopbackServer;
using testkit::ScriptedReply;

namespace {

void write(THTTPClient& transport, const std::string& bytes)
{
    // The transport takes a raw pointer and a 32-bit length, so the string's bytes are passed as
    // they are, embedded NULs included.
    transport.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

std::string readAll(THTTPClient& transport)
{
    std::string out;
    // Three bytes is smaller than any reply used here, so a six-byte reply needs two reads and
    // "earlier reply" needs five; this covers replies that span several reads.
    uint8_t buffer[3];
    // The loop ends when a read returns zero, which is how the end of the reply shows; a transport
    // with no reply ends it at once and gives "".
    while (uint32_t got = transport.read(buffer, sizeof buffer))
        out.append(reinterpret_cast<char*>(buffer), got);
    return out;
}

std::shared_ptr<THTTPClient> clientFor(const std::string& url)
{
    return THTTPClient::initWithURL(ns::URL::withString(url));
}

// The failure's text, or "" when the flush went through.
std::string flushFailure(THTTPClient& transport)
{
    // Only transport exceptions are caught, so any other exception from the flush still fails the
    // test.
    try {
        transport.flush();
    } catch (const TTransportException& exception) {
        return exception.what();
    }
    return "";
}

} // namespace

TEST(THTTPClient, FlushPostsWhatWasWrittenAndReadsTheReply)
{
    LoopbackServer server;
    // The reply holds a NUL in the middle, so reading it back checks that no step treats the body
    // as a C string.
    server.route("/store", ScriptedReply::text(200, std::string("re\0ply", 6)));
    ASSERT_TRUE(server.start());
    auto transport = clientFor(server.url("/store"));

    // Two writes before one flush must arrive as a single body, "he\0llo", six bytes with the NUL
    // kept.
    write(*transport, std::string("he\0", 3));
    write(*transport, "llo");
    transport->flush();

    auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->body, std::string("he\0llo", 6));
    EXPECT_EQ(request->header("Content-Type"), "application/x-thrift");
    EXPECT_EQ(request->header("Accept"), "application/x-thrift");
    EXPECT_EQ(request->header("User-Agent"), "Cocoa/THTTPClient");
    EXPECT_EQ(readAll(*transport), std::string("re\0ply", 6));

    // The next flush sends only what came after the last one, and its reply replaces the first.
    server.route("/store", ScriptedReply::text(200, "second"));
    // After the first reply was read to its end, this write starts a fresh body; the server must
    // see "again" and not "he\0lloagain".
    write(*transport, "again");
    transport->flush();
    // Exactly two requests prove that each flush makes one POST and reading makes none.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.lastRequest()->body, "again");
    EXPECT_EQ(readAll(*transport), "second");
}

TEST(THTTPClient, EachFailureHasItsOwnTextAndLeavesNothingToRead)
{
    struct Row
    {
        const char* name;
        std::function<std::string(LoopbackServer& plain, LoopbackServer& tls, const ClosedPort& closed)> url;
        double timeout;
        std::string failure;
    };
    // VELMO_FIXTURES is a build-time macro; the certificate and key under it serve the TLS server,
    // which the client must refuse.
    const std::string fixtures = std::string(VELMO_FIXTURES) + "/network/tls/";
    // Another origin, which would answer whatever reached it.
    LoopbackServer elsewhere;
    // Started once, outside the loop, so the redirect row has a live target; the check after the
    // loop proves the client never followed it.
    ASSERT_TRUE(elsewhere.start());
    elsewhere.route("/store", ScriptedReply::text(200, "another host's reply"));
    const Row rows[] = {
        {"status 500",
         [](LoopbackServer& plain, LoopbackServer&, const ClosedPort&) {
             plain.route("/store", ScriptedReply::text(500, "broken"));
             return plain.url("/store");
         },
         5, "Bad response from HTTP server: 500"},
        {"status 201: only 200 carries a reply",
         [](LoopbackServer& plain, LoopbackServer&, const ClosedPort&) {
             plain.route("/store", ScriptedReply::text(201, "created"));
             return plain.url("/store");
         },
         5, "Bad response from HTTP server: 201"},
        {"status 204",
         [](LoopbackServer& plain, LoopbackServer&, const ClosedPort&) {
             plain.route("/store", ScriptedReply::text(204, ""));
             return plain.url("/store");
         },
         5, "Bad response from HTTP server: 204"},
        {"status 404",
         [](LoopbackServer& plain, LoopbackServer&, const ClosedPort&) { return plain.url("/nowhere"); }, 5,
         "Bad response from HTTP server: 404"},
        {"a redirect to another origin",
         [&elsewhere](LoopbackServer& plain, LoopbackServer&, const ClosedPort&) {
             // A 303 to a different port on the same host counts as another origin, and the flush
             // must fail rather than fetch from it.
             plain.route("/store", ScriptedReply::redirect(elsewhere.url("/store"), 303));
             return plain.url("/store");
         },
         5, "Could not make HTTP request"},
        {"connection refused",
         [](LoopbackServer&, LoopbackServer&, const ClosedPort& closed) {
             // The closed port has nothing listening, so the connection is refused instead of
             // hanging.
             return "http://127.0.0.1:" + std::to_string(closed.port()) + "/store";
         },
         5, "Could not make HTTP request"},
        {"certificate that does not verify",
         [](LoopbackServer&, LoopbackServer& tls, const ClosedPort&) {
             tls.route("/store", ScriptedReply::text(200, "reply"));
             return tls.url("/store");
         },
         5, "Could not make HTTP request"},
        {"no reply within the timeout",
         [](LoopbackServer& plain, LoopbackServer&, const ClosedPort&) {
             // The stalled reply never answers; the row's timeout of 0.3 seconds keeps the test
             // quick while still showing that the timeout ends the flush.
             plain.route("/store", ScriptedReply::stalled());
             return plain.url("/store");
         },
         0.3, "Could not make HTTP request"},
        {"not an address", [](LoopbackServer&, LoopbackServer&, const ClosedPort&) { return std::string(); },
         5, "Could not make HTTP request"},
        {"not HTTP",
         [](LoopbackServer&, LoopbackServer&, const ClosedPort&) { return std::string("ftp://127.0.0.1/x"); },
         5, "Could not make HTTP request"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh servers for each row keep one row's routes from reaching the next; every row
        // starts both, even when its URL uses neither.
        LoopbackServer plain;
        LoopbackServer tls;
        ClosedPort closed;
        ASSERT_TRUE(plain.start());
        ASSERT_TRUE(tls.startTLS(fixtures + "certificate.pem", fixtures + "key.pem"));
        // A port of zero would mean nothing was reserved, and the refused-connection row would
        // then aim at the wrong place.
        ASSERT_NE(closed.port(), 0);
        auto transport = clientFor(row.url(plain, tls, closed));
        // The timeout is set before the flush, since it governs the request that the flush sends.
        transport->setTimeoutInterval(row.timeout);
        write(*transport, "request");
        EXPECT_EQ(flushFailure(*transport), row.failure);
        // Whatever the failure, nothing of a reply is left to read, not even the text that a 500
        // or 201 carried.
        EXPECT_EQ(readAll(*transport), "");
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST(THTTPClient, AFailedFlushDropsTheEarlierReply)
{
    LoopbackServer server;
    server.route("/store", ScriptedReply::text(200, "earlier reply"));
    ASSERT_TRUE(server.start());
    auto transport = clientFor(server.url("/store"));
    // A flush with nothing written still posts an empty body and keeps "earlier reply" unread.
    transport->flush();

    server.route("/store", ScriptedReply::text(503, "busy"));
    write(*transport, "lost");
    // The failure must also discard that unread earlier reply, which the empty read below checks.
    EXPECT_EQ(flushFailure(*transport), "Bad response from HTTP server: 503");
    EXPECT_EQ(readAll(*transport), "");

    // Nor is what the failed request carried sent again.
    server.route("/store", ScriptedReply::text(200, "ok"));
    write(*transport, "new");
    transport->flush();
    // The body holds only "new", so the bytes of the failed request were dropped and not queued
    // again.
    EXPECT_EQ(server.lastRequest()->body, "new");
}

TEST(THTTPClient, BorrowingPastTheEndOfTheReplyEndsTheReading)
{
    LoopbackServer server;
    server.route("/store", ScriptedReply::text(200, "abcdef"));
    ASSERT_TRUE(server.start());
    auto transport = clientFor(server.url("/store"));
    transport->flush();

    uint32_t length = 4;
    // Asking for 4 bytes returns a pointer into the reply and widens the length to everything
    // available, here all 6 bytes of "abcdef".
    const uint8_t* borrowed = transport->borrow(nullptr, &length);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(borrowed), 4), "abcd");
    // Consuming 4 leaves "ef", two bytes.
    transport->consume(4);

    length = 3;
    try {
        // Asking for 3 when only 2 remain must throw END_OF_FILE rather than return a shorter
        // buffer.
        transport->borrow(nullptr, &length);
        ADD_FAILURE() << "borrowed more than the reply holds";
    } catch (const TTransportException& exception) {
        EXPECT_EQ(exception.getType(), TTransportException::END_OF_FILE);
    }
    // Consuming past the end throws as well and must not move the position, since "ef" is still
    // read whole below.
    EXPECT_THROW(transport->consume(3), TTransportException);
    EXPECT_EQ(readAll(*transport), "ef");
}
