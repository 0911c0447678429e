// Sharers against a service that misbehaves, driven as a user drives them: velmo runs a script whose
// sign-in is answered well and whose share meets the misbehaviour; the screen must tell the failure, the
// password and the session must stay home, and velmo must not grow with the reply.
#include "VelmoRun.h"
#include "testing/LoopbackServer.h"
#include "testing/RawServer.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using testkit::RawConnection;
using testkit::RawServer;

constexpr const char* Password = "s3cret";

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.rfind(prefix, 0) == 0;
}

TEST(HostileServiceScript, AMisbehavingServiceNeverShowsSavedNorTakesThePassword)
{
    const std::string bomb = testkit::gzippedZeros(256);
    struct Row
    {
        const char* name;
        // Answers the bookmark (the login check is answered before); `other` is another origin.
        std::function<void(RawConnection&, const RawServer& other)> add;
        int adds = 1;      // bookmarks the service receives
        bool slow = false; // the failure comes only once the device's clock passes the timeout
    };
    const Row rows[] = {
        {"307 to another origin",
         [](RawConnection& connection, const RawServer& other) {
             connection.send("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + other.url("/api/add") +
                             "\r\nContent-Length: 0\r\n\r\n");
         }},
        {"308 to another origin",
         [](RawConnection& connection, const RawServer& other) {
             connection.send("HTTP/1.1 308 Permanent Redirect\r\nLocation: " + other.url("/api/add") +
                             "\r\nContent-Length: 0\r\n\r\n");
         }},
        // Followed, these would fetch the other host's page without the bookmark and call it saved.
        {"303 to another origin",
         [](RawConnection& connection, const RawServer& other) {
             connection.send("HTTP/1.1 303 See Other\r\nLocation: " + other.url("/done") +
                             "\r\nContent-Length: 0\r\n\r\n");
         }},
        {"302 to another origin",
         [](RawConnection& connection, const RawServer& other) {
             connection.send("HTTP/1.1 302 Found\r\nLocation: " + other.url("/done") +
                             "\r\nContent-Length: 0\r\n\r\n");
         }},
        {"gzip bomb",
         [&bomb](RawConnection& connection, const RawServer&) {
             connection.send("HTTP/1.1 201 Created\r\nContent-Encoding: gzip\r\nContent-Length: " +
                             std::to_string(bomb.size()) + "\r\n\r\n");
             connection.send(bomb);
         }},
        {"plain reply of 200 MB",
         [](RawConnection& connection, const RawServer&) {
             std::size_t length = std::size_t(200) << 20;
             connection.send("HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(length) +
                             "\r\n\r\n");
             connection.sendZeros(length);
         }},
        {"one byte at a time",
         [](RawConnection& connection, const RawServer&) {
             connection.send("HTTP/1.1 201 Created\r\nContent-Length: 100000\r\n\r\n");
             for (int i = 0; i < 400 && connection.send("x"); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(25));
         },
         1, true},
        {"a head, 7 of 1000 bytes, then a reset",
         [](RawConnection& connection, const RawServer&) {
             connection.send("HTTP/1.1 201 Created\r\nContent-Length: 1000\r\n\r\n1234567");
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             connection.reset();
         }},
        {"a length beyond 64 bits, two bytes and a close",
         [](RawConnection& connection, const RawServer&) {
             connection.send("HTTP/1.1 201 Created\r\nContent-Length: 99999999999999999999999\r\n\r\nOK");
         }},
        {"the connection closed unanswered", [](RawConnection&, const RawServer&) {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        RawServer other;
        ASSERT_TRUE(other.start([](RawConnection& connection) {
            while (connection.readRequest())
                connection.send("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nOK");
        }));
        RawServer service;
        ASSERT_TRUE(service.start([&](RawConnection& connection) {
            while (auto request = connection.readRequest()) {
                if (startsWith(*request, "POST /api/authenticate")) {
                    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK");
                    continue;
                }
                row.add(connection, other);
                return;
            }
        }));
        std::string base = "http://127.0.0.1:" + std::to_string(service.port());
        // A trickle is seen to its end by moving the device's clock past the request's 90 s.
        std::string script = "share SHKInstapaper http://example.com/page A page\nwait 1\ntype bob\n"
                             "tap 207 141\ntype " +
                             std::string(Password) + "\npress Login\n";
        script += row.slow ? "wait 95\n" : "await There was a problem saving to Instapaper.\n";
        script += "dump\n";
        VelmoRun run = runScript(home, script, {.config = settingsFile(home, {{"instapaperURL", base}})});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("Saved!"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("There was a problem saving to Instapaper."), std::string::npos) << run.out;
        int adds = 0;
        for (const auto& request : service.requests())
            adds += startsWith(request, "POST /api/add");
        EXPECT_EQ(adds, row.adds) << "the bookmark went out once";
        EXPECT_TRUE(other.requests().empty()) << "the password stayed with the service";
        EXPECT_LT(run.peakBytes, std::size_t(400) << 20);
    }
}

// A service that answers a call with a redirect to another origin (the same server named "localhost")
// has not taken it, whichever class makes the call: the feed reader's token fetch and share (which carry
// the session), the micro-blogging service's request token and status, the read-later bookmark signed by
// xAuth and the social network's feed post. The user is told it failed, and the other origin is never
// asked, so its reply is taken for no token and no saved share.
TEST(HostileServiceScript, ARedirectToAnotherOriginIsNoSavedShareAndLeavesTheSessionHome)
{
    using testkit::ScriptedReply;
    const std::string refused = "The server redirected the request to a place it may not be sent.";
    const ScriptedReply token = ScriptedReply::text(200, "oauth_token=t0k3n&oauth_token_secret=s3cret");
    const std::string logIn = "wait 1\ntype bob\ntap 207 141\ntype pw\npress Login\n";
    const std::vector<std::pair<std::string, std::string>> reader = {{"googleReaderURL", ""},
                                                                     {"googleReaderSecureURL", ""}};
    const std::vector<std::pair<std::string, ScriptedReply>> readerReplies = {
        {"/accounts/ClientLogin", ScriptedReply::text(200, "SID=sid-9f3\nLSID=lsid-7c1\nAuth=auth-5e2\n")},
        {"/reader/api/0/token", ScriptedReply::text(200, "edit-1")},
        {"/reader/api/0/item/edit", ScriptedReply::text(200, "OK")}};
    const std::string shareReader = "share SHKGoogleReader http://example.com/page A page\n" + logIn +
                                    "await Send to Google Reader\npress Send to Google Reader\n";
    const std::string readerFailure = "The service encountered an error. Please try again later.";
    const char* session = "GoogleLogin auth=auth-5e2";
    struct Row
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;  // "" and "/..." name the service
        std::vector<std::pair<std::string, ScriptedReply>> replies; // its answers to the other calls
        std::string redirected;                                     // the path answered with the redirect
        int status;
        std::string script; // its last line awaits the failure
        std::string failure;
        const char* options = "";
        const char* authorization = nullptr; // sent with the redirected call
    };
    const Row rows[] = {
        {"the feed reader's token answered with a 302", reader, readerReplies, "/reader/api/0/token", 302,
         shareReader, readerFailure, "", session},
        {"the feed reader's share answered with a 303", reader, readerReplies, "/reader/api/0/item/edit", 303,
         shareReader, readerFailure, "", session},
        {"the feed reader's share answered with a 301", reader, readerReplies, "/reader/api/0/item/edit", 301,
         shareReader, readerFailure, "", session},
        {"the micro-blogging status answered with a 302",
         {{"twitterAPIURL", ""},
          {"twitterConsumerKey", "k"},
          {"twitterSecret", "s"},
          {"forcePreIOS5TwitterAccess", "<true/>"},
          {"twitterUseXAuth", "<integer>1</integer>"}},
         {{"/oauth/access_token", token}},
         "/1/statuses/update.json",
         302,
         "share SHKTwitter http://example.com/page A page\n" + logIn +
             "await Send to Twitter\npress Send to Twitter\n",
         refused},
        // The other origin's answer would be taken for the request token.
        {"the micro-blogging request token answered with a 302",
         {{"twitterAPIURL", ""},
          {"twitterConsumerKey", "k"},
          {"twitterSecret", "s"},
          {"forcePreIOS5TwitterAccess", "<true/>"}},
         {},
         "/oauth/request_token",
         302,
         "share SHKTwitter http://example.com/page A page\nawait Request Error\n",
         refused,
         "--web network"},
        {"the read-later bookmark signed by xAuth answered with a 302",
         {{"readabilityURL", ""}, {"readabilityConsumerKey", "k"}, {"readabilitySecret", "s"}},
         {{"/api/rest/v1/oauth/access_token/", token}},
         "/api/rest/v1/bookmarks/",
         302,
         "share SHKReadability http://example.com/page A page\n" + logIn +
             "await Send to Readability\npress Send to Readability\n",
         refused},
        {"the social network's feed post answered with a 302",
         {{"facebookAppId", "1234"}, {"facebookDialogURL", "/m"}, {"facebookGraphURL", "/graph"}},
         {{"/m/dialog/oauth",
           ScriptedReply::redirect("fbconnect://success#access_token=TOKEN-1&expires_in=0")}},
         "/graph/me/feed",
         302,
         "sharetext SHKFacebook Hello\nawait Send to Facebook\npress Send to Facebook\n",
         refused,
         "--web network --multitasking off"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        testkit::LoopbackServer service;
        ASSERT_TRUE(service.start());
        for (const auto& [path, reply] : row.replies)
            service.route(path, reply);
        // The same server under another name: another origin, whose every answer would look like success.
        std::string elsewhere = "http://localhost:" + std::to_string(service.port()) + "/moved";
        service.route(row.redirected, ScriptedReply::redirect(elsewhere + row.redirected, row.status));
        service.route(std::string("/moved") + row.redirected, token);
        auto settings = row.settings;
        for (auto& [key, value] : settings)
            if (value.empty() || value[0] == '/')
                value = service.baseURL() + value;

        VelmoRun run = runScript(home, row.script + "await " + row.failure + "\nwait 1\ndump\n",
                                 {.config = settingsFile(home, settings), .options = row.options});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        EXPECT_EQ(run.out.find("Saved!"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"" + row.failure + "\""), std::string::npos) << run.out;

        // The redirected call was the last the service received, and nothing went to the other origin.
        auto requests = service.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().path, row.redirected);
        if (row.authorization) {
            EXPECT_EQ(requests.back().header("Authorization"), row.authorization);
        }
        for (const auto& request : requests)
            EXPECT_NE(request.path.rfind("/moved", 0), 0u) << request.target;
    }
}

} // namespace
