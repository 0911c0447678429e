// The note the note-service sharer makes of a share item, with the note store that names the default
// notebook standing in on 127.0.0.1.

#include "FakeNoteService.h"

#include "notes/calls/EDAMNoteStoreClient.h"
#include "notes/records/EDAMData.h"
#include "notes/records/EDAMNote.h"
#include "notes/records/EDAMNoteAttributes.h"
#include "notes/records/EDAMNotebook.h"
#include "notes/records/EDAMResource.h"
#include "notes/records/EDAMResourceAttributes.h"
#include "notes/sharer/SHKEvernoteItem.h"
#include "notes/sharer/SHKEvernoteNote.h"
#include "notes/transport/THTTPClient.h"

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Format.h"
#include "foundation/String.h"
#include "foundation/URL.h"
#include "foundation/XMLParser.h"
#include "sharing/core/SHKPlatformAdditions.h"
#include "system/Digest.h"
#include "uikit/Image.h"

#include <thrift/protocol/TBinaryProtocol.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using notes_test::FakeNoteService;

namespace {

// Each expected content below is this header, the body the note is built from, then the closing
// "</en-note>" tag, so the rows only spell out what lies between the two.
const std::string Header = SHKEvernoteNote::ContentHeader;

// Reads the whole fixture file as raw bytes. If the file cannot be opened, the istreambuf_iterator
// range is empty and the result is empty data, not a failure.
ns::Ref<ns::Data> fixture(const std::string& name)
{
    std::ifstream in(std::string(VELMO_FIXTURES) + "/" + name, std::ios::binary);
    return ns::Data::make(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

// The PNG fixture decoded as an image. Callers assert it is non-null before they use it.
ns::Ref<ui::Image> picture()
{
    return ui::Image::imageWithData(fixture("graphics/quarters.png"));
}

// Starts a FakeNoteService per instance and joins a note-store client to it. Tests in a loop build
// a fresh Store for each row, so scripted answers and recorded calls never carry over between
// rows.
struct Store
{
    FakeNoteService service;
    ns::Ref<EDAMNoteStoreClient> client;

    Store()
    {
        EXPECT_TRUE(service.start());
        // The client talks to the note-store address of the fake's shard: the fake's base URL with
        // FakeNoteService::Shard appended.
        auto url = ns::URL::withString(service.noteStoreURLBase() + FakeNoteService::Shard);
        // TBinaryProtocol takes its string-size and container-size limits (0 means no limit) and
        // then strict read and strict write, both off here, all over the HTTP transport.
        client =
            EDAMNoteStoreClient::initWithProtocol(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
                THTTPClient::initWithURL(url), 0, 0, false, false));
    }

    // The default time, 1300000000.75 seconds, has a fractional part on purpose, so tests can show
    // that it is truncated to whole seconds.
    ns::Ref<EDAMNote> noteFor(const ns::Ref<SHKItem>& item, double now = 1300000000.75)
    {
        return SHKEvernoteNote::noteForItem(item, *client, std::string(FakeNoteService::Token), now);
    }
};

std::string text(const ns::Ref<ns::String>& value)
{
    // Turns a null string into "(none)", so that an absent field and an empty one compare
    // differently.
    return value ? value->str() : "(none)";
}

// Flattens a string array into std::strings. A null array gives an empty vector. Each element is
// cast to ns::String.
std::vector<std::string> texts(const ns::Ref<ns::Array>& array)
{
    std::vector<std::string> out;
    if (array)
        for (std::size_t i = 0; i < array->count(); ++i)
            out.push_back(ns::cast<ns::String>(array->objectAtIndex(i))->str());
    return out;
}

ns::Ref<EDAMResource> resourceAt(const EDAMNote& note, std::size_t index)
{
    // Does no bounds check, so callers assert the resource count first.
    return ns::cast<EDAMResource>(note.resources()->objectAtIndex(index));
}

} // namespace

TEST(SHKEvernoteNote, ContentTitleAndSourceFollowTheItem)
{
    struct Row
    {
        const char* name;
        std::function<ns::Ref<SHKItem>()> item;
        // The tags in the text are each replaced by a space. For example "one <b>two</b>" becomes
        // "one  two " (two spaces, then a trailing one).
        std::string body; // between the header and the closing tag
        std::string title;
        std::string sourceURL;
    };
    const Row rows[] = {
        {"address without a title", [] { return SHKItem::URL(ns::URL::withString("http://example.com/a")); },
         "<p><a href=\"http://example.com/a\">http://example.com/a</a></p>", "Untitled",
         "http://example.com/a"},
        {"address and title",
         [] { return SHKItem::URL(ns::URL::withString("http://example.com/a"), std::string("A page")); },
         "<h1><a href=\"http://example.com/a\">A page</a></h1><p><a href=\"http://example.com/a\">"
         "http://example.com/a</a></p>",
         "A page", "http://example.com/a"},
        {"characters of the mark-up in the address and the title",
         [] {
             // The raw ampersand in the query and the quotes and angle brackets in the title come
             // out escaped in both the href and the link text. The title field keeps them
             // unescaped.
             return SHKItem::URL(ns::URL::withString("http://example.com/?a=1&b=2"),
                                 std::string("Fish & \"<Chips>\""));
         },
         "<h1><a href=\"http://example.com/?a=1&amp;b=2\">Fish &amp; &quot;&lt;Chips&gt;&quot;</a></h1>"
         "<p><a href=\"http://example.com/?a=1&amp;b=2\">http://example.com/?a=1&amp;b=2</a></p>",
         "Fish & \"<Chips>\"", "http://example.com/?a=1&b=2"},
        {"title only",
         [] {
             auto item = SHKItem::text("");
             item->setTitle(std::string("Just a title"));
             return item;
         },
         "<h1>Just a title</h1>", "Just a title", "(none)"},
        {"text with tags, kept line breaks and a stray less-than sign",
         [] { return SHKItem::text("one <b>two</b>\nthree & 1 < 2"); },
         "<p>one  two \nthree &amp; 1 &lt; 2</p>", "Untitled", "(none)"},
        // No XML reader takes mark-up that holds one of them: they are left out of it.
        {"characters no XML document holds, in the title and the text",
         [] {
             // The literal is split so that the "b" is not read as part of the \x01 hex escape,
             // which would otherwise swallow every following hex digit.
             auto item = SHKItem::text("a\x01"
                                       "b\xef\xbf\xbf");
             // The control characters are dropped from the <h1> in the content, but the note's
             // title field still holds them unchanged, as the expected title shows.
             item->setTitle(std::string("F\x01G\x1b"));
             return item;
         },
         "<h1>FG</h1><p>ab</p>", "F\x01G\x1b", "(none)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh Store per row keeps one row's requests out of the next row's fake service.
        Store store;
        auto note = store.noteFor(row.item());
        EXPECT_EQ(text(note->content()), Header + row.body + "</en-note>");
        // Parsing the content again with a strict XML parser shows that the escaping and stripping
        // leave a well-formed document. The parser error is printed when parsing fails.
        auto strict = ns::XMLParser::make(ns::Data::withString(text(note->content())));
        EXPECT_TRUE(strict->parse()) << ns::describe(strict->parserError());
        EXPECT_EQ(text(note->title()), row.title);
        ASSERT_TRUE(note->attributes());
        EXPECT_EQ(text(note->attributes()->sourceURL()), row.sourceURL);
        // Text and URL items never add resources.
        EXPECT_EQ(note->resources()->count(), 0u);
    }
}

TEST(SHKEvernoteNote, ImagesAndFilesBecomeResourcesNamedByTheMD5OfTheirBytes)
{
    Store store;
    auto image = picture();
    ASSERT_TRUE(image);
    // A titled image item gives a heading plus one resource holding the picture.
    auto note = store.noteFor(SHKItem::image(image, std::string("Photo")));
    ASSERT_EQ(note->resources()->count(), 1u);
    auto resource = resourceAt(*note, 0);
    // The PNG fixture is stored re-encoded as JPEG, so the expected bytes are
    // ImageJPEGRepresentation of the same image at quality 0.6, not the file's bytes.
    EXPECT_EQ(text(resource->mime()), "image/jpeg");
    auto body = resource->data()->body();
    EXPECT_EQ(body->bytes(), ui::ImageJPEGRepresentation(image, 0.6f)->bytes());
    EXPECT_EQ(resource->data()->size(), static_cast<int32_t>(body->length()));
    // One data record serves as both the resource's data and its recognition data.
    EXPECT_EQ(resource->recognition(), resource->data());
    // The body hash is the raw MD5 of the body, and its hex form is what the en-media tag carries.
    EXPECT_EQ(cc::hex(resource->data()->bodyHash()->bytes()), md5(*body));
    // Image tags give height before width, each rounded to a whole number by %.0f.
    std::string tag = ns::format("<en-media type=\"image/jpeg\" height=\"%.0f\" width=\"%.0f\" hash=\"%@\"/>",
                                 image->size().height, image->size().width, md5(*body));
    EXPECT_EQ(text(note->content()), Header + "<h1>Photo</h1><p>" + tag + "</p></en-note>");

    auto bytes = ns::Data::withString("%PDF-1.4 not much");
    // A file item with no title gets no <h1>, and its media tag has only the type and the hash,
    // with no size.
    note = store.noteFor(
        SHKItem::file(bytes, std::string("a.pdf"), std::string("application/pdf"), std::nullopt));
    ASSERT_EQ(note->resources()->count(), 1u);
    EXPECT_EQ(text(resourceAt(*note, 0)->mime()), "application/pdf");
    EXPECT_EQ(resourceAt(*note, 0)->data()->body()->bytes(), bytes->bytes());
    EXPECT_EQ(text(note->content()),
              Header + "<p><en-media type=\"application/pdf\" hash=\"" + md5(*bytes) + "\"/></p></en-note>");
}

TEST(SHKEvernoteNote, MediaTagsGiveTheSizeOnlyWhenBothSidesAreThere)
{
    // This resource is built by hand, so the tag is produced without any store or network.
    auto resource = ns::make<EDAMResource>();
    resource->setMime(ns::String::make("image/png"));
    auto data = ns::make<EDAMData>();
    data->setBody(ns::Data::withString("abc"));
    resource->setData(data);
    const std::string hash = "900150983cd24fb0d6963f7d28e17f72";
    struct Row
    {
        float width, height;
        std::string tag;
    };
    const Row rows[] = {
        {10.4f, 20.6f, "<en-media type=\"image/png\" height=\"21\" width=\"10\" hash=\"" + hash + "\"/>"},
        {0, 20, "<en-media type=\"image/png\" hash=\"" + hash + "\"/>"},
        {10, 0, "<en-media type=\"image/png\" hash=\"" + hash + "\"/>"},
        {-1, -1, "<en-media type=\"image/png\" hash=\"" + hash + "\"/>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        // A zero or negative value on either side drops both size attributes, leaving only the
        // type and the hash.
        EXPECT_EQ(SHKEvernoteNote::enMediaTagWithResource(*resource, row.width, row.height), row.tag);
    }
}

TEST(SHKEvernoteNote, TagsAreSplitAtRunsOfWhiteSpaceWithoutEmptyOnes)
{
    struct Row
    {
        const char* tags;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"two words", {"two", "words"}},
        {"two  words", {"two", "words"}},
        {"  lead\ttab\nline  ", {"lead", "tab", "line"}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tags);
        // The static splitter is checked directly, then the same tag string is checked through a
        // whole note.
        EXPECT_EQ(SHKEvernoteNote::tagNames(row.tags), row.names);
        Store store;
        auto item = SHKItem::text("t");
        item->setTags(std::string(row.tags));
        auto note = store.noteFor(item);
        EXPECT_EQ(texts(note->tagNames()), row.names);
        // An empty tag list leaves the field unset rather than set to an empty array.
        EXPECT_EQ(note->tagNamesIsSet(), !row.names.empty());
    }
}

TEST(SHKEvernoteNote, TheDefaultNotebookIsTheFirstMarkedOne)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<std::string, bool>> notebooks;
        std::string guid;
    };
    const Row rows[] = {
        {"second of two", {{"nb-1", false}, {"nb-2", true}}, "nb-2"},
        {"first of two marked", {{"nb-1", true}, {"nb-2", true}}, "nb-1"},
        {"none marked", {{"nb-1", false}}, "(none)"},
        {"no notebooks", {}, "(none)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Store store;
        // Replaces the fake's notebook list for this row. The lambda captures the row by
        // reference, which stays valid because noteFor runs within the same loop iteration.
        store.service.listNotebooks = [&](const std::string&) {
            std::vector<generated::Notebook> notebooks;
            for (const auto& [guid, isDefault] : row.notebooks) {
                generated::Notebook notebook;
                notebook.__set_guid(guid);
                notebook.__set_defaultNotebook(isDefault);
                notebooks.push_back(notebook);
            }
            return notebooks;
        };
        auto note = store.noteFor(SHKItem::text("t"));
        // The first notebook flagged as default wins. With none flagged, the note's notebook GUID
        // is left unset.
        EXPECT_EQ(text(note->notebookGuid()), row.guid);
        EXPECT_EQ(note->notebookGuidIsSet(), row.guid != "(none)");
    }
}

TEST(SHKEvernoteNote, CreatedIsTheWholeSecondInMilliseconds)
{
    Store store;
    // 1300000000.75 s loses its fraction first and is then multiplied by 1000, giving
    // 1300000000000 ms.
    EXPECT_EQ(store.noteFor(SHKItem::text("t"), 1300000000.75)->created(), 1300000000000);
    EXPECT_TRUE(store.noteFor(SHKItem::text("t"), 1300000000.75)->createdIsSet());
}

TEST(SHKEvernoteNote, APreparedNoteKeepsWhatItHas)
{
    Store store;
    auto prepared = ns::make<EDAMNote>();
    prepared->setTitle(ns::String::make("Prepared"));
    prepared->setContent(ns::String::make(Header + "<p>mine</p></en-note>"));
    prepared->setNotebookGuid(ns::String::make("nb-mine"));
    prepared->setTagNames(ns::MutableArray::make({ns::String::make("kept")}));
    auto attributes = ns::make<EDAMNoteAttributes>();
    attributes->setSourceURL(ns::String::make("http://source.example/"));
    prepared->setAttributes(attributes);
    // The item carries a prepared note together with an image, a URL and tags, so the test can
    // show that none of these reach the note.
    auto item = SHKEvernoteItem::create();
    item->setNote(prepared);
    item->setImage(picture());
    item->setURL(ns::URL::withString("http://item.example/"));
    item->setTags(std::string("ignored tags"));

    auto note = store.noteFor(item);
    // The very same note object is returned, not a copy.
    EXPECT_EQ(note, prepared);
    EXPECT_EQ(text(note->content()), Header + "<p>mine</p></en-note>");
    EXPECT_EQ(text(note->title()), "Prepared");
    EXPECT_EQ(text(note->notebookGuid()), "nb-mine");
    EXPECT_EQ(texts(note->tagNames()), std::vector<std::string>{"kept"});
    EXPECT_EQ(note->attributes(), attributes);
    EXPECT_EQ(text(attributes->sourceURL()), "http://source.example/");
    // The item's image adds no resource to a prepared note.
    EXPECT_EQ(note->resources()->count(), 0u);
    // With its own notebook the store is not asked for the default.
    EXPECT_TRUE(store.service.calls().empty());

    // The item's title wins over the note's.
    item->setTitle(std::string("From the item"));
    // A title set on the item replaces the title of the prepared note itself.
    EXPECT_EQ(text(store.noteFor(item)->title()), "From the item");
}

TEST(SHKEvernoteNote, PreparedResourcesNamedByAddressAreLoadedAndPlaced)
{
    Store store;
    auto png = fixture("graphics/quarters.png");
    // A picture on the web may be served from another host, here the same server under another name.
    store.service.server.route(
        "/photo.jpg", testkit::ScriptedReply::redirect(
                          "http://localhost:" + std::to_string(store.service.server.port()) + "/cdn.jpg"));
    // Serves the PNG bytes with an image/png type, even though the resource declares image/jpeg.
    store.service.server.route("/cdn.jpg", [png](const testkit::RecordedRequest&) {
        testkit::ScriptedReply reply;
        reply.body = std::string(png->view());
        reply.contentType = "image/png";
        return reply;
    });
    // Returns a 200 whose body is not an image, so this resource gets no data.
    store.service.server.route("/broken.jpg", testkit::ScriptedReply::text(200, "not a picture"));
    // Builds a resource that has only a MIME type and a source URL, with no data, for noteFor to
    // fill in.
    auto resourceFrom = [&](const std::string& path) {
        auto resource = ns::make<EDAMResource>();
        resource->setMime(ns::String::make("image/jpeg"));
        auto attributes = ns::make<EDAMResourceAttributes>();
        attributes->setSourceURL(ns::String::make(store.service.server.url(path)));
        resource->setAttributes(attributes);
        return resource;
    };
    auto loaded = resourceFrom("/photo.jpg");
    auto broken = resourceFrom("/broken.jpg");
    auto prepared = ns::make<EDAMNote>();
    std::string photoTag = "<img src=\"" + store.service.server.url("/photo.jpg") + "\" />";
    std::string brokenTag = "<img src=\"" + store.service.server.url("/broken.jpg") + "\" />";
    // The photo appears twice, to show that every <img> naming a loaded resource is replaced, not
    // only the first.
    prepared->setContent(ns::String::make(Header + photoTag + brokenTag + photoTag + "</en-note>"));
    prepared->setResources(ns::MutableArray::make({loaded, broken}));
    auto item = SHKEvernoteItem::create();
    item->setNote(prepared);

    auto note = store.noteFor(item);
    // The broken resource stays in the list, even though it loaded nothing.
    ASSERT_EQ(note->resources()->count(), 2u);
    ASSERT_TRUE(loaded->data());
    EXPECT_EQ(loaded->data()->body()->bytes(), png->bytes());
    // As with images taken from an item, the loaded data doubles as the recognition data.
    EXPECT_EQ(loaded->recognition(), loaded->data());
    EXPECT_FALSE(broken->data());
    auto image = ui::Image::imageWithData(png);
    std::string media =
        SHKEvernoteNote::enMediaTagWithResource(*loaded, image->size().width, image->size().height);
    // Both photo <img> tags become en-media tags sized from the decoded PNG. The broken one's
    // <img> tag is left exactly as it was.
    EXPECT_EQ(text(note->content()), Header + media + brokenTag + media + "</en-note>");
}
