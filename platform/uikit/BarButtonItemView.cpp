/*
 * Shows one bar button item as a button: each layout pass copies the item's image, or its display
 * title when it has no image, into the normal state, then asks for another pass. preferredWidth
 * sizes items for their bar, drawRect fades disabled items and boxes bordered and Done text items,
 * and a tap inside presses the item. When there is no item, layout leaves the button as it is.
 */
#include "uikit/BarButtonItemView.h"

#include "graphics/Context.h"
#include "uikit/BarButtonItem.h"
#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Image.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/StringDrawing.h"

#include <algorithm>

namespace ui {

BarButtonItemView::BarButtonItemView(const ns::Ref<BarButtonItem>& item) : m_item(item)
{
    // preferredWidth measures titles in this same bold 12-point font.
    titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    layoutSubviews();
}

void BarButtonItemView::layoutSubviews()
{
    if (auto barItem = item()) {
        if (barItem->image() != imageForState(ControlStateNormal))
            setImage(barItem->image());
        std::optional<std::string> title;
        if (!barItem->image())
            title = barItem->displayTitle();
        // Compared first so that an unchanged item does not reset the button on every pass.
        if (title != titleForState(ControlStateNormal))
            setTitle(title);
    }
    Button::layoutSubviews();
    // Items change without telling their bar: look again next pass.
    setNeedsLayout();
}

cg::Float BarButtonItemView::preferredWidth(const BarButtonItem& item)
{
    // Precedence: explicit width, custom view, zero for spaces, image plus padding, then title. A
    // title measuring 30 points gives 50; one measuring 8 gives 28, which is raised to 32.
    if (item.width() > 0)
        return item.width();
    if (item.customView())
        return item.customView()->frame().size.width;
    if (item.isSpace())
        return 0;
    if (item.image())
        return item.image()->size().width + (item.style() == BarButtonItemStyle::Plain ? 8 : 16);
    auto font = Font::boldSystemFontOfSize(12);
    return std::max<cg::Float>(sizeWithFont(item.displayTitle(), *font).width + 20, 32);
}

void BarButtonItemView::drawRect(cg::Context& context, cg::Rect)
{
    auto barItem = item();
    bool enabled = barItem && barItem->isEnabled();
    titleLabel()->setAlpha(enabled ? 1 : 0.4f);
    imageView()->setAlpha(enabled ? 1 : 0.4f);
    if (!barItem || barItem->style() == BarButtonItemStyle::Plain || barItem->image())
        return;
    // Bordered and Done items: a rounded box, blue for Done. It keeps 7.5 points clear above and below
    // in a bar of the usual 44 points; in a lower bar it still holds its title with room around it, and
    // stays inside the bar.
    cg::Rect b = bounds();
    // With a line height of 15 (the title needs 21): a 44-point bar gives min(40, max(29, 21)) =
    // 29, centred 7.5 from each edge; a 20-point bar gives min(16, 21) = 16, with 2 clear on each
    // side.
    cg::Float height = std::min<cg::Float>(
        b.size.height - 4, std::max<cg::Float>(b.size.height - 15, titleLabel()->font()->lineHeight() + 6));
    cg::Rect box =
        cg::makeRect(b.origin.x + 1.5f, b.origin.y + (b.size.height - height) / 2, b.size.width - 3, height);
    cg::Float r = 5;
    // Starts just past the top-left corner; each arc then rounds one corner with radius 5.
    context.beginPath();
    context.moveToPoint(box.minX() + r, box.minY());
    context.addArcToPoint(box.maxX(), box.minY(), box.maxX(), box.maxY(), r);
    context.addArcToPoint(box.maxX(), box.maxY(), box.minX(), box.maxY(), r);
    context.addArcToPoint(box.minX(), box.maxY(), box.minX(), box.minY(), r);
    context.addArcToPoint(box.minX(), box.minY(), box.maxX(), box.minY(), r);
    context.closePath();
    if (barItem->style() == BarButtonItemStyle::Done)
        context.setRGBFillColor(0.15f, 0.4f, 0.85f, isHighlighted() ? 0.6f : 1);
    else
        context.setRGBFillColor(1, 1, 1, isHighlighted() ? 0.35f : 0.18f);
    context.fillPath();
}

void BarButtonItemView::didTapInside()
{
    if (auto barItem = item())
        barItem->press();
}

} // namespace ui
