// The device's notice over the screen when the application hands an address to the device, drawn as the
// device's window draws it.
#include "HandOffNotice.h"
#include "graphics/Image.h"
#include "uikit/GraphicsContext.h"
#include "uikit/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(HandOffNotice, AnAddressTooLongForItsLinesEndsWithAnEllipsis)
{
    // An address of upright strokes, too long for the notice's lines: a dot on the baseline where the
    // last line ends is the ellipsis.
    const std::string text = "Safari: http://" + std::string(300, 'l');
    const cg::Rect screen = cg::makeRect(0, 0, 320, 480);
    ui::beginImageContext(screen.size);
    auto context = ui::currentContext();
    ASSERT_TRUE(context);
    context->setRGBFillColor(0, 0, 0, 1);
    context->fillRect(screen);
    velmo::drawHandOffNotice(*context, screen, text);
    auto image = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    ASSERT_TRUE(image);
    auto inked = [&](std::size_t x, std::size_t y) { return image->CGImage()->pixel(x, y).red > 0.5f; };

    // The lines of text in the notice, as bands of rows with white in them: the title, then the address.
    std::vector<std::pair<std::size_t, std::size_t>> bands; // first row, row after the last
    for (std::size_t y = 190; y < 290; ++y) {
        bool any = false;
        for (std::size_t x = 0; x < 320 && !any; ++x)
            any = inked(x, y);
        if (any && (bands.empty() || bands.back().second != y))
            bands.emplace_back(y, y + 1);
        else if (any)
            bands.back().second = y + 1;
    }
    ASSERT_EQ(bands.size(), 3u); // the title and two whole lines of the address
    // How many rows of the last line the ink of its last two columns spans.
    auto [top, bottom] = bands[2];
    std::size_t last = 0;
    for (std::size_t y = top; y < bottom; ++y)
        for (std::size_t x = 0; x < 320; ++x)
            if (inked(x, y))
                last = std::max(last, x);
    std::size_t rows = 0;
    for (std::size_t y = top; y < bottom; ++y)
        rows += inked(last, y) || inked(last - 1, y);
    EXPECT_LE(rows, (bottom - top) / 4);
}

} // namespace
