#include "HandOffNotice.h"

#include "graphics/Context.h"
#include "uikit/Font.h"
#include "uikit/StringDrawing.h"

namespace velmo {

void drawHandOffNotice(cg::Context& context, cg::Rect screen, const std::string& text)
{
    cg::Rect box = cg::makeRect(screen.origin.x + 20, screen.midY() - 40, screen.size.width - 40, 80);
    context.setRGBFillColor(0, 0, 0, 0.8f);
    context.fillRect(box);
    context.setRGBFillColor(1, 1, 1, 1);
    auto title = ui::Font::boldSystemFontOfSize(15);
    auto small = ui::Font::systemFontOfSize(12);
    ui::drawText(context, "Leaving Velmo", cg::inset(box, 10, 10), *title, ui::LineBreakMode::Clip,
                 ui::TextAlignment::Center);
    // An address longer than the lines below the title is cut where they end, and says so.
    ui::drawText(context, text, cg::makeRect(box.origin.x + 10, box.origin.y + 34, box.size.width - 20, 40),
                 *small, ui::LineBreakMode::TailTruncation, ui::TextAlignment::Center);
}

} // namespace velmo
