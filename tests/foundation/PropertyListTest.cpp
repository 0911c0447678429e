/*
 * Checks the property list reader and writer. It reads a fixture in XML and in binary form into
 * typed values, writes it back as XML and reads it again, and compares exact XML output. It
 * round-trips values at numeric, date and text edges and refuses values that are not property
 * lists. It also covers corrupt and self-referencing input, atomic file writes, and a direct
 * reader for plain XML that must agree with the library reader. expectEveryType is the one check
 * shared by both fixtures and by their rewrites.
 */
#include "foundation/PropertyList.h"
#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Date.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/PropertyListReader.h"
#include "foundation/String.h"
#include "foundation/XMLParser.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace ns;

namespace {

// VELMO_FIXTURES is a macro set at build time. Fixture file names are appended to this directory.
const std::string fixtures = std::string(VELMO_FIXTURES) + "/foundation/";
constexpr double distantFuture = 64092211200.0; // 4001-01-01

// An ASSERT_* in this void helper returns from the helper only. A failed assert skips the
// remaining checks here, but the calling test keeps running.
void expectEveryType(const Id& value)
{
    auto root = cast<Dictionary>(value);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->stringForKey("text"), "Grüße <&> 😀");
    auto yes = root->objectAs<Number>("yes");
    ASSERT_TRUE(yes);
    EXPECT_TRUE(yes->isBool());
    EXPECT_TRUE(yes->boolValue());
    auto no = root->objectAs<Number>("no");
    ASSERT_TRUE(no);
    EXPECT_TRUE(no->isBool());
    EXPECT_FALSE(no->boolValue());
    auto integer = root->objectAs<Number>("integer");
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->kind(), Number::Kind::Signed);
    EXPECT_EQ(integer->longLongValue(), -42);
    auto large = root->objectAs<Number>("large");
    ASSERT_TRUE(large);
    // 18446744073709551615 is UINT64_MAX, which does not fit a signed 64-bit integer, so the
    // number must keep the Unsigned kind. By contrast, -42 above must be Signed.
    EXPECT_EQ(large->kind(), Number::Kind::Unsigned);
    EXPECT_EQ(large->unsignedLongLongValue(), 18446744073709551615ull);
    auto real = root->objectAs<Number>("real");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->kind(), Number::Kind::Double);
    EXPECT_DOUBLE_EQ(real->doubleValue(), 0.5);
    auto data = root->objectAs<Data>("data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), "Hello");
    auto date = root->objectAs<Date>("date");
    ASSERT_TRUE(date);
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), 1300000000.0);
    auto future = root->objectAs<Date>("future");
    ASSERT_TRUE(future);
    EXPECT_DOUBLE_EQ(future->timeIntervalSince1970(), distantFuture);
    auto list = root->objectAs<Array>("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 4u);
    EXPECT_EQ(describe(list->objectAtIndex(0)), "one");
    EXPECT_EQ(list->objectAs<Number>(1)->longLongValue(), 2);
    EXPECT_EQ(list->objectAs<Dictionary>(2)->count(), 0u);
    EXPECT_EQ(list->objectAs<Array>(3)->count(), 0u);
    // The ten keys checked above must be the only keys, so no extra entries may appear.
    EXPECT_EQ(root->allKeys().size(), 10u);
}

} // namespace

TEST(PropertyList, ReadsAndRewritesEveryTypeFromXmlAndBinary)
{
    // The XML and binary fixtures must decode to the same structure, so one helper checks both.
    for (const char* name : {"every-type.plist", "every-type.bplist"}) {
        SCOPED_TRACE(name);
        Ref<Error> error;
        Id value = PropertyList::propertyListWithContentsOfFile(fixtures + name, &error);
        ASSERT_TRUE(value) << describe(error);
        expectEveryType(value);

        // Written as XML and read back, nothing changes, key order included.
        auto xml = PropertyList::dataWithPropertyList(value, &error);
        ASSERT_TRUE(xml) << describe(error);
        Id again = PropertyList::propertyListWithData(*xml, &error);
        ASSERT_TRUE(again) << describe(error);
        expectEveryType(again);
        EXPECT_TRUE(isEqual(value, again));
        // The first key must still be "text", as in the fixture. If keys were sorted, "data" would
        // come first, so this checks that insertion order is kept.
        EXPECT_EQ(cast<Dictionary>(again)->allKeys().front()->description(), "text");
    }
}

TEST(PropertyList, WritesTheXmlFormat)
{
    // Pairs are given in the order a&b, n, d, e, and the expected text keeps that order rather
    // than sorting.
    auto value = Dictionary::withStrings({{"a&b", String::make("<x>")},
                                          {"n", Number::numberWithInt(7)},
                                          {"d", Date::withTimeIntervalSince1970(0)},
                                          {"e", Array::make()}});
    // xmlText escapes & < > in keys and strings and writes a time of 0 as UTC text. It writes an
    // empty array as a self-closing tag and indents entries with tabs.
    std::string text = PropertyList::xmlText(value);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n"
                    "<dict>\n"
                    "\t<key>a&amp;b</key>\n"
                    "\t<string>&lt;x&gt;</string>\n"
                    "\t<key>n</key>\n"
                    "\t<integer>7</integer>\n"
                    "\t<key>d</key>\n"
                    "\t<date>1970-01-01T00:00:00Z</date>\n"
                    "\t<key>e</key>\n"
                    "\t<array/>\n"
                    "</dict>\n"
                    "</plist>\n");
}

TEST(PropertyList, RoundTripsValuesAtTheEdges)
{
    struct Row
    {
        const char* name;
        Id value;
        // When readBack is left null, the value must come back unchanged. Only rows whose
        // characters cannot survive XML give a different expected value.
        Id readBack = nullptr; // nothing: the value itself
    } rows[] = {
        {"most negative", Number::numberWithLongLong(INT64_MIN)},
        {"minus one", Number::numberWithLongLong(-1)},
        {"unsigned top", Number::numberWithUnsignedLongLong(UINT64_MAX)},
        {"tenth", Number::numberWithDouble(0.1)},
        {"infinity", Number::numberWithDouble(1.0 / 0.0)},
        {"distant past", Date::distantPast()},
        {"distant future", Date::distantFuture()},
        {"before 1970", Date::withTimeIntervalSince1970(-86401)},
        {"empty text", String::make("")},
        {"control characters", String::make("tab\tline\ncarriage\r")},
        // A strict XML reader refuses the whole document over one of them: they are left out.
        {"characters no XML document holds, in a key and a text",
         Dictionary::withStrings({{"k\x01"
                                   "ey\x1b",
                                   String::make("F\x01G\xef\xbf\xbe\x7f\xef\xbf\xbf")}}),
         Dictionary::withStrings({{"key", String::make("FG\x7f")}})},
        {"empty data", Data::make({})},
        {"binary data", Data::make({0, 255, 1, 254, 2, 253, 3})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<Error> error;
        // Each value is written inside a one-element array and read back with objectAtIndex(0), so
        // scalars, strings and data take the same path as containers.
        auto data = PropertyList::dataWithPropertyList(Array::make({row.value}), &error);
        ASSERT_TRUE(data) << describe(error);
        auto strict = XMLParser::make(data);
        // A separate strict XML parser must accept every written document. This catches output
        // with unescaped markup or characters XML forbids; the document is printed on failure.
        EXPECT_TRUE(strict->parse()) << describe(strict->parserError()) << "\n" << data->view();
        auto back = cast<Array>(PropertyList::propertyListWithData(*data, &error));
        ASSERT_TRUE(back) << describe(error) << "\n" << data->view();
        // In the row of characters XML cannot hold, the expected value is the readBack dictionary,
        // with the key and text reduced to what XML keeps. The tab, newline and carriage return
        // row must still survive unchanged.
        const Id& expected = row.readBack ? row.readBack : row.value;
        EXPECT_TRUE(isEqual(back->objectAtIndex(0), expected))
            << describe(back->objectAtIndex(0)) << " vs " << describe(expected);
    }
}

TEST(PropertyList, RefusesValuesThatAreNotPropertyLists)
{
    struct Row
    {
        const char* name;
        Id value;
    } rows[] = {
        {"nothing", nullptr},
        {"null", Null::null()},
        {"null in an array", Array::make({String::make("a"), Null::null()})},
        {"null in a dictionary", Dictionary::withStrings({{"a", Null::null()}})},
        {"number key", Dictionary::make({{Number::numberWithInt(1), String::make("a")}})},
        {"error", Error::withDescription("d", 1, "x")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<Error> error;
        // Each row fails with PropertyListWriteInvalidError: no value at all, Null at the root or
        // nested in an array or dictionary, a non-string key, or an Error object. isValid and
        // copyPropertyList must agree that each one is invalid.
        EXPECT_FALSE(PropertyList::dataWithPropertyList(row.value, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), PropertyListWriteInvalidError);
        EXPECT_FALSE(PropertyList::isValid(row.value));
        EXPECT_FALSE(PropertyList::copyPropertyList(row.value));
    }
}

TEST(PropertyList, CorruptInputGivesAnError)
{
    // 100000 nested arrays must be reported as corrupt like any other bad input. A reader that
    // recursed once per level would need 100000 frames.
    std::string deep = "<plist>";
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    // The binary header plus one byte, too short to hold the 32-byte trailer that binary input
    // ends with.
    std::string truncatedBinary = "bplist00\xd0";
    struct Row
    {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"garbage", "garbage"},
        {"unknown element", "<plist><unknown/></plist>"},
        {"empty plist", "<plist></plist>"},
        {"deep nesting", deep},
        {"truncated binary", truncatedBinary},
        {"binary with a broken trailer", std::string("bplist00") + std::string(40, '\xff')},
        {"invalid UTF-8", "<plist><string>\xff\xfe</string></plist>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<Error> error;
        EXPECT_FALSE(PropertyList::propertyListWithData(row.bytes, &error));
        ASSERT_TRUE(error);
        // XML and binary failures alike must map to this one domain and code, whichever reader
        // failed.
        EXPECT_EQ(error->domain(), CocoaErrorDomain);
        EXPECT_EQ(error->code(), PropertyListReadCorruptError);
    }
    Ref<Error> error;
    EXPECT_FALSE(PropertyList::propertyListWithContentsOfFile(fixtures + "corrupt.plist", &error));
    EXPECT_TRUE(error);
}

TEST(PropertyList, BinaryThatRefersToItselfIsRefused)
{
    // One array object (index 0) whose only element is itself.
    std::string bytes = "bplist00";
    bytes += "\xa1\x00"; // array of one, element ref 0
    bytes += "\x08";     // offset table: object 0 at 8
    std::string trailer(32, '\0');
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // reference size
    trailer[15] = 1;  // one object
    trailer[31] = 10; // offset table at 10
    bytes += trailer;
    Ref<Error> error;
    // Element ref 0 points back to the array being decoded. Decoding must notice the cycle and
    // fail rather than follow the reference forever.
    EXPECT_FALSE(PropertyList::propertyListWithData(bytes, &error));
    EXPECT_TRUE(error);
}

TEST(PropertyList, WriteToFileIsAtomicAndRefusalKeepsTheOldFile)
{
    testkit::TemporaryHome home;
    std::string path = home.file("list.plist");
    // The first write must succeed, to create the file that the refused write must leave intact.
    ASSERT_TRUE(PropertyList::writePropertyList(Dictionary::withStrings({{"k", String::make("v")}}), path));
    Ref<Error> error;
    // A Null element makes this write fail; the earlier contents, "k" mapped to "v", must still be
    // read back.
    EXPECT_FALSE(PropertyList::writePropertyList(Array::make({Null::null()}), path, &error));
    EXPECT_TRUE(error);
    auto back = cast<Dictionary>(PropertyList::propertyListWithContentsOfFile(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stringForKey("k"), "v");
    auto names = FileManager::contentsOfDirectoryAtPath(home.path());
    ASSERT_TRUE(names);
    // Any name starting with a dot counts as a leftover temporary file. After both the good and
    // the refused write, none may remain.
    for (const auto& name : *names)
        EXPECT_NE(name.front(), '.') << "temporary file left behind: " << name;
}

// Plain XML documents are read without the library; what they give must be what the library gives, and
// what the direct reading does not take is left to the library.
TEST(PropertyList, PlainXmlReadsAsTheLibraryReadsIt)
{
    // The standard declaration, DOCTYPE and opening plist tag. Each row's body is placed between
    // this head and a closing plist tag.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
        "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
        "version=\"1.0\">\n";
    struct Row
    {
        const char* body;
        // True means readCommonXml must return a value. False means it must return null and leave
        // the document to the library; the false rows use reals, padded or signed integers, dates,
        // data, character references, comments, CDATA and CRLF.
        bool direct; // read without the library
    };
    const Row rows[] = {
        {"<array>\n\t<dict>\n\t\t<key>item</key>\n\t\t<dict>\n\t\t\t<key>n</key>\n\t\t\t<integer>1</"
         "integer>\n"
         "\t\t</dict>\n\t\t<key>uid</key>\n\t\t<string>a-1</string>\n\t</dict>\n</array>",
         true},
        {"<dict><key>a &amp; b</key><string> x &lt;y&gt; &quot;z&quot; &apos;w&apos; </string></dict>", true},
        {"<array><true/><false/><string/><dict/><array/><string></string></array>", true},
        {"<array><integer>-9223372036854775808</integer><integer>18446744073709551615</integer>"
         "<integer>0</integer><integer>9223372036854775807</integer></array>",
         true},
        {"<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>", true},
        {"<string>caf\xC3\xA9 \xE2\x82\xAC</string>", true},
        {"<dict><key>a</key><real>1.5</real></dict>", false},
        {"<array><integer>007</integer><integer>+1</integer></array>", false},
        {"<array><date>2011-01-01T00:00:00Z</date><data>AAE=</data></array>", false},
        {"<string>&#65;</string>", false},
        {"<array><!-- note --><string>a</string></array>", false},
        {"<string><![CDATA[a<b]]></string>", false},
        {"<string>line\r\nend</string>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        std::string xml = head + row.body + "\n</plist>\n";
        std::string reason;
        // reason is filled only when the library reading fails, and is printed by the assert
        // below.
        ns::Id library = ns::PropertyListReader::readThroughLibrary(xml, reason);
        ns::Id direct = ns::PropertyListReader::readCommonXml(xml);
        EXPECT_EQ(direct != nullptr, row.direct);
        ASSERT_TRUE(library) << reason;
        if (direct) {
            // When the direct reader takes a document, its result must equal the library's. This
            // includes duplicate keys, so both must keep the same one of the two values for k.
            EXPECT_TRUE(ns::isEqual(direct, library))
                << ns::describe(direct) << " / " << ns::describe(library);
        }
        // The public entry point must give the library's result for every row, whether the direct
        // reader took the document or not.
        EXPECT_TRUE(ns::isEqual(ns::PropertyList::propertyListWithData(xml), library));
    }
    // Not a property list: the direct reading leaves the reason to the library.
    for (const char* body :
         {"<array><string>a</string>", "<dict><string>a</string></dict>", "<key>a</key>"}) {
        std::string xml = head + body + "\n</plist>\n";
        // An unclosed array, a dict with no key, or a bare key must make the direct reader return
        // null rather than guess a value.
        EXPECT_FALSE(ns::PropertyListReader::readCommonXml(xml)) << body;
    }
}
