/*
 * Turns a received HTTP response head into response objects, and reads such heads line by line.
 * HTTPResponseHeadParser checks the status line, bounds the head's size and field count, and keeps
 * fields in arrival order; an empty line completes the head, and any failure sticks until reset.
 * HTTPURLResponse keeps those raw fields and derives MIME type, charset and expected length from
 * them once, at construction. Its lookups join repeated fields with ", " by case-blind name, and
 * the dictionary view is built lazily, at most once, from the same raw fields.
 */
#include "foundation/URLResponse.h"

#include "foundation/Ascii.h"
#include "foundation/Dictionary.h"
#include "foundation/Format.h"
#include "foundation/String.h"
#include "foundation/Text.h"

namespace ns {
namespace {

// Controls, space, DEL and every byte above ASCII fail the first test; the listed separators fail
// the second.
bool isTokenCharacter(unsigned char c)
{
    if (c <= 32 || c >= 127)
        return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
}

// Header fields keyed by name without regard to case, in the order first received.
class HeaderDictionary : public Dictionary
{
public:
    // Repeated names merge into the first-seen entry and keep its spelling: "Accept: a" then
    // "accept: b" give one entry "Accept" with "a, b". m_objects is built afterwards, so its index
    // i always matches m_entries[i], which objectForKey relies on.
    explicit HeaderDictionary(std::vector<std::pair<std::string, std::string>> fields)
    {
        for (auto& [name, value] : fields) {
            bool merged = false;
            for (auto& entry : m_entries) {
                if (equalsIgnoringAsciiCase(entry.first, name)) {
                    entry.second += ", " + value;
                    merged = true;
                    break;
                }
            }
            if (!merged)
                m_entries.emplace_back(std::move(name), std::move(value));
        }
        for (auto& [name, value] : m_entries)
            m_objects.emplace_back(String::make(name), String::make(value));
    }

    std::size_t count() const override { return m_objects.size(); }

    Id objectForKey(const Id& key) const override
    {
        const std::string* name = stringValue(key);
        // A key that gives no text finds nothing, as does a name that is not present.
        if (!name)
            return nullptr;
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (equalsIgnoringAsciiCase(m_entries[i].first, *name))
                return m_objects[i].second;
        return nullptr;
    }

    void enumerateKeysAndObjects(const Visitor& visit) const override
    {
        bool stop = false;
        for (const auto& [key, value] : m_objects) {
            // Visits in first-received order; the visitor sets stop to end the walk early.
            visit(key, value, stop);
            if (stop)
                return;
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
    Entries m_objects;
};

// Joins every value whose name matches without regard to case, in received order. It returns
// nothing when no field matches, so an empty value still differs from an absent field.
std::optional<std::string> findField(const HTTPURLResponse::HeaderFields& fields, std::string_view name)
{
    std::optional<std::string> joined;
    for (const auto& [key, value] : fields) {
        if (!equalsIgnoringAsciiCase(key, name))
            continue;
        if (joined)
            *joined += ", " + value;
        else
            joined = value;
    }
    return joined;
}

// The body length a head announces: URLResponseUnknownLength when it names none, nothing when what it
// names is not one length (not digits alone, beyond 63 bits, or values that differ). Such a length cannot
// be trusted to end the body, nor be read as "until the connection closes".
std::optional<int64_t> announcedLength(const HTTPURLResponse::HeaderFields& fields)
{
    // Empty until the first element; every later element must equal that first number.
    std::optional<int64_t> length;
    for (const auto& [name, value] : fields) {
        if (!equalsIgnoringAsciiCase(name, "Content-Length"))
            continue;
        // "Content-Length: 42, 42" repeats one length, as a field sent twice does.
        for (const std::string& element : split(value, ",")) {
            std::string_view digits = trimBlanks(element);
            // An element that is empty or only blanks is not a length.
            if (digits.empty())
                return std::nullopt;
            int64_t number = 0;
            for (char c : digits) {
                // The test runs before multiplying, so number grows only while number * 10 + digit
                // stays within INT64_MAX: "9223372036854775808" fails instead of wrapping. A sign,
                // an inner blank or any other non-digit fails as well.
                if (!isAsciiDigit(c) || number > (INT64_MAX - (c - '0')) / 10)
                    return std::nullopt;
                number = number * 10 + (c - '0');
            }
            if (length && *length != number)
                return std::nullopt;
            length = number;
        }
    }
    // A head with no Content-Length field at all announces no length.
    return length.value_or(URLResponseUnknownLength);
}

} // namespace

URLResponse::URLResponse(Ref<ns::URL> url, std::string mimeType, int64_t expectedContentLength,
                         std::string textEncodingName)
    : m_url(std::move(url)), m_mimeType(std::move(mimeType)), m_expectedContentLength(expectedContentLength),
      m_textEncodingName(std::move(textEncodingName))
{
}

namespace {

struct ContentFacts
{
    std::string mimeType;
    std::string encoding;
    int64_t length = URLResponseUnknownLength;
};

ContentFacts contentFacts(const HTTPURLResponse::HeaderFields& fields)
{
    ContentFacts facts;
    // Example: "Text/HTML; Charset=\"UTF-8\"" gives type "text/html" and encoding "utf-8".
    // Parameters without "=" or not named charset are skipped; a repeated charset takes the last
    // value.
    if (auto type = findField(fields, "Content-Type")) {
        auto pieces = split(*type, ";");
        if (!pieces.empty())
            facts.mimeType = toLowerAscii(trimBlanks(pieces[0]));
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            std::string_view piece = trimBlanks(pieces[i]);
            auto equals = piece.find('=');
            if (equals == std::string_view::npos ||
                !equalsIgnoringAsciiCase(trimBlanks(piece.substr(0, equals)), "charset"))
                continue;
            std::string_view value = trimBlanks(piece.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            facts.encoding = toLowerAscii(value);
        }
    }
    // A length that is not one value is recorded as unknown here, not as an error.
    facts.length = announcedLength(fields).value_or(URLResponseUnknownLength);
    return facts;
}

} // namespace

HTTPURLResponse::HTTPURLResponse(Ref<ns::URL> url, int statusCode, HeaderFields fields)
    : URLResponse(std::move(url), {}, URLResponseUnknownLength, {}), m_statusCode(statusCode),
      m_rawFields(std::move(fields))
{
    // The base starts with an empty type and an unknown length; filling them from m_rawFields
    // keeps them in step with the stored fields.
    ContentFacts facts = contentFacts(m_rawFields);
    m_mimeType = facts.mimeType;
    m_textEncodingName = facts.encoding;
    m_expectedContentLength = facts.length;
}

Ref<Dictionary> HTTPURLResponse::allHeaderFields() const
{
    // The first call builds the dictionary; concurrent first callers wait for that single build,
    // and every later call returns the same object.
    std::call_once(m_allHeaderFieldsMade,
                   [this] { m_allHeaderFields = make<HeaderDictionary>(m_rawFields); });
    return m_allHeaderFields;
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const
{
    return findField(m_rawFields, field);
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    // Listed codes get their own phrase; other codes fall to their hundred class, and anything
    // outside 100–599 is "unknown".
    switch (statusCode) {
    case 200:
        return "no error";
    case 201:
        return "created";
    case 204:
        return "no content";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 304:
        return "not modified";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 500:
        return "internal server error";
    case 503:
        return "service unavailable";
    default:
        break;
    }
    if (statusCode >= 100 && statusCode < 200)
        return "informational";
    if (statusCode >= 200 && statusCode < 300)
        return "success";
    if (statusCode >= 300 && statusCode < 400)
        return "redirected";
    if (statusCode >= 400 && statusCode < 500)
        return "client error";
    if (statusCode >= 500 && statusCode < 600)
        return "server error";
    return "unknown";
}

std::string HTTPURLResponse::description() const
{
    return format("<%s %s status %d>", className().c_str(), URLString().c_str(), m_statusCode);
}

// MARK: HTTPResponseHeadParser

void HTTPResponseHeadParser::reset()
{
    // Clears every field, so the same parser can read a fresh head.
    m_state = State::NeedMore;
    m_haveStatus = false;
    m_statusCode = 0;
    m_bytes = 0;
    m_fields.clear();
}

HTTPResponseHeadParser::State HTTPResponseHeadParser::fail()
{
    // Failed is sticky: addLine returns it unchanged until reset.
    m_state = State::Failed;
    return m_state;
}

HTTPResponseHeadParser::State HTTPResponseHeadParser::addLine(std::string_view line)
{
    // Once Complete or Failed, further lines are ignored.
    if (m_state != State::NeedMore)
        return m_state;
    // Counted before CR LF is stripped, so line endings count toward MaximumHeadBytes.
    m_bytes += line.size();
    if (m_bytes > MaximumHeadBytes)
        return fail();
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos)
        return fail();

    if (!m_haveStatus) {
        // "HTTP/1.1 200 OK", "HTTP/2 404"
        if (line.substr(0, 5) != "HTTP/")
            return fail();
        auto space = line.find(' ');
        // Needs a space followed by at least three characters: "HTTP/1.1 200" is the shortest
        // status line that passes; "HTTP/1.1 20" fails.
        if (space == std::string_view::npos || space + 4 > line.size())
            return fail();
        std::string_view code = line.substr(space + 1, 3);
        int value = 0;
        for (char c : code) {
            if (c < '0' || c > '9')
                return fail();
            value = value * 10 + (c - '0');
        }
        // The code must end at a space or at the line's end, so "HTTP/1.1 2000" fails while
        // "HTTP/1.1 200 OK" gives 200. Codes below 100, such as "099", fail next.
        if (space + 4 < line.size() && line[space + 4] != ' ')
            return fail();
        if (value < 100)
            return fail();
        m_statusCode = value;
        m_haveStatus = true;
        return m_state;
    }

    if (line.empty()) {
        // Fails on values that differ ("42, 43") or are not digits; a head with no Content-Length
        // still completes.
        if (!announcedLength(m_fields))
            return fail();
        m_state = State::Complete;
        return m_state;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // A folded line continues the previous field's value.
        if (m_fields.empty())
            return fail();
        // Example: "X: a" followed by " b" makes the value "a b". A blank continuation line
        // changes nothing.
        std::string_view more = trimBlanks(line);
        if (!more.empty()) {
            std::string& value = m_fields.back().second;
            if (!value.empty())
                value.push_back(' ');
            value.append(more);
        }
        return m_state;
    }
    auto colon = line.find(':');
    // Such lines still count toward the byte limit.
    if (colon == std::string_view::npos || colon == 0)
        return m_state; // not a field: skipped, as lenient clients do
    std::string_view name = line.substr(0, colon);
    // A name holding a space or separator, such as "Bad Name: x", is skipped like a line without a
    // colon.
    for (char c : name)
        if (!isTokenCharacter(static_cast<unsigned char>(c)))
            return m_state;
    // Only kept fields count, so the 1001st kept field fails the head.
    if (m_fields.size() >= MaximumFieldCount)
        return fail();
    // The value loses surrounding blanks; the name is stored as sent.
    m_fields.emplace_back(std::string(name), std::string(trimBlanks(line.substr(colon + 1))));
    return m_state;
}

HTTPResponseHeadParser::State HTTPResponseHeadParser::parse(std::string_view head)
{
    // Each line keeps its LF; a last piece without LF is still passed as a line. Whatever follows
    // a completed or failed head is not read.
    while (m_state == State::NeedMore && !head.empty()) {
        auto end = head.find('\n');
        std::string_view line = end == std::string_view::npos ? head : head.substr(0, end + 1);
        head.remove_prefix(line.size());
        addLine(line);
    }
    return m_state;
}

} // namespace ns
