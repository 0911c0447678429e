/*
 * Tests ui::Image and image contexts by drawing or encoding a 3 by 2 marker picture, reading it
 * back pixel by pixel and turning it into letters, so each expectation is a short string.
 * Orientations are checked twice: through an image context and PNG bytes, and against a hand-built
 * transform on a bottom-left bitmap. Other tests cover size in points at a scale, PNG and JPEG
 * round trips, drawing with alpha, named images from a resource folder with caching and @2x files,
 * and nesting of image contexts. Tests that change the screen scale or the resource path set them
 * back, since later tests share them.
 */
#include "uikit/Image.h"
#include "foundation/Data.h"
#include "graphics/BitmapContext.h"
#include "graphics/ImageCodec.h"
#include "testing/TemporaryHome.h"
#include "uikit/GraphicsContext.h"
#include "uikit/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using ui::Image;
using ui::ImageOrientation;

namespace {

const cg::Color red{1, 0, 0, 1};
const cg::Color green{0, 1, 0, 1};
const cg::Color blue{0, 0, 1, 1};
const cg::Color white{1, 1, 1, 1};

// A 3 by 2 picture: top row red, green, blue; bottom row white, white, white.
ns::Ref<cg::Image> marker()
{
    // A top-left origin, so the rectangle at y 0 is the top row, which letters() reads first.
    auto context = cg::BitmapContext::create(3, 2, 8, 0, cg::ColorSpace::RGB,
                                             cg::AlphaInfo::PremultipliedFirst, cg::Origin::TopLeft);
    const cg::Color top[] = {red, green, blue};
    for (int x = 0; x < 3; ++x) {
        context->setFillColor(top[x]);
        context->fillRect(cg::makeRect(float(x), 0, 1, 1));
    }
    context->setFillColor(white);
    context->fillRect(cg::makeRect(0, 1, 3, 1));
    return context->makeImage();
}

// Thresholds at one half let blended or JPEG-altered colours still get the right letter. Alpha
// below half is '.', and white is tested before the single channels because white's red is also
// above 0.5.
char name(cg::Color c)
{
    if (c.alpha < 0.5f)
        return '.';
    if (c.red > 0.5f && c.green > 0.5f && c.blue > 0.5f)
        return 'W';
    if (c.red > 0.5f)
        return 'R';
    if (c.green > 0.5f)
        return 'G';
    if (c.blue > 0.5f)
        return 'B';
    return '?';
}

// The picture's pixels, row by row, as letters.
std::string letters(const cg::Image& image)
{
    // Rows are joined with '/', so the upright marker reads "RGB/WWW".
    std::string out;
    for (std::size_t y = 0; y < image.height(); ++y) {
        if (y)
            out += '/';
        for (std::size_t x = 0; x < image.width(); ++x)
            out += name(image.pixel(x, y));
    }
    return out;
}

// The destructor puts the main screen's scale back to 1 even when an ASSERT leaves the test early,
// so later tests see scale 1.
struct ScaleScope
{
    explicit ScaleScope(float scale) { ui::Screen::mainScreen()->setScale(scale); }
    ~ScaleScope() { ui::Screen::mainScreen()->setScale(1); }
};

} // namespace

TEST(Image, DrawsTheEightOrientationsUpright)
{
    struct Row
    {
        ImageOrientation orientation;
        cg::Size size;
        // Drawn pixels as letters, top row first. For Left, the stored top row R G B becomes the
        // left column read upwards, giving "BW/GW/RW".
        const char* shown;
    };
    // Stored:  RGB
    //          WWW
    const Row rows[] = {
        {ImageOrientation::Up, {3, 2}, "RGB/WWW"},
        {ImageOrientation::Down, {3, 2}, "WWW/BGR"},
        {ImageOrientation::Left, {2, 3}, "BW/GW/RW"},
        {ImageOrientation::Right, {2, 3}, "WR/WG/WB"},
        {ImageOrientation::UpMirrored, {3, 2}, "BGR/WWW"},
        {ImageOrientation::DownMirrored, {3, 2}, "WWW/RGB"},
        {ImageOrientation::LeftMirrored, {2, 3}, "RW/GW/BW"},
        {ImageOrientation::RightMirrored, {2, 3}, "WB/WG/WR"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.orientation));
        // At scale 1, the size in points equals the upright size in pixels, which is why turned
        // rows expect 2 by 3.
        auto image = Image::imageWithCGImage(marker(), 1, row.orientation);
        EXPECT_EQ(image->size(), row.size);
        // Drawn through an image context...
        ui::beginImageContext(row.size);
        image->drawInRect(cg::makeRect(0, 0, row.size.width, row.size.height));
        auto drawn = ui::imageFromCurrentImageContext();
        ui::endImageContext();
        ASSERT_TRUE(drawn);
        EXPECT_EQ(letters(*drawn->CGImage()), row.shown);
        // ...and as PNG bytes, which keep no orientation.
        auto png = Image::imageWithData(ui::ImagePNGRepresentation(image));
        ASSERT_TRUE(png);
        EXPECT_EQ(png->imageOrientation(), ImageOrientation::Up);
        EXPECT_EQ(letters(*png->CGImage()), row.shown);
    }
}

// The drawing model's way of making a picture upright: a bottom-left bitmap, a transform per orientation,
// and the stored pixels drawn into the rectangle, width and height swapped for the turned ones.
TEST(Image, BottomLeftBitmapsTurnPicturesTheSameWay)
{
    struct Row
    {
        ImageOrientation orientation;
        const char* shown;
    };
    const Row rows[] = {
        {ImageOrientation::Up, "RGB/WWW"},
        {ImageOrientation::Down, "WWW/BGR"},
        {ImageOrientation::Left, "BW/GW/RW"},
        {ImageOrientation::Right, "WR/WG/WB"},
        {ImageOrientation::UpMirrored, "BGR/WWW"},
        {ImageOrientation::DownMirrored, "WWW/RGB"},
        {ImageOrientation::LeftMirrored, "RW/GW/BW"},
        {ImageOrientation::RightMirrored, "WB/WG/WR"},
    };
    const float pi = float(M_PI);
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.orientation));
        auto image = Image::imageWithCGImage(marker(), 1, row.orientation);
        float w = image->size().width, h = image->size().height;
        auto o = row.orientation;
        cg::AffineTransform t;
        // The rotation turns the picture within the bitmap. For Down, translating by (w, h) and
        // then rotating by pi sends a stored point (x, y) to (w - x, h - y).
        if (o == ImageOrientation::Down || o == ImageOrientation::DownMirrored)
            t = cg::rotate(cg::translate(t, w, h), pi);
        else if (o == ImageOrientation::Left || o == ImageOrientation::LeftMirrored)
            t = cg::rotate(cg::translate(t, w, 0), pi / 2);
        else if (o == ImageOrientation::Right || o == ImageOrientation::RightMirrored)
            t = cg::rotate(cg::translate(t, 0, h), -pi / 2);
        // The mirror flips x across the rectangle the stored pixels are drawn into. That rectangle
        // is w wide for upright orientations and h wide for turned ones, since turned ones draw
        // into an h by w rectangle.
        if (o == ImageOrientation::UpMirrored || o == ImageOrientation::DownMirrored)
            t = cg::scale(cg::translate(t, w, 0), -1, 1);
        else if (o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored)
            t = cg::scale(cg::translate(t, h, 0), -1, 1);
        // For turned orientations the size is swapped. For Left, w is 2 and h is 3, so the stored
        // 3 by 2 pixels go into a 3 by 2 rectangle.
        bool transposed = o == ImageOrientation::Left || o == ImageOrientation::Right ||
                          o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
        // No origin is given here, unlike marker(), so this is the bottom-left bitmap the test is
        // about.
        auto context = cg::BitmapContext::create(std::size_t(w), std::size_t(h), 8, 0, cg::ColorSpace::RGB,
                                                 cg::AlphaInfo::PremultipliedFirst);
        context->concatCTM(t);
        context->drawImage(transposed ? cg::makeRect(0, 0, h, w) : cg::makeRect(0, 0, w, h),
                           *image->CGImage());
        EXPECT_EQ(letters(*context->makeImage()), row.shown);
    }
}

TEST(Image, SizeIsInPointsAtItsScale)
{
    // The stored 3 by 2 pixels turn to 2 by 3 and are halved at scale 2, giving 1 by 1.5 points.
    // The CGImage keeps the stored width of 3.
    auto image = Image::imageWithCGImage(marker(), 2, ImageOrientation::Right);
    EXPECT_EQ(image->size(), cg::makeSize(1, 1.5f));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->CGImage()->width(), 3u);
}

TEST(Image, PngAndJpegRoundTrips)
{
    auto image = Image::imageWithCGImage(marker());
    auto png = ui::ImagePNGRepresentation(image);
    ASSERT_TRUE(png);
    auto back = Image::imageWithData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(letters(*back->CGImage()), "RGB/WWW");

    // A large flat picture keeps its colour through JPEG; lower quality costs fewer bytes.
    ui::beginImageContextWithOptions(cg::makeSize(64, 64), true, 1);
    ui::currentContext()->setFillColor({0.2f, 0.4f, 0.8f, 1});
    ui::currentContext()->fillRect(cg::makeRect(0, 0, 64, 32));
    ui::currentContext()->setFillColor(white);
    ui::currentContext()->fillRect(cg::makeRect(0, 32, 64, 32));
    auto picture = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    // The same picture at quality 1.0 and 0.1, so only the quality changes the byte count.
    auto best = ui::ImageJPEGRepresentation(picture, 1.0f);
    auto poor = ui::ImageJPEGRepresentation(picture, 0.1f);
    ASSERT_TRUE(best && poor);
    EXPECT_LT(poor->length(), best->length());
    auto jpeg = Image::imageWithData(best);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), cg::makeSize(64, 64));
    // (10, 10) lies in the top half, which was filled with the blue-grey colour. The 0.03
    // tolerances allow for JPEG loss.
    cg::Color p = jpeg->CGImage()->pixel(10, 10);
    EXPECT_NEAR(p.red, 0.2f, 0.03f);
    EXPECT_NEAR(p.green, 0.4f, 0.03f);
    EXPECT_NEAR(p.blue, 0.8f, 0.03f);

    // A null image gives no PNG bytes, and bytes that are not a picture give no image.
    EXPECT_FALSE(ui::ImagePNGRepresentation(nullptr));
    EXPECT_FALSE(Image::imageWithData(ns::Data::withString("not a picture")));
}

TEST(Image, DrawsWithBlendModeAndAlpha)
{
    auto image = Image::imageWithCGImage(marker());
    ui::beginImageContext(cg::makeSize(3, 2));
    ui::currentContext()->setFillColor(blue);
    ui::currentContext()->fillRect(cg::makeRect(0, 0, 3, 2));
    // Half alpha in Normal mode over opaque blue. The red corner gives red 0.5*1 + 0.5*0 = 0.5 and
    // blue 0.5*0 + 0.5*1 = 0.5, and alpha stays 1.
    image->drawInRect(cg::makeRect(0, 0, 3, 2), cg::BlendMode::Normal, 0.5f);
    auto drawn = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    cg::Color p = drawn->CGImage()->pixel(0, 0); // half red over blue
    EXPECT_NEAR(p.red, 0.5f, 0.02f);
    EXPECT_NEAR(p.blue, 0.5f, 0.02f);
    EXPECT_NEAR(p.alpha, 1, 0.01f);
}

TEST(Image, NamedImagesComeFromTheResourceFolder)
{
    // A folder of this run's own: the same test runs alone and in the whole program at once.
    testkit::TemporaryHome home;
    auto folder = std::filesystem::path(home.file("velmo-named-images"));
    std::filesystem::create_directories(folder / "Some.bundle/images");
    auto png = ui::ImagePNGRepresentation(Image::imageWithCGImage(marker()));
    for (const char* file : {"heart.png", "heart@2x.png", "Some.bundle/images/close.png"}) {
        std::ofstream out(folder / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->length()));
    }
    Image::setResourcePath(folder.string());

    auto heart = Image::imageNamed("heart.png");
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->name(), "heart");
    EXPECT_EQ(heart->scale(), 1);
    // A second lookup returns the very same object, taken from the cache.
    EXPECT_EQ(Image::imageNamed("heart.png"), heart); // cached
    EXPECT_TRUE(Image::imageNamed("heart"));
    auto close = Image::imageNamed("Some.bundle/images/close.png");
    ASSERT_TRUE(close);
    // The name keeps neither the folders nor the extension.
    EXPECT_EQ(close->name(), "close");
    EXPECT_FALSE(Image::imageNamed("missing.png"));
    // A path that climbs out with ".." is refused, even though it leads back to the same file.
    EXPECT_FALSE(Image::imageNamed("../velmo-named-images/heart.png"));
    EXPECT_FALSE(Image::imageNamed(""));
    {
        ScaleScope scale(2);
        // The cache is cleared, or the scale-1 heart kept from above would be returned instead of
        // the @2x file.
        Image::clearNamedCache();
        auto sharp = Image::imageNamed("heart.png");
        ASSERT_TRUE(sharp);
        EXPECT_EQ(sharp->scale(), 2);
        // 3 by 2 pixels at scale 2 give 1.5 by 1 points.
        EXPECT_EQ(sharp->size(), cg::makeSize(1.5f, 1));
        EXPECT_EQ(sharp->name(), "heart");
    }
    // Cleared so that no later test finds this run's folder.
    Image::setResourcePath("");
}

TEST(Image, BundledPicturesLoad)
{
    Image::setResourcePath(VELMO_RESOURCES);
    for (const char* name : {"black100.png", "contact-placeholder.png", "heart.png"}) {
        SCOPED_TRACE(name);
        auto image = Image::imageNamed(name);
        ASSERT_TRUE(image);
        EXPECT_GT(image->size().width, 0);
    }
    Image::setResourcePath("");
}

TEST(ImageContext, StacksAndKeepsItsScale)
{
    EXPECT_FALSE(ui::currentContext());
    {
        ScaleScope scale(2);
        // Scale 0 takes the screen's scale, 2, when the context begins. The context keeps it after
        // the scope resets the screen to 1, as the later checks show.
        ui::beginImageContextWithOptions(cg::makeSize(10, 5), false, 0);
    }
    auto outer = ui::currentContext();
    ASSERT_TRUE(outer);
    ui::beginImageContext(cg::makeSize(4, 4));
    EXPECT_NE(ui::currentContext(), outer);
    // The inner context is 4 by 4 at scale 1; taking its image leaves the stack as it is.
    auto inner = ui::imageFromCurrentImageContext();
    EXPECT_EQ(inner->scale(), 1);
    ui::endImageContext();
    EXPECT_EQ(ui::currentContext(), outer);
    auto image = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    EXPECT_FALSE(ui::currentContext());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), cg::makeSize(10, 5));
    // 10 points at scale 2 is 20 pixels wide.
    EXPECT_EQ(image->CGImage()->width(), 20u);
    // With every context ended there is nothing to take an image from.
    EXPECT_FALSE(ui::imageFromCurrentImageContext());

    // A zero width is refused, and the end that follows finds an empty stack.
    ui::beginImageContext(cg::makeSize(0, 5)); // refused: nothing is pushed
    EXPECT_FALSE(ui::currentContext());
    ui::endImageContext(); // harmless
}
