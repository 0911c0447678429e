/*
 * Runs one asynchronous HTTP request through a URL connection whose delegate is the request
 * itself, keeping the response, the body and the finish state under one mutex. start resets the
 * state of a run, builds the request and opens the connection. The connection callbacks record the
 * response, append data and mark a failure. finish then decides success from the status and the
 * failure flag, and calls the selector once on the delegate it takes out. Derived values (the
 * UTF-8 result and the header copy) are cached and cleared when a new response or new data
 * arrives.
 */
#include "sharing/core/SHKRequest.h"

#include "foundation/Dictionary.h"
#include "foundation/Format.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/URL.h"
#include "foundation/URLRequest.h"

SHKRequest::SHKRequest(ns::Ref<ns::URL> url, std::optional<std::string> params,
                       std::optional<std::string> method, ns::Id delegate,
                       SHKRequestSelector isFinishedSelector)
    : m_url(std::move(url)), m_params(std::move(params)), m_method(std::move(method)),
      m_delegate(std::move(delegate)), m_isFinishedSelector(std::move(isFinishedSelector))
{
}

ns::Ref<SHKRequest> SHKRequest::create(ns::Ref<ns::URL> url, std::optional<std::string> params,
                                       ns::Id delegate, SHKRequestSelector isFinishedSelector,
                                       std::optional<std::string> method, bool autostart)
{
    auto request = ns::Factory<SHKRequest>::make(std::move(url), std::move(params), std::move(method),
                                                 std::move(delegate), std::move(isFinishedSelector));
    // With autostart, the connection may already be open, or a failed finish already posted,
    // before the caller receives the reference.
    if (autostart)
        request->start();
    return request;
}

void SHKRequest::start()
{
    ns::Ref<ns::MutableURLRequest> request;
    {
        std::lock_guard lock(m_mutex);
        // Every field of a run is reset here, so a request can be started again: clearing
        // m_finished lets finish call the selector once more.
        m_data.clear();
        m_result.reset();
        m_response = nullptr;
        m_headers = nullptr;
        m_finished = false;
        m_success = false;
        // The caches are bypassed on both sides, so each start reaches the service; the timeout is
        // Timeout, 90 seconds.
        request = ns::MutableURLRequest::requestWithURL(
            m_url, ns::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, Timeout);
        if (m_headerFields)
            request->setAllHTTPHeaderFields(m_headerFields.get());
        // The method goes with the body: without one the request is a plain GET, whatever it names.
        if (m_params) {
            if (m_method && !m_method->empty())
                request->setHTTPMethod(*m_method);
            request->setHTTPBody(ns::Data::withString(*m_params));
        }
    }
    // The connection is made outside the lock; the lock is taken again only to store it, null when
    // the request had no URL.
    ns::Ref<ns::URLConnection> connection;
    if (request->URL())
        connection = ns::URLConnection::connectionWithRequest(request, self<SHKRequest>());
    {
        std::lock_guard lock(m_mutex);
        m_connection = connection;
    }
    if (connection)
        return;
    // Nothing could go out: tell the delegate as a failed connection would, after the caller has kept
    // the request.
    ns::RunLoop::current().post([self = self<SHKRequest>()] { self->finish(); });
}

std::optional<std::string> SHKRequest::getResult()
{
    std::lock_guard lock(m_mutex);
    // m_result has two layers: an empty outer optional means not yet computed, and an empty inner
    // one means the bytes were not valid UTF-8. A body holding byte 0xFF is cached as nothing and
    // stays so until new data resets the cache.
    if (!m_result) {
        std::string_view bytes(reinterpret_cast<const char*>(m_data.data()), m_data.size());
        if (ns::isValidUtf8(bytes))
            m_result = std::optional<std::string>(std::string(bytes));
        else
            m_result = std::optional<std::string>();
    }
    return *m_result;
}

ns::Ref<ns::URL> SHKRequest::url() const
{
    std::lock_guard lock(m_mutex);
    return m_url;
}

void SHKRequest::setURL(ns::Ref<ns::URL> url)
{
    std::lock_guard lock(m_mutex);
    m_url = std::move(url);
}

std::optional<std::string> SHKRequest::params() const
{
    std::lock_guard lock(m_mutex);
    return m_params;
}

void SHKRequest::setParams(std::optional<std::string> params)
{
    std::lock_guard lock(m_mutex);
    m_params = std::move(params);
}

std::optional<std::string> SHKRequest::method() const
{
    std::lock_guard lock(m_mutex);
    return m_method;
}

void SHKRequest::setMethod(std::optional<std::string> method)
{
    std::lock_guard lock(m_mutex);
    m_method = std::move(method);
}

ns::Ref<ns::Dictionary> SHKRequest::headerFields() const
{
    std::lock_guard lock(m_mutex);
    return m_headerFields;
}

void SHKRequest::setHeaderFields(ns::Ref<ns::Dictionary> fields)
{
    std::lock_guard lock(m_mutex);
    m_headerFields = std::move(fields);
}

ns::Id SHKRequest::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void SHKRequest::setDelegate(ns::Id delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

SHKRequestSelector SHKRequest::isFinishedSelector() const
{
    std::lock_guard lock(m_mutex);
    return m_isFinishedSelector;
}

void SHKRequest::setIsFinishedSelector(SHKRequestSelector selector)
{
    std::lock_guard lock(m_mutex);
    m_isFinishedSelector = std::move(selector);
}

ns::Ref<ns::URLConnection> SHKRequest::connection() const
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

ns::Ref<ns::HTTPURLResponse> SHKRequest::response() const
{
    std::lock_guard lock(m_mutex);
    return m_response;
}

ns::Ref<ns::MutableDictionary> SHKRequest::headers() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made once per response; connectionDidReceiveResponse clears it so that the next
    // call copies the new response's fields.
    if (!m_headers && m_response)
        m_headers = m_response->allHeaderFields()->mutableCopy();
    return m_headers;
}

ns::Ref<ns::Data> SHKRequest::data() const
{
    std::lock_guard lock(m_mutex);
    return ns::Data::make(m_data);
}

int SHKRequest::statusCode() const
{
    std::lock_guard lock(m_mutex);
    return m_response ? m_response->statusCode() : 0;
}

bool SHKRequest::answered() const
{
    std::lock_guard lock(m_mutex);
    // A response followed by a connection failure counts as not answered, even with status 200.
    return m_response && !m_failed;
}

void SHKRequest::connectionDidReceiveResponse(ns::URLConnection&, const ns::Ref<ns::URLResponse>& response)
{
    std::lock_guard lock(m_mutex);
    // ns::cast gives null for a response that is not HTTP, so the status then reads as 0.
    m_response = ns::cast<ns::HTTPURLResponse>(response);
    m_headers = nullptr; // copied from the response when first asked for
    // A body that came before a redirect's final response is not the answer.
    m_data.clear();
    m_result.reset();
}

void SHKRequest::connectionDidReceiveData(ns::URLConnection&, const ns::Ref<ns::Data>& data)
{
    if (!data)
        return;
    std::lock_guard lock(m_mutex);
    // Each chunk is appended in arrival order and drops any cached result, since the text must be
    // rebuilt over the longer body.
    m_data.insert(m_data.end(), data->bytes().begin(), data->bytes().end());
    m_result.reset();
}

void SHKRequest::connectionDidFailWithError(ns::URLConnection&, const ns::Ref<ns::Error>&)
{
    {
        std::lock_guard lock(m_mutex);
        // m_failed is set before finish runs, so finish reports no success even when a 200
        // response came first.
        m_failed = true;
    }
    finish();
}

void SHKRequest::connectionDidFinishLoading(ns::URLConnection&)
{
    finish();
}

void SHKRequest::finish()
{
    ns::Id delegate;
    SHKRequestSelector selector;
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as a failure arriving after finish already ran, returns here without
        // calling the delegate again.
        if (m_finished)
            return;
        m_finished = true;
        int status = m_response ? m_response->statusCode() : 0;
        // A reply cut short, too large or too slow is no success, whatever its head said.
        m_success = !m_failed && (status == 200 || status == 201);
        // Taken out first, so that the delegate may let go of this request inside the call.
        delegate = std::move(m_delegate);
        m_delegate = nullptr;
        selector = m_isFinishedSelector;
    }
    // This reference keeps the request alive through the selector call, even if the delegate drops
    // its own last reference to it.
    auto keepAlive = self<SHKRequest>();
    // The selector's return value, false for a delegate of another class, is not used.
    if (delegate && selector)
        selector(*delegate, *this);
}

std::string SHKRequest::description() const
{
    std::lock_guard lock(m_mutex);
    int status = m_response ? m_response->statusCode() : 0;
    std::string_view bytes(reinterpret_cast<const char*>(m_data.data()), m_data.size());
    std::optional<std::string> body;
    // The body is shown only when it is valid UTF-8; otherwise body stays empty, as the url does
    // when there is none.
    if (ns::isValidUtf8(bytes))
        body = std::string(bytes);
    return ns::format("method: %@\nurl: %@\nparams: %@\nresponse: %i (%@)\ndata: %@", m_method,
                      m_url ? std::optional<std::string>(m_url->absoluteString()) : std::nullopt, m_params,
                      status, ns::HTTPURLResponse::localizedStringForStatusCode(status), body);
}
