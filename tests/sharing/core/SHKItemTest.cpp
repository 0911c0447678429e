#include "sharing/core/SHKItem.h"

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Exception.h"
#include "foundation/Number.h"
#include "foundation/PropertyList.h"
#include "foundation/String.h"
#include "foundation/URL.h"
#include "graphics/Image.h"
#include "uikit/Image.h"

#include <gtest/gtest.h>

namespace {

ns::Id text(const char* value)
{
    return ns::String::make(value);
}

// The item after its dictionary form has been written to a property list and read back.
ns::Ref<SHKItem> roundTrip(const SHKItem& item)
{
    ns::Ref<ns::Error> error;
    auto bytes = ns::PropertyList::dataWithPropertyList(item.dictionaryRepresentation(), &error);
    EXPECT_TRUE(bytes) << (error ? error->description() : "");
    auto dictionary = ns::cast<ns::Dictionary>(ns::PropertyList::propertyListWithData(*bytes));
    EXPECT_TRUE(dictionary);
    return SHKItem::itemFromDictionary(*dictionary);
}

std::vector<std::string> keysOf(const ns::Dictionary& dictionary)
{
    std::vector<std::string> keys;
    for (const auto& key : dictionary.allKeys())
        keys.push_back(*ns::stringValue(key));
    return keys;
}

TEST(SHKItem, AnAddressComesBackAsTheSameAddress)
{
    // Escapes that decode to delimiters, to a blank or to bytes that are not UTF-8 stay as written.
    const char* addresses[] = {
        "https://example.com/a?q=fish%26chips&x=1%3D2",
        "https://example.com/two%20words",
        "https://example.com/latin%E9",
        "https://example.com/%F0%9F%90%9F#part",
        "http://user:pa%2Fss@example.com:8080/",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        auto item = SHKItem::URL(ns::URL::withString(address), "A title");
        EXPECT_EQ(*item->dictionaryRepresentation()->stringForKey("URL"), address);
        auto back = roundTrip(*item);
        EXPECT_EQ(back->shareType(), SHKShareTypeURL);
        ASSERT_TRUE(back->URL());
        EXPECT_EQ(back->URL()->absoluteString(), address);
        EXPECT_EQ(back->title(), "A title");
    }
}

TEST(SHKItem, TextImageAndFileItemsComeBack)
{
    auto image = ui::Image::imageWithContentsOfFile(std::string(VELMO_RESOURCES) + "/heart.png");
    ASSERT_TRUE(image);
    auto textItem = SHKItem::text("Hello\nworld");
    textItem->setTags("a b");
    auto imageItem = SHKItem::image(image, "Heart");
    auto fileItem =
        SHKItem::file(ns::Data::withString("%PDF-1.4"), "paper.pdf", "application/pdf", "The paper");

    auto text = roundTrip(*textItem);
    EXPECT_EQ(text->shareType(), SHKShareTypeText);
    EXPECT_EQ(text->text(), "Hello\nworld");
    EXPECT_EQ(text->tags(), "a b");
    EXPECT_FALSE(text->title());

    // The same pixels, from PNG bytes: another picture object.
    auto back = roundTrip(*imageItem);
    EXPECT_EQ(back->shareType(), SHKShareTypeImage);
    EXPECT_EQ(back->title(), "Heart");
    ASSERT_TRUE(back->image());
    EXPECT_NE(back->image(), image);
    auto& before = *image->CGImage();
    auto& after = *back->image()->CGImage();
    ASSERT_EQ(after.width(), before.width());
    ASSERT_EQ(after.height(), before.height());
    for (std::size_t y = 0; y < before.height(); ++y)
        for (std::size_t x = 0; x < before.width(); ++x) {
            uint8_t a[4], b[4];
            before.pixelBytes(x, y, a);
            after.pixelBytes(x, y, b);
            ASSERT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(b, b + 4)) << x << "," << y;
        }

    // The bytes are written but not read back: the offline queue keeps them in a file of their own.
    auto form = fileItem->dictionaryRepresentation();
    ASSERT_TRUE(form->objectAs<ns::Data>("data"));
    EXPECT_EQ(form->objectAs<ns::Data>("data")->view(), "%PDF-1.4");
    auto file = roundTrip(*fileItem);
    EXPECT_EQ(file->shareType(), SHKShareTypeFile);
    EXPECT_EQ(file->filename(), "paper.pdf");
    EXPECT_EQ(file->mimeType(), "application/pdf");
    EXPECT_EQ(file->title(), "The paper");
    EXPECT_FALSE(file->data());
}

TEST(SHKItem, TheDictionaryFormKeepsItsKeyOrderAndTheCustomValues)
{
    auto item = SHKItem::file(ns::Data::withString("x"), "f", "text/plain", "T");
    item->setURL(ns::URL::withString("https://example.com/"));
    item->setText("body");
    item->setTags("t");
    item->setImage(ui::Image::imageWithContentsOfFile(std::string(VELMO_RESOURCES) + "/heart.png"));
    item->setCustomValue(text("1"), "shared");
    item->setCustomValue(ns::Number::numberWithInt(7), "count");
    auto form = item->dictionaryRepresentation();
    EXPECT_EQ(keysOf(*form), (std::vector<std::string>{"shareType", "custom", "URL", "title", "text", "tags",
                                                       "mimeType", "filename", "data", "image"}));
    EXPECT_EQ(keysOf(*SHKItem::create()->dictionaryRepresentation()), std::vector<std::string>{"shareType"});

    auto back = roundTrip(*item);
    ASSERT_TRUE(back->custom());
    EXPECT_TRUE(back->custom()->isMutable());
    EXPECT_TRUE(back->custom()->isEqual(*item->custom()));
    EXPECT_TRUE(back->customBoolForSwitchKey("shared"));
    back->setCustomValue(text("more"), "later");
    EXPECT_EQ(back->custom()->count(), 3u);
}

TEST(SHKItem, StoredValuesThatDoNotReadLeaveTheirFieldsEmpty)
{
    auto stored = ns::Dictionary::withStrings({
        {"shareType", text("3")},
        {"URL", text("two words")},
        {"title", ns::Number::numberWithInt(5)},
        {"text", text("kept")},
        {"custom", text("not a dictionary")},
        {"image", ns::Data::withString("not a picture")},
    });
    auto item = SHKItem::itemFromDictionary(*stored);
    EXPECT_EQ(item->shareType(), SHKShareTypeImage);
    EXPECT_FALSE(item->URL());
    EXPECT_FALSE(item->title());
    EXPECT_EQ(item->text(), "kept");
    EXPECT_FALSE(item->custom());
    EXPECT_FALSE(item->image());
    EXPECT_EQ(SHKItem::itemFromDictionary(*ns::Dictionary::make())->shareType(), SHKShareTypeUndefined);
}

TEST(SHKItem, CustomValuesAndSwitches)
{
    auto item = SHKItem::create();
    EXPECT_FALSE(item->customValueForKey("status"));
    // Removing from an item without custom values makes the empty dictionary and removes nothing.
    item->setCustomValue(nullptr, "status");
    ASSERT_TRUE(item->custom());
    EXPECT_EQ(item->custom()->count(), 0u);
    EXPECT_FALSE(item->customValueForKey("status"));

    struct Row
    {
        const char* name;
        ns::Id value;
        bool on;
    };
    const Row rows[] = {
        {"one", text("1"), true},      {"zero", text("0"), false},
        {"missing", nullptr, false},   {"yes", text("YES"), false},
        {"eleven", text("11"), false}, {"number one", ns::Number::numberWithInt(1), false},
        {"padded", text(" 1"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        item->setCustomValue(row.value, "switch");
        EXPECT_EQ(item->customBoolForSwitchKey("switch"), row.on);
    }
    item->setCustomValue(text("x"), "status");
    item->setCustomValue(nullptr, "status");
    EXPECT_FALSE(item->customValueForKey("status"));
}

TEST(SHKItem, TypeNamesAndDescription)
{
    const char* names[] = {"SHKShareTypeUndefined", "SHKShareTypeURL",  "SHKShareTypeText",
                           "SHKShareTypeImage",     "SHKShareTypeFile", "SHKShareTypeAccountInfo"};
    for (int32_t type = 0; type <= 5; ++type)
        EXPECT_EQ(SHKItem::shareTypeToString(type), names[type]);
    for (int32_t type : {-1, 6, 1000}) {
        SCOPED_TRACE(type);
        try {
            SHKItem::shareTypeToString(type);
            ADD_FAILURE() << "no exception";
        } catch (const ns::Exception& e) {
            EXPECT_EQ(e.name(), ns::GenericException);
            EXPECT_EQ(e.reason(), "Unexpected FormatType.");
        }
    }

    auto item = SHKItem::URL(ns::URL::withString("https://example.com/a%20b"), "Title");
    item->setCustomValue(text("1"), "shared");
    EXPECT_EQ(item->description(),
              "Share type: SHKShareTypeURL\nURL:https://example.com/a%20b\nImage:(null)\n"
              "Title: Title\nText: (null)\nTags:(null)\nCustom fields:{\n    shared = 1;\n}");
    // An account-information item describes itself instead of raising.
    auto info = SHKItem::create();
    info->setShareType(SHKShareTypeAccountInfo);
    EXPECT_EQ(info->description().substr(0, 35), "Share type: SHKShareTypeAccountInfo");
}

} // namespace
