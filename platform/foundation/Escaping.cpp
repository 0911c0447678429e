/*
 * Escapes and unescapes text for two formats: percent escapes for URLs and entities for XML.
 * Percent escaping decides each byte from a fixed ASCII set plus the caller's two sets, and either
 * copies it or writes three characters. Unescaping checks each "%" for two hexadecimal digits,
 * then checks the decoded whole as UTF-8. Both XML routines skip by cannotHoldAt's length, so
 * escaped writing and plain dropping leave out the same characters.
 */
#include "foundation/Escaping.h"

#include "foundation/Ascii.h"
#include "foundation/Text.h"

namespace ns {
namespace {

// The fixed set that addingPercentEscapes keeps. Only bytes below 0x80 reach it, because of the
// short-circuit in the caller's test.
bool isUnreservedOrReserved(unsigned char c)
{
    return isAsciiAlphanumeric(static_cast<char>(c)) ||
           std::string_view("-_.!~*'();/?:@&=+$,").find(static_cast<char>(c)) != std::string_view::npos;
}

// How many bytes at `at` make a character that no XML 1.0 document can hold (a control but tab, line feed
// and carriage return; U+FFFE or U+FFFF), or 0 when the byte there starts no such character.
std::size_t cannotHoldAt(std::string_view text, std::size_t at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
        return 1;
    // U+FFFE and U+FFFF, as UTF-8.
    if (byte == 0xEF && text.size() - at >= 3 && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE)
        return 3;
    // Reached for everything else, such as EF BF BD: the mask above accepts only BE and BF as
    // third bytes, so just two three-byte sequences are skipped. The size test keeps the two reads
    // inside the text.
    return 0;
}

} // namespace

std::string addingPercentEscapes(std::string_view text, std::string_view charactersToLeaveUnescaped,
                                 std::string_view legalURLCharactersToBeEscaped)
{
    std::string out;
    // Every byte is either copied or tripled, so the output is never shorter than the input.
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Only ASCII can be left alone; the bytes of other characters are always escaped.
        bool keep = byte < 0x80 && (isUnreservedOrReserved(byte) ||
                                    charactersToLeaveUnescaped.find(c) != std::string_view::npos);
        // The escape set wins over both other sets: passing "/" here turns "a/b" into "a%2Fb".
        if (keep && legalURLCharactersToBeEscaped.find(c) != std::string_view::npos)
            keep = false;
        if (keep) {
            out += c;
        } else {
            // Each byte is escaped alone: "é", as UTF-8 C3 A9, becomes "%C3%A9".
            out += '%';
            out += upperHexDigits[byte >> 4];
            out += upperHexDigits[byte & 0x0F];
        }
    }
    return out;
}

bool hasValidPercentEscapes(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // Fewer than three characters from here, as in "50%" or "%4", cannot hold a full escape.
        if (text.size() - i < 3)
            return false;
        if (hexDigitValue(text[i + 1]) < 0 || hexDigitValue(text[i + 2]) < 0)
            return false;
        // Steps over the two digits, so a digit is never taken for a new "%"; "%25" stays one
        // escape.
        i += 2;
    }
    return true;
}

std::optional<std::string> replacingPercentEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (text.size() - i < 3)
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Bytes are decoded one at a time, so a character split over escapes, like %C3%A9, is only
        // judged once the whole text is built.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!isValidUtf8(out))
        return std::nullopt;
    return out;
}

void appendXMLEscaped(std::string& out, std::string_view text, bool quotes)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::size_t skipped = cannotHoldAt(text, i)) {
            // `skipped` is 1 or 3; one less is added because the loop's own increment adds the
            // last byte.
            i += skipped - 1;
            continue;
        }
        char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            // Outside attributes a double quote needs no entity. Apostrophes are never escaped, so
            // an attribute written with this must be quoted with double quotes.
            out += quotes ? "&quot;" : "\"";
            break;
        default:
            out += c;
        }
    }
}

std::string droppingCharactersXMLCannotHold(std::string_view text, std::size_t* dropped)
{
    std::string out;
    out.reserve(text.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::size_t skipped = cannotHoldAt(text, i)) {
            // Counts characters, not bytes: U+FFFF adds one to `dropped` though it spans three
            // bytes.
            ++count;
            i += skipped - 1;
            continue;
        }
        out += text[i];
    }
    if (dropped)
        *dropped = count;
    return out;
}

} // namespace ns
