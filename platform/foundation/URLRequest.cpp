/*
 * Builds and edits HTTP requests. A URLRequest holds the URL, cache policy, timeout, method, body,
 * cookie and redirect settings, and an ordered list of header name and value pairs matched without
 * regard to ASCII case. MutableURLRequest's setters reject text that could break the request line
 * or forge a header, and ignore it without reporting. mutableCopy and copy rebuild a request
 * through those same setters.
 */
#include "foundation/URLRequest.h"

#include "foundation/Ascii.h"
#include "foundation/Dictionary.h"
#include "foundation/Format.h"
#include "foundation/String.h"

namespace ns {
namespace {

// Header names and values go on the wire as given: a line break inside one would forge another header.
bool isSafe(std::string_view text)
{
    // The NUL test is separate because the string literal handed to find_first_of ends at its
    // first NUL, so a NUL can never be part of that set.
    return text.find_first_of("\r\n") == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

} // namespace

URLRequest::URLRequest(Ref<ns::URL> url, URLRequestCachePolicy policy, TimeInterval timeout)
    : m_url(std::move(url)), m_cachePolicy(policy), m_timeout(timeout)
{
}

Ref<URLRequest> URLRequest::requestWithURL(Ref<ns::URL> url)
{
    return make<URLRequest>(std::move(url));
}

Ref<URLRequest> URLRequest::requestWithURL(Ref<ns::URL> url, URLRequestCachePolicy policy,
                                           TimeInterval timeout)
{
    return make<URLRequest>(std::move(url), policy, timeout);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const
{
    // The first pair whose name matches wins, so asking for "content-type" finds a stored
    // "Content-Type".
    for (const auto& [name, value] : m_headers)
        if (equalsIgnoringAsciiCase(name, field))
            return value;
    return std::nullopt;
}

Ref<Dictionary> URLRequest::allHTTPHeaderFields() const
{
    // Names become keys exactly as they are stored. setValue keeps a single entry per name,
    // ignoring case, so no key is lost.
    auto fields = MutableDictionary::make();
    for (const auto& [name, value] : m_headers)
        fields->setObject(String::make(value), name);
    return fields;
}

Ref<MutableURLRequest> URLRequest::mutableCopy() const
{
    // Every field is copied through the setters, so the copy passes the same checks. The copy
    // starts with no headers, so each addValue below simply sets its field.
    auto copy = make<MutableURLRequest>(m_url, m_cachePolicy, m_timeout);
    copy->setHTTPMethod(m_method);
    copy->setHTTPBody(m_body);
    copy->setHTTPShouldHandleCookies(m_handleCookies);
    copy->setMaximumResponseLength(m_maximumResponseLength);
    copy->setAllowsRedirectsToOtherOrigins(m_allowsRedirectsToOtherOrigins);
    for (const auto& [name, value] : m_headers)
        copy->addValue(value, name);
    return copy;
}

std::string URLRequest::description() const
{
    return format("<%s %s %s>", className().c_str(), m_method.c_str(), URLString().c_str());
}

Ref<MutableURLRequest> MutableURLRequest::requestWithURL(Ref<ns::URL> url)
{
    return make<MutableURLRequest>(std::move(url));
}

Ref<MutableURLRequest> MutableURLRequest::requestWithURL(Ref<ns::URL> url, URLRequestCachePolicy policy,
                                                         TimeInterval timeout)
{
    return make<MutableURLRequest>(std::move(url), policy, timeout);
}

void MutableURLRequest::setHTTPMethod(std::string method)
{
    // A method is a token; anything else would corrupt the request line.
    if (method.empty() || method.find_first_of(" \t\r\n") != std::string::npos || !isSafe(method))
        return;
    m_method = std::move(method);
}

void MutableURLRequest::setValue(std::optional<std::string> value, std::string_view field)
{
    // A colon in a name would split the "Name: value" line in a different place.
    if (field.empty() || !isSafe(field) || field.find(':') != std::string_view::npos)
        return;
    if (value && !isSafe(*value))
        return;
    for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
        if (!equalsIgnoringAsciiCase(it->first, field))
            continue;
        // When value is nothing, the field is removed. The loop returns right after the erase, so
        // the invalidated iterator is never used again.
        if (value)
            it->second = std::move(*value);
        else
            m_headers.erase(it);
        return;
    }
    if (value)
        m_headers.emplace_back(std::string(field), std::move(*value));
}

void MutableURLRequest::addValue(const std::string& value, std::string_view field)
{
    if (auto existing = valueForHTTPHeaderField(field)) {
        // An existing "gzip" plus "br" gives "gzip, br". If the joined value is rejected, the old
        // value stays.
        setValue(*existing + ", " + value, field);
        return;
    }
    setValue(value, field);
}

void MutableURLRequest::setAllHTTPHeaderFields(const Dictionary* fields)
{
    // The list is cleared first, so a null dictionary leaves no headers. Keys or values that are
    // not strings are skipped.
    m_headers.clear();
    if (!fields)
        return;
    fields->enumerateKeysAndObjects([this](const Id& key, const Id& value, bool&) {
        const std::string* name = stringValue(key);
        const std::string* text = stringValue(value);
        if (name && text)
            setValue(*text, *name);
    });
}

Id MutableURLRequest::copy() const
{
    // Even an immutable request copies to a mutable one.
    return mutableCopy();
}

} // namespace ns
