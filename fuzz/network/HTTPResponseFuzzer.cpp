// The HTTP response path: the input is what a server sends (status line, fields, a plain, chunked or
// compressed body), read once by the head reader alone and once by a real connection on this thread's
// loop. Its server is a local socket that the loop serves too: no port, no thread, no pause. The reply
// goes out in pieces whose size the first byte chooses, each read by the client before the next is
// written, so that every boundary (inside the status line, a field, a chunk's size, a compressed block)
// is met.
#include "foundation/Error.h"
#include "foundation/HTTPCookieStorage.h"
#include "foundation/RunLoop.h"
#include "foundation/URL.h"
#include "foundation/URLConnection.h"
#include "foundation/URLResponse.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/sockios.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// What the load heard, as a synchronous load collects it.
class Collector : public ns::URLConnectionDelegate
{
public:
    void connectionDidReceiveResponse(ns::URLConnection&, const ns::Ref<ns::URLResponse>& response) override
    {
        m_response = response;
        m_body.clear();
    }
    void connectionDidReceiveData(ns::URLConnection&, const ns::Ref<ns::Data>& data) override
    {
        m_body.insert(m_body.end(), data->bytes().begin(), data->bytes().end());
    }
    void connectionDidFailWithError(ns::URLConnection&, const ns::Ref<ns::Error>& error) override
    {
        m_error = error;
        m_failed = true;
        m_done = true;
    }
    void connectionDidFinishLoading(ns::URLConnection&) override { m_done = true; }

    bool m_done = false;
    bool m_failed = false;
    ns::Ref<ns::URLResponse> m_response;
    std::vector<uint8_t> m_body;
    ns::Ref<ns::Error> m_error;
};

// The server: a listening socket in the abstract namespace, served by this thread's loop. The first
// connection of an input gets the reply; a later one (a redirect's next hop) is closed unanswered.
class Server
{
public:
    Server()
    {
        std::string name = "velmo-http-fuzz-" + std::to_string(getpid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 8) != 0)
            __builtin_trap();
        ns::RunLoop::current().addSource(m_listener, POLLIN, [this](short) { accept(); });
        ns::URLConnection::setLocalSocketForCurrentThread(name);
    }

    // A new input: no connection yet.
    void begin() { m_connection = -1; }
    bool connected() const { return m_connection >= 0; }
    // Writes what the socket takes of `bytes`, after throwing away what the client sent: how much, or
    // nothing once the client has closed its end (it had heard enough).
    std::optional<std::size_t> write(std::string_view bytes)
    {
        char request[4096];
        while (recv(m_connection, request, sizeof request, MSG_DONTWAIT) > 0) {
        }
        ssize_t wrote = send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote >= 0)
            return static_cast<std::size_t>(wrote);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return std::nullopt;
    }
    // Whether the client has read all that was written.
    bool drained() const
    {
        int queued = 0;
        return ioctl(m_connection, SIOCOUTQ, &queued) != 0 || queued == 0;
    }
    // The reply has ended: a normal close on the wire.
    void finish() { shutdown(m_connection, SHUT_WR); }
    void end()
    {
        if (m_connection >= 0)
            close(m_connection);
        m_connection = -1;
    }

private:
    void accept()
    {
        for (int accepted; (accepted = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            if (m_connection < 0)
                m_connection = accepted;
            else
                close(accepted);
        }
    }

    int m_listener = -1;
    int m_connection = -1;
};

// A finished load's body is as long as its head said, where nothing between (a transfer or content
// coding, a status without a body) makes it otherwise: a reply cut short is no success, and a length that
// is not one length is never taken for "until the connection closes".
bool bodyMatchesHead(const ns::Ref<ns::URLResponse>& response, std::size_t bodyLength)
{
    auto http = ns::cast<ns::HTTPURLResponse>(response);
    if (!http || !http->valueForHTTPHeaderField("Content-Length"))
        return true;
    if (http->expectedContentLength() < 0)
        return false;
    if (http->valueForHTTPHeaderField("Transfer-Encoding") ||
        http->valueForHTTPHeaderField("Content-Encoding") || http->statusCode() == 204 ||
        http->statusCode() == 304)
        return true;
    return static_cast<uint64_t>(http->expectedContentLength()) == bodyLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    ns::HTTPResponseHeadParser head;
    if (head.parse(input) == ns::HTTPResponseHeadParser::State::Complete) {
        ns::HTTPURLResponse response(ns::URL::withString("http://127.0.0.1/"), head.statusCode(),
                                     head.fields());
        (void)response.valueForHTTPHeaderField("content-type");
        (void)response.expectedContentLength();
    }

    static Server server;
    server.begin();
    auto request =
        ns::MutableURLRequest::requestWithURL(ns::URL::withString("http://127.0.0.1:8080/fuzz"),
                                              ns::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 2);
    // A bound of its own, low enough that a bomb costs little time before it meets it.
    request->setMaximumResponseLength(64 * 1024);
    auto collector = std::make_shared<Collector>();
    ns::URLConnection::connectionWithRequest(request, collector);
    // The limits are real time, for a client that stops, which the load's own deadline ends first.
    auto& loop = ns::RunLoop::current();
    loop.runUntil([&] { return collector->m_done || server.connected(); }, 5);
    std::size_t sent = 0;
    for (int pieces = 0; server.connected() && !collector->m_done && sent < input.size(); ++pieces) {
        auto wrote = server.write(input.substr(sent, pieces < 64 ? piece : input.size()));
        if (!wrote)
            break;
        sent += *wrote;
        loop.runUntil([&] { return collector->m_done || server.drained(); }, 5);
    }
    if (server.connected())
        server.finish();
    loop.runUntil([&] { return collector->m_done; }, 5);
    server.end();

    if (!collector->m_done)
        __builtin_trap(); // every load ends
    if (collector->m_failed ? !collector->m_error : !collector->m_response)
        __builtin_trap(); // a failure always says why, and a success has a response
    if (collector->m_body.size() > request->maximumResponseLength())
        __builtin_trap(); // no reply grows past the bound
    if (!collector->m_failed && !bodyMatchesHead(collector->m_response, collector->m_body.size()))
        __builtin_trap(); // a body cut short is no success
    ns::HTTPCookieStorage::shared().deleteAllCookies();
    return 0;
}
