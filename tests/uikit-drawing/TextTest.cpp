/*
 * Tests text measurement, line breaking, a label's font shrinking, font names and metrics, and
 * text drawing into a bitmap. Sizes come from ui::sizeWithFont, either with no constraint or with
 * a bounding size or width and a LineBreakMode. Drawing tests always follow the same order:
 * beginImageContext, set the fill colour, draw, imageFromCurrentImageContext, then
 * endImageContext. They then scan the image's pixels for alpha and colour. The last test runs its
 * work in a bounded child process, so that a blow-up in time or memory fails the test instead of
 * the whole run.
 */
#include "graphics/BitmapContext.h"
#include "testing/BoundedChild.h"
#include "uikit/Font.h"
#include "uikit/GraphicsContext.h"
#include "uikit/Label.h"
#include "uikit/StringDrawing.h"

#include <gtest/gtest.h>

using ui::Font;
using ui::LineBreakMode;

TEST(Text, MeasuresTheSameEveryTime)
{
    auto bold = Font::boldSystemFontOfSize(11);
    // The 36 by 13 result fixes the measure of a bold 11-point font. Later tests rely on it too,
    // such as the ink bounds checked when drawing the same word.
    cg::Size size = ui::sizeWithFont("mobile", *bold);
    EXPECT_EQ(size, cg::makeSize(36, 13));
    // Repeated calls must give the identical size, so no state left behind by one measure may
    // change the next.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ui::sizeWithFont("mobile", *bold), size);
    // An empty string has no width but still reports a positive height.
    EXPECT_EQ(ui::sizeWithFont("", *bold).width, 0);
    EXPECT_GT(ui::sizeWithFont("", *bold).height, 0); // an empty text still has a line's height
}

TEST(Text, WrapsWithinTheConstrainedWidth)
{
    auto font = Font::systemFontOfSize(14);
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    cg::Size line = ui::sizeWithFont(text, *font);
    // With a 100-point width and effectively unlimited height, word wrapping must keep every line
    // within 100. The check on the next line expects the sentence to need at least three lines at
    // that width.
    cg::Size wrapped = ui::sizeWithFont(text, *font, cg::makeSize(100, 10000), LineBreakMode::WordWrap);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 3 * line.height);
    // At a 10000-point width nothing needs to wrap, so the wrapped measure must equal the
    // single-line measure exactly.
    cg::Size wide = ui::sizeWithFont(text, *font, cg::makeSize(10000, 10000), LineBreakMode::WordWrap);
    EXPECT_EQ(wide, line);
}

TEST(Text, KeepsToTheLinesThatFit)
{
    auto font = Font::systemFontOfSize(14);
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    // One line's height is taken from the measure of a single letter. Each row below is compared
    // against it.
    float lineHeight = ui::sizeWithFont("X", *font).height;
    struct Row
    {
        const char* name;
        LineBreakMode mode;
    };
    // Every mode is checked, including clipping and the truncating ones. With a multi-line bound,
    // each must still fill only as many whole lines as fit.
    const Row rows[] = {
        {"word wrap", LineBreakMode::WordWrap},
        {"character wrap", LineBreakMode::CharacterWrap},
        {"clip", LineBreakMode::Clip},
        {"tail truncation", LineBreakMode::TailTruncation},
        {"middle truncation", LineBreakMode::MiddleTruncation},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A height of 2.5 lines leaves room for two whole lines but not a third. So each mode must
        // report about two line heights (within one point) and no more than 100 points of width.
        cg::Size two = ui::sizeWithFont(text, *font, cg::makeSize(100, 2.5f * lineHeight), row.mode);
        EXPECT_LE(two.width, 100);
        EXPECT_NEAR(two.height, 2 * lineHeight, 1);
    }
    // The overload that takes a width alone lays out a single line. Tail truncation at 80 points
    // must give exactly one line height.
    cg::Size one = ui::sizeWithFont(text, *font, 80, LineBreakMode::TailTruncation);
    EXPECT_LE(one.width, 80);
    EXPECT_EQ(one.height, lineHeight);
}

TEST(Text, ALabelShrinksItsFontToFitItsWidthNoSmallerThanItsMinimum)
{
    // Each row gives the label's width, whether it adjusts its font, and its minimum font size. It
    // also gives the expected outcomes, checked against a bold 17-point font and a fixed text.
    struct Row
    {
        const char* name;
        float width;
        bool adjusts;
        float minimum;
        bool smaller;   // drawn in a smaller font than the label's
        bool truncated; // cut short all the same
    } rows[] = {
        {"room enough", 400, true, 0, false, false},
        {"shrinks to fit", 136, true, 0, true, false},
        {"stops at its minimum", 60, true, 14, true, true},
        {"does not adjust", 136, false, 0, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto label = ui::Label::create(cg::makeRect(0, 0, row.width, 30));
        label->setFont(ui::Font::boldSystemFontOfSize(17));
        label->setText("Saving to Pinboard");
        label->setAdjustsFontSizeToFitWidth(row.adjusts);
        label->setMinimumFontSize(row.minimum);
        // fontForWidth returns the font the label would draw in at the given width. Its point size
        // and the label's truncation state are checked against the row.
        auto font = label->fontForWidth(row.width);
        EXPECT_EQ(font->pointSize() < 17, row.smaller);
        // A minimum of zero sets no floor, so the lower bound is checked only when one is set.
        if (row.minimum > 0) {
            EXPECT_GE(font->pointSize(), row.minimum);
        }
        EXPECT_EQ(label->isTruncated(), row.truncated);
        // The check that one point larger would overflow applies only where the label both shrank
        // and fits.
        if (row.smaller && !row.truncated) {
            // The largest whole size that fits: one point more would not.
            EXPECT_LE(ui::sizeWithFont("Saving to Pinboard", *font).width, row.width);
            EXPECT_GT(
                ui::sizeWithFont("Saving to Pinboard", *font->fontWithSize(font->pointSize() + 1)).width,
                row.width);
        }
    }
}

TEST(Text, ALabelOfAnyNumberOfLinesWrapsWithinItsHeight)
{
    auto label = ui::Label::create(cg::makeRect(0, 0, 282, 60));
    label->setFont(ui::Font::systemFontOfSize(15));
    label->setText("Enable auto share to skip this step in the future.");
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    // Word wrap alone does not let the label use a second line. Its default line count keeps the
    // text to one line, so the text is cut short.
    EXPECT_TRUE(label->isTruncated()); // one line, by default
    // Zero lines lets the label use as many lines as its height holds. At 282 by 60 the sentence
    // then fits whole.
    label->setNumberOfLines(0);
    EXPECT_FALSE(label->isTruncated());
    // Shrinking the frame to 10 points high leaves room for no full line at all. The label reports
    // truncation again.
    label->setFrame(cg::makeRect(0, 0, 282, 10));
    EXPECT_TRUE(label->isTruncated()); // not even one line fits
}

TEST(Text, ALongWordBreaksBetweenItsLettersWithNothingAdded)
{
    // A word of upright strokes only: an added hyphen would be the one stroke lying flat, wider than the
    // letter's own.
    auto font = Font::systemFontOfSize(24);
    const cg::Size size = cg::makeSize(100, 200);
    // Draws the text in black into a fresh 100 by 200 image context and passes back the drawn size
    // through the last parameter. It returns the longest horizontal run of pixels with alpha above
    // 0.3 in any row. For example, a row with ink at x = 10, 11 and 12 and none at 13 gives a run
    // of 3.
    auto widestInk = [&](const std::string& text, LineBreakMode mode, cg::Size* drawn) {
        ui::beginImageContext(size);
        ui::currentContext()->setFillColor({0, 0, 0, 1});
        *drawn = ui::drawInRect(text, cg::makeRect(0, 0, size.width, size.height), *font, mode);
        auto image = ui::imageFromCurrentImageContext();
        ui::endImageContext();
        std::size_t widest = 0;
        // If no image was produced, the loop is skipped and the widest run stays 0.
        for (std::size_t y = 0; image && y < std::size_t(size.height); ++y) {
            std::size_t run = 0;
            for (std::size_t x = 0; x < std::size_t(size.width); ++x) {
                // A pixel at or below 0.3 alpha ends the current run, so runs never join across a
                // gap.
                run = image->CGImage()->pixel(x, y).alpha > 0.3f ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        return widest;
    };
    cg::Size drawn;
    // The width of a single upright stroke is the baseline. The assert makes sure the drawing
    // produced ink at all, since a zero baseline would make every later comparison meaningless.
    std::size_t stroke = widestInk("l", LineBreakMode::WordWrap, &drawn);
    ASSERT_GT(stroke, 0u);
    // Sixty strokes with no spaces form one word far wider than the 100-point rect. Each mode
    // below therefore has to break inside the word.
    const std::string word(60, 'l');
    struct Row
    {
        const char* name;
        LineBreakMode mode;
    } rows[] = {
        {"word wrap", LineBreakMode::WordWrap},
        {"character wrap", LineBreakMode::CharacterWrap},
        {"tail truncation", LineBreakMode::TailTruncation},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Any mark added at a break would show as a run wider than one stroke. This check requires
        // every inked row to hold nothing wider than the letter's own stroke.
        EXPECT_EQ(widestInk(word, row.mode, &drawn), stroke);
        // More than twice a single line's height means the word went over at least three lines,
        // not merely clipped or cut to one.
        EXPECT_GT(drawn.height, 2 * ui::sizeWithFont(word, *font).height); // broken over lines
    }
}

TEST(Text, FontsAnswerTheirNamesAndMetrics)
{
    auto font = Font::boldSystemFontOfSize(22);
    EXPECT_EQ(font->familyName(), "Liberation Sans");
    EXPECT_EQ(font->fontName(), "LiberationSans-Bold");
    EXPECT_EQ(font->pointSize(), 22);
    EXPECT_GT(font->ascender(), 0);
    EXPECT_LT(font->descender(), 0);
    // The descender is negative, so ascender minus descender adds the two extents. The line height
    // must equal that within 1e-3.
    EXPECT_NEAR(font->lineHeight(), font->ascender() - font->descender(), 1e-3);
    // Looking up a face by name must resolve to a font equal to the bold system font of the same
    // size.
    auto named = Font::fontWithName("Helvetica-Bold", 11);
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->isEqual(*Font::boldSystemFontOfSize(11)));
    // An empty name yields no font.
    EXPECT_FALSE(Font::fontWithName("", 11));
}

// Draws the word in red into a 60 by 20 image. Every pixel above 0.5 alpha must be red and must
// lie within x < 37 and y < 14. Those bounds sit just past the 36 by 13 size measured in the first
// test.
TEST(Text, DrawsWithTheFillColourInsideItsRect)
{
    ui::beginImageContext(cg::makeSize(60, 20));
    auto context = ui::currentContext();
    ASSERT_TRUE(context);
    context->setFillColor({1, 0, 0, 1});
    ui::drawInRect("mobile", cg::makeRect(0, 0, 60, 20), *Font::boldSystemFontOfSize(11));
    auto image = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    ASSERT_TRUE(image);
    int inked = 0;
    bool outside = false;
    for (std::size_t y = 0; y < 20; ++y) {
        for (std::size_t x = 0; x < 60; ++x) {
            cg::Color p = image->CGImage()->pixel(x, y);
            if (p.alpha > 0.5f) {
                ++inked;
                EXPECT_GT(p.red, 0.9f);
                // The flag stays set once any inked pixel falls outside the measured box.
                outside = outside || x >= 37 || y >= 14;
            }
        }
    }
    // More than 20 inked pixels shows that the text was actually drawn.
    EXPECT_GT(inked, 20);
    EXPECT_FALSE(outside);
}

// Fills a 40 by 20 image with opaque blue, then draws text with the Clear blend mode. Glyph pixels
// then become transparent instead of painted.
TEST(Text, ClearBlendModePunchesLettersOut)
{
    ui::beginImageContext(cg::makeSize(40, 20));
    auto context = ui::currentContext();
    context->setFillColor({0, 0, 1, 1});
    context->fillRect(cg::makeRect(0, 0, 40, 20));
    context->setBlendMode(cg::BlendMode::Clear);
    ui::drawInRect("mobile", cg::makeRect(2, 2, 38, 18), *Font::boldSystemFontOfSize(11),
                   LineBreakMode::Clip);
    // The blend mode is put back to Normal before the image is taken, so later use of the context
    // draws normally.
    context->setBlendMode(cg::BlendMode::Normal);
    auto image = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    int holes = 0;
    for (std::size_t y = 0; y < 20; ++y)
        for (std::size_t x = 0; x < 40; ++x)
            holes += image->CGImage()->pixel(x, y).alpha < 0.5f;
    EXPECT_GT(holes, 20);
    // The text rect starts at (2, 2), so the corner pixel (0, 0) lies outside it and must keep
    // full alpha.
    EXPECT_EQ(image->CGImage()->pixel(0, 0).alpha, 1);
}

TEST(Text, OneLineIsLaidOutFromWhatALineCanShow)
{
    // Two-byte characters, so that a cut in bytes would show.
    std::string text;
    // The text is MaxLineCharacters + 5000 characters long. The first 100 and the last 100 are
    // two-byte characters and the rest are single-byte 'a'. Its byte length is therefore 200 more
    // than its character count.
    for (std::size_t i = 0; i < ui::MaxLineCharacters + 5000; ++i)
        text += i < 100 ? "\xc3\xa9" : (i >= ui::MaxLineCharacters + 4900 ? "\xc3\xbc" : "a");
    struct Row
    {
        const char* name;
        LineBreakMode mode;
        std::string expected;
    };
    // The expected lines are cut in bytes but counted in characters. With a limit of 1000, tail
    // truncation keeps the first 1000 characters: 100 two-byte ones (200 bytes) and 900 'a',
    // giving 200 + 1000 - 100 = 1100 bytes.
    std::size_t kept = ui::MaxLineCharacters;
    // Head truncation keeps the last kept characters, which end in the 100 two-byte ones. Middle
    // truncation keeps kept / 2 characters from each end, each half holding 100 two-byte
    // characters.
    const Row rows[] = {
        {"tail truncation", LineBreakMode::TailTruncation, std::string(text, 0, 200 + kept - 100)},
        {"clip", LineBreakMode::Clip, std::string(text, 0, 200 + kept - 100)},
        {"head truncation", LineBreakMode::HeadTruncation,
         std::string(text, text.size() - (200 + kept - 100))},
        {"middle truncation", LineBreakMode::MiddleTruncation,
         std::string(text, 0, 200 + kept / 2 - 100) +
             std::string(text, text.size() - (200 + kept / 2 - 100))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string line = ui::textForOneLine(text, row.mode);
        EXPECT_EQ(line, row.expected);
    }
    // A text shorter than the limit comes back unchanged, even with head truncation.
    EXPECT_EQ(ui::textForOneLine("short", LineBreakMode::HeadTruncation), "short");
    // What a line shows is the same as from the whole text.
    auto font = Font::systemFontOfSize(14);
    // At 120 points, truncating the whole long text must measure the same as truncating a string
    // made of its first 20 characters. The check expects the visible start of the line to be all
    // that matters.
    EXPECT_EQ(
        ui::sizeWithFont(text, *font, 120, LineBreakMode::TailTruncation),
        ui::sizeWithFont("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                         *font, 120, LineBreakMode::TailTruncation));
}

// A single-line label, a measure and a drawing of forty megabytes of text, in a child process held to a
// time and a memory bound: laid out whole, the text alone would take some 2.8 GB.
TEST(Text, AHugeTextOnOneLineStaysWithinATimeAndMemoryBound)
{
    // The lambda runs in a child process under the limits given after it. Its boolean result is
    // what the outcome's exit status is checked against.
    auto outcome = testkit::BoundedChild::run(
        [] {
            // Forty million characters with a space at every eighth position (indices 7, 15, 23,
            // …). That makes five million seven-letter words, so the text has break points all the
            // way through.
            std::string text(40u * 1000 * 1000, 'w');
            for (std::size_t i = 7; i < text.size(); i += 8)
                text[i] = ' ';
            auto font = Font::systemFontOfSize(17);
            cg::Size line = ui::sizeWithFont(text, *font);
            cg::Size cut = ui::sizeWithFont(text, *font, 300, LineBreakMode::TailTruncation);
            auto label = ui::Label::create(cg::makeRect(0, 0, 300, 21));
            label->setText(text);
            ui::beginImageContext(cg::makeSize(300, 21));
            ui::drawAtPoint(text, cg::makePoint(0, 0), 300, *font, LineBreakMode::TailTruncation);
            label->drawRect(*ui::currentContext(), label->bounds());
            auto image = ui::imageFromCurrentImageContext();
            ui::endImageContext();
            // Success needs an image, an untruncated width beyond 300 points, and a tail-truncated
            // width within 300.
            return image && line.width > 300 && cut.width <= 300;
        },
        {20, std::size_t(1) << 30});
    // The child must have exited normally with status zero. If it did not, describe() explains how
    // it ended, including being stopped by a bound.
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
}
