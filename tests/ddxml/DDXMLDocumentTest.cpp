/*
 * Exercises DDXMLDocument's parsing and printing through gtest tables, each row run under
 * SCOPED_TRACE so a failure names its case. A board built in memory is printed under each output
 * option, parsed back and printed again to check that the text is stable. Other tests feed the
 * initialisers bad input, raw bytes, read callbacks and DTDs full of entities. Failures come back
 * as errors in DDXMLErrorDomain. DDXMLNode also keeps the last error and its position for the
 * thread that parsed, so those tests read it right after the failing call.
 */
#include "ddxml/DDXMLDocument.h"
#include "ddxml/DDXMLElement.h"
#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <thread>

namespace {

// Parses and checks, as non-fatal expectations, that the text gave a document and no error.
// Callers still test the result before using it, since a failed parse returns null here.
ns::Ref<DDXMLDocument> parse(const std::string& text)
{
    ns::Ref<ns::Error> error;
    auto document = DDXMLDocument::initWithXMLString(text, 0, &error);
    EXPECT_TRUE(document) << text;
    EXPECT_FALSE(error);
    return document;
}

// A small board: text with the characters that must be escaped, attributes in a given order, empty
// elements and a nested tile.
ns::Ref<DDXMLElement> board()
{
    // Each child shows one printing rule. "title" needs & and < escaped, and "parameters" is
    // empty, so its form depends on DDXMLNodeCompactEmptyElement. "center" holds attributes added
    // y before x, "badge" has an attribute value with a quote, and the nested "floor" carries
    // non-ASCII text.
    auto floor = DDXMLNode::elementWithName("floor");
    floor->addChild(DDXMLNode::elementWithName("background", "image001.png"));
    floor->addChild(DDXMLNode::elementWithName("title", "Tom & Jerry <3"));
    floor->addChild(DDXMLNode::elementWithName("parameters", ""));
    auto center = DDXMLNode::elementWithName("center");
    center->addAttribute(DDXMLNode::attributeWithName("y", "85.000000"));
    center->addAttribute(DDXMLNode::attributeWithName("x", "160.000000"));
    floor->addChild(center);
    auto badge = DDXMLNode::elementWithName("badge");
    badge->addAttributeWithName("string", "a&b<c\"d");
    floor->addChild(badge);
    auto child = DDXMLNode::elementWithName("floor");
    child->addChild(DDXMLNode::elementWithName("title", "Åsa"));
    floor->addChild(child);
    return floor;
}

} // namespace

TEST(DDXMLDocument, BoardRoundTripsUnderEveryOption)
{
    struct Row
    {
        const char* name;
        unsigned options;
        const char* emptyElement;
        bool lines;
    };
    // Each row pairs an option with the form an empty element takes and with whether the output
    // has line breaks. Only pretty printing adds newlines, and no option writes an XML declaration
    // for an element.
    const Row rows[] = {
        {"plain", 0, "<parameters></parameters>", false},
        {"compact empty elements", DDXMLNodeCompactEmptyElement, "<parameters/>", false},
        {"pretty print", DDXMLNodePrettyPrint, "<parameters></parameters>", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh board is built for each row, so printing under one option cannot affect the
        // next.
        std::string text = board()->XMLStringWithOptions(row.options);
        EXPECT_NE(text.find(row.emptyElement), std::string::npos) << text;
        EXPECT_NE(text.find("<title>Tom &amp; Jerry &lt;3</title>"), std::string::npos) << text;
        // Attributes print in the order they were added, y first, not sorted.
        EXPECT_NE(text.find("<center y=\"85.000000\" x=\"160.000000\""), std::string::npos) << text;
        EXPECT_EQ(text.find("<?xml"), std::string::npos);
        EXPECT_EQ(text.find('\n') != std::string::npos, row.lines) << text;
        // Not even pretty printing ends the text with a newline, which lets the reprint at the end
        // of the loop compare equal.
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back())));

        auto document = parse(text);
        ASSERT_TRUE(document);
        auto root = document->rootElement();
        ASSERT_TRUE(root);
        // No blank text nodes: every child is an element.
        EXPECT_EQ(root->childCount(), 6u);
        auto children = root->children();
        for (const auto& child : *children)
            EXPECT_EQ(ns::cast<DDXMLNode>(child)->kind(), DDXMLElementKind);
        EXPECT_EQ(root->elementForName("title")->stringValue(), "Tom & Jerry <3");
        EXPECT_EQ(root->elementForName("parameters")->stringValue(), "");
        EXPECT_EQ(root->elementForName("badge")->attributeForName("string")->stringValue(), "a&b<c\"d");
        auto attributes = root->elementForName("center")->attributes();
        ASSERT_EQ(attributes->count(), 2u);
        EXPECT_EQ(attributes->objectAs<DDXMLNode>(0)->name(), "y");
        EXPECT_EQ(root->elementForName("floor")->elementForName("title")->stringValue(), "Åsa");
        // Printing the parsed document again gives the same text.
        EXPECT_EQ(root->XMLStringWithOptions(row.options), text);
    }
}

TEST(DDXMLDocument, PrettyPrintPutsEachChildOnItsOwnLine)
{
    // The whitespace between elements is dropped on parsing, so only b and c count as children.
    auto document = parse("<a>\n   <b/>\n   <c>x</c>\n</a>");
    EXPECT_EQ(document->rootElement()->childCount(), 2u);
    // Pretty printing indents each child two spaces. Without the compact option it writes the
    // empty b as an open and close tag pair.
    EXPECT_EQ(document->rootElement()->XMLStringWithOptions(DDXMLNodePrettyPrint),
              "<a>\n  <b></b>\n  <c>x</c>\n</a>");
    EXPECT_EQ(document->rootElement()->XMLStringWithOptions(DDXMLNodeCompactEmptyElement),
              "<a><b/><c>x</c></a>");
}

TEST(DDXMLDocument, TextNodeOutputKeepsItsSpaces)
{
    // Leading and trailing spaces of a text node are printed as they are; only the ampersand is
    // escaped.
    auto text = DDXMLNode::textWithStringValue("  a & b  ");
    EXPECT_EQ(text->XMLString(), "  a &amp; b  ");
    auto element = DDXMLNode::elementWithName("e", "  a  ");
    EXPECT_EQ(element->XMLString(), "<e>  a  </e>");
}

TEST(DDXMLDocument, ParseFailuresGiveTheirCodes)
{
    struct Row
    {
        const char* name;
        std::string text;
        long code;
    };
    // Code 0 is for empty input and 1 for each malformed row; the null-data call after the loop
    // also gives 0.
    const Row rows[] = {
        {"empty", "", 0},
        {"unclosed element", "<a><b></a>", 1},
        {"not XML", "hello", 1},
        {"two roots", "<a/><b/>", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ns::Ref<ns::Error> error;
        EXPECT_FALSE(DDXMLDocument::initWithXMLString(row.text, 0, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), "DDXMLErrorDomain");
        EXPECT_EQ(error->code(), row.code);
    }
    ns::Ref<ns::Error> error;
    // Null data of length 0 fails like empty text and still fills in the error.
    EXPECT_FALSE(DDXMLDocument::initWithData(nullptr, 0, &error));
    EXPECT_EQ(error->code(), 0);
}

// A string is text already: its bytes are read as UTF-8 whatever encoding its declaration names, so that
// no declared encoding makes mark-up of them. Bytes are decoded as their declaration says.
TEST(DDXMLDocument, AStringIsReadAsTheUtf8ItIsWhateverItsDeclarationSays)
{
    struct Row
    {
        const char* encoding;
        std::string body;           // the root element's content, after the declaration
        std::string asString;       // the root's text when parsed from the string
        std::size_t elementsAsData; // element children of the root when parsed from its bytes
        std::string asData;         // the root's text then
    };
    // UTF-7 row: read from the string, its body stays literal text with no b element, while read
    // as data under its declaration the row expects one b and the text "x". ISO-8859-1 row: from
    // data, the two UTF-8 bytes of é are taken as two Latin-1 characters, each re-encoded as two
    // bytes, so "caf" is followed by four bytes.
    const Row rows[] = {
        {"UTF-7", "+ADw-b+AD4-x+ADw-/b+AD4-", "+ADw-b+AD4-x+ADw-/b+AD4-", 1, "x"},
        {"ISO-8859-1", "caf\xc3\xa9", "caf\xc3\xa9", 0, "caf\xc3\x83\xc2\xa9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding);
        // The declaration comes first, so it is what names the encoding for both readings.
        std::string text =
            std::string("<?xml version=\"1.0\" encoding=\"") + row.encoding + "\"?><r>" + row.body + "</r>";
        auto fromString = parse(text);
        ASSERT_TRUE(fromString);
        EXPECT_EQ(fromString->rootElement()->elementsForName(std::string("b"))->count(), 0u);
        EXPECT_EQ(fromString->rootElement()->stringValue(), row.asString);

        // As data, the same text is decoded the way its declaration says, unlike
        // initWithXMLString. A null error pointer is accepted.
        auto fromData = DDXMLDocument::initWithData(ns::Data::withString(text), 0, nullptr);
        ASSERT_TRUE(fromData);
        EXPECT_EQ(fromData->rootElement()->elementsForName(std::string("b"))->count(), row.elementsAsData);
        EXPECT_EQ(fromData->rootElement()->stringValue(), row.asData);
    }
}

TEST(DDXMLDocument, LastErrorStaysReadableAfterTheParse)
{
    ns::Ref<ns::Error> error;
    // The b is never closed, and the input ends before a is closed.
    EXPECT_FALSE(DDXMLDocument::initWithXMLString("<a><b></a>", 0, &error));
    // A later parse that succeeds leaves the earlier failure in place.
    parse("<ok/>");
    // lastError survives the successful parse above and is not cleared by it.
    auto last = DDXMLNode::lastError();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->domain(), "DDXMLErrorDomain");
    // libxml2's last word on that input: the document ended inside an element.
    EXPECT_EQ(last->code(), XML_ERR_TAG_NOT_FINISHED);
    std::string message = last->localizedDescription();
    EXPECT_NE(message.find("Premature end of data in tag a"), std::string::npos) << message;
    // The description carries the parser's message text, with no trailing whitespace kept.
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.back())));

    // The error starts out non-null, so a null result proves the other thread read a fresh, empty
    // slot: the last error is kept per thread.
    ns::Ref<ns::Error> otherThread = ns::Error::make("unset", -1);
    std::thread([&] { otherThread = DDXMLNode::lastError(); }).join();
    EXPECT_FALSE(otherThread);
}

TEST(DDXMLDocument, ParsesThroughReadCallbacks)
{
    struct Source
    {
        std::string text;
        std::size_t offset = 0;
        bool closed = false;
    };
    // Hands over at most three bytes per call, clamped to the buffer length and to what remains.
    // It returns 0 once the text is used up, which ends the input.
    auto read = [](void* context, char* buffer, int length) -> int {
        auto* source = static_cast<Source*>(context);
        // A few bytes at a time, so that the parser asks again.
        std::size_t count = std::min<std::size_t>(
            {static_cast<std::size_t>(length), 3, source->text.size() - source->offset});
        std::memcpy(buffer, source->text.data() + source->offset, count);
        source->offset += count;
        return static_cast<int>(count);
    };
    // Records that the parser closed the source; the test checks this after a successful parse.
    auto close = [](void* context) -> int {
        static_cast<Source*>(context)->closed = true;
        return 0;
    };
    Source good{"<a>\n <b>x</b>\n</a>"};
    ns::Ref<ns::Error> error;
    auto document = DDXMLDocument::initWithReadIO(read, close, &good, 0, &error);
    ASSERT_TRUE(document);
    EXPECT_TRUE(good.closed);
    // Only b counts: the newline and space around it are not kept as text children.
    EXPECT_EQ(document->rootElement()->childCount(), 1u);

    Source bad{"<a>"};
    // "<a>" alone is never closed, so the parse fails with code 1, as the malformed strings do.
    EXPECT_FALSE(DDXMLDocument::initWithReadIO(read, close, &bad, 0, &error));
    EXPECT_EQ(error->code(), 1);
}

TEST(DDXMLDocument, RootElementAndDeclaration)
{
    // A document with no root element is allowed, and its version still defaults to "1.0".
    auto empty = DDXMLDocument::initWithRootElement(nullptr);
    EXPECT_FALSE(empty->rootElement());
    EXPECT_EQ(empty->version(), "1.0");

    auto document = DDXMLDocument::initWithRootElement(DDXMLNode::elementWithName("r"));
    document->setStandalone(true);
    document->setVersion("1.1");
    EXPECT_TRUE(document->isStandalone());
    // A document prints its declaration first, with version, UTF-8 encoding and standalone="yes",
    // then a newline and the root.
    EXPECT_EQ(document->XMLString(),
              "<?xml version=\"1.1\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r></r>");
    EXPECT_EQ(document->XMLData()->view(), document->XMLString());
    EXPECT_EQ(document->rootElement()->rootDocument()->kind(), DDXMLDocumentKind);
    // The root element sits one level below its document, at level 1.
    EXPECT_EQ(document->rootElement()->level(), 1u);
}

TEST(DDXMLDocument, NeverLoadsOutsideContentAndBoundsEntities)
{
    struct Row
    {
        const char* name;
        std::string text;
    };
    // Each row would pull in outside content or grow without bound if the parser allowed it: a
    // file entity, an external DTD on a local port, and nested entities. Each of these is built
    // from sixteen of the one before, so g stands for 16^6 = 16,777,216 copies of a's text, and
    // the root holds five g references.
    const Row rows[] = {
        {"external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"},
        {"external DTD", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a>&y;</a>"},
        {"entity expansion",
         "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><a>&g;&g;&g;&g;&g;</a>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ns::Ref<ns::Error> error;
        auto document = DDXMLDocument::initWithXMLString(row.text, 0, &error);
        // Refusing the document outright is an accepted outcome; only a parse that succeeds is
        // checked for what it loaded.
        if (!document)
            continue;
        auto value = document->rootElement()->stringValue();
        ASSERT_TRUE(value);
        // "root:" is text found in that system file, so its absence shows the external entity was
        // not read in.
        EXPECT_EQ(value->find("root:"), std::string::npos);
        // The limit of one million bytes is far below what full expansion of the last row would
        // give.
        EXPECT_LT(value->size(), 1000000u);
        EXPECT_EQ(document->rootElement()->XMLString().find("root:"), std::string::npos);
    }
}

TEST(DDXMLDocument, ReadingTextBoundsWhatEntityReferencesExpandTo)
{
    std::string references;
    for (int i = 0; i < 1000; ++i)
        references += "&e;";
    // The big entity is 54 KiB, 55,296 bytes, so a thousand references would expand to 55,296,000
    // bytes, far past the 1,048,576-byte (1 << 20) bound. "hi" gives only 2,000 bytes.
    const std::string big(54 * 1024, 'x');
    struct Row
    {
        const char* name;
        std::string entity;
        bool bounded;
    };
    const Row rows[] = {
        {"a small entity", "hi", false},
        {"a large entity referenced a thousand times", big, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "<!DOCTYPE a [<!ENTITY e \"" + row.entity + "\">]><a>start<b>" + references +
                           "</b><![CDATA[cdata]]>end</a>";
        ns::Ref<ns::Error> error;
        auto document = DDXMLDocument::initWithXMLString(text, 0, &error);
        ASSERT_TRUE(document) << (error ? error->description() : "");
        EXPECT_TRUE(document->hasDocumentType());
        // Captures the log lines written while the value is read, which is where the bound is
        // reported.
        ns::LogCapture log;
        auto value = document->rootElement()->stringValue();
        ASSERT_TRUE(value);
        // The document's own text is always there, around what the references gave.
        EXPECT_EQ(value->rfind("start", 0), 0u);
        // The last eight characters are the CDATA text and the trailing "end", so the text after
        // the references is kept.
        EXPECT_EQ(value->substr(value->size() - 8), "cdataend");
        auto fromReferences = document->rootElement()->elementForName("b")->stringValue();
        ASSERT_TRUE(fromReferences);
        // With the bound, the result is at most 1,048,576 bytes and within one entity of that, at
        // least 993,280 bytes here.
        if (row.bounded) {
            EXPECT_LE(fromReferences->size(), std::size_t(1) << 20);
            EXPECT_GE(fromReferences->size(), (std::size_t(1) << 20) - row.entity.size());
            EXPECT_TRUE(log.contains("entity references expand beyond 1048576 bytes"));
        } else {
            std::string all;
            for (int i = 0; i < 1000; ++i)
                all += row.entity;
            // Below the bound, every reference expands in full and nothing is logged.
            EXPECT_EQ(*fromReferences, all);
            EXPECT_TRUE(log.lines().empty());
        }
        // Written out, the references stay references.
        EXPECT_LT(document->rootElement()->XMLString().size(), text.size());
    }
    // Without a DOCTYPE, there is no document type to report.
    EXPECT_FALSE(DDXMLDocument::initWithXMLString("<a>plain</a>", 0, nullptr)->hasDocumentType());
}

TEST(DDXMLDocument, TheLastParseErrorSaysWhere)
{
    struct Row
    {
        const char* text;
        int line;
        int column;
    };
    const Row rows[] = {
        {"<a>\n  <b></c>\n</a>", 2, 10},
        {"<a>\n\n\n<", 4, 2},
        {"hello", 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_FALSE(DDXMLDocument::initWithXMLString(row.text, 0, nullptr));
        // The position is read right after the failing call, since it belongs to the last parse
        // error.
        auto where = DDXMLNode::lastErrorPosition();
        ASSERT_TRUE(where);
        EXPECT_EQ(where->line, row.line);
        EXPECT_EQ(where->column, row.column);
    }
}
