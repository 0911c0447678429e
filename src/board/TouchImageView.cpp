/*
 * Implements a board tile: an image view with a title label below it and a badge in its corner.
 * Outside edit mode it dims while touched, and on release it either launches its action after a
 * short delay or, on a double tap, opens the people list. In edit mode a movable tile follows one
 * finger as a drag, and two fingers as a drag, turn and pinch, moving its children with it. Each
 * gesture keeps a base transform plus the point where each touch began. touchesBegan, touchesMoved
 * and endTouches fold the gesture into the base whenever a finger joins or leaves.
 */
#include "board/TouchImageView.h"

#include "board/BoardSettings.h"
#include "board/TouchImageBadgeView.h"
#include "board/VelmoViewController.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/URL.h"
#include "foundation/URLConnection.h"
#include "foundation/URLRequest.h"
#include "uikit/Application.h"
#include "uikit/Color.h"
#include "uikit/Event.h"
#include "uikit/Font.h"
#include "uikit/Image.h"
#include "uikit/Label.h"
#include "uikit/StringDrawing.h"
#include "uikit/Touch.h"

#include <algorithm>
#include <functional>

namespace {

// Key under which the delayed launch is queued on the main run loop, so that a later tap can
// cancel it.
constexpr const char* LaunchSelector = "launchAction";
// Seconds a single tap waits before launching; a second tap within this time cancels the launch
// and opens the people list instead.
constexpr double TapDelay = 0.4;

bool isType(const std::optional<std::string>& type, const char* value)
{
    // A missing type matches nothing.
    return type && *type == value;
}

// The address as the log may show it: without the user and password that may stand before the host.
std::string withoutCredentials(const std::string& address)
{
    std::size_t scheme = address.find("://");
    // An address without "://" is returned untouched.
    if (scheme == std::string::npos)
        return address;
    std::size_t start = scheme + 3;
    // The authority ends at the first '/', '?' or '#' after the scheme, or at the end, so an '@'
    // in the path or query is left alone.
    std::size_t end = address.find_first_of("/?#", start);
    std::string_view authority =
        std::string_view(address).substr(start, end == std::string::npos ? end : end - start);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return address;
    return address.substr(0, start) + address.substr(start + at + 1);
}

// The address as it may be logged: without credentials and without the query's values (a key, a token),
// the names kept to tell the requests apart.
std::string loggedAddress(const std::string& address)
{
    std::string shown = withoutCredentials(address);
    std::size_t query = shown.find('?');
    if (query == std::string::npos)
        return shown;
    // The fragment never leaves the device; it is not logged either.
    std::string_view pairs = std::string_view(shown).substr(query + 1);
    pairs = pairs.substr(0, pairs.find('#'));
    std::string kept = shown.substr(0, query + 1);
    // Splits the pairs at '&', keeping each name and its '=' but not its value, so "key=abc&x"
    // becomes "key=&x". A trailing '&' leaves an empty last pair and is kept; an empty query runs
    // once and adds nothing.
    for (std::size_t start = 0; start <= pairs.size();) {
        std::size_t end = std::min(pairs.find('&', start), pairs.size());
        std::string_view pair = pairs.substr(start, end - start);
        std::size_t equals = pair.find('=');
        kept.append(pair.substr(0, equals));
        if (equals != std::string_view::npos)
            kept += '=';
        if (end < pairs.size())
            kept += '&';
        start = end + 1;
    }
    return kept;
}

// What the log says of a reply: its size, never its bytes.
std::optional<std::string> loggedReply(const std::optional<std::string>& reply)
{
    if (!reply)
        return std::nullopt;
    return ns::format("%d bytes", static_cast<int>(reply->size()));
}

std::vector<const ui::Touch*> sortedByAddress(const ui::TouchSet& touches)
{
    std::vector<const ui::Touch*> sorted;
    for (auto& touch : touches)
        sorted.push_back(touch.get());
    // The same two fingers keep the same roles from one move to the next, whatever the set's order.
    std::sort(sorted.begin(), sorted.end(), std::less<const ui::Touch*>());
    return sorted;
}

// Animates the view's alpha over 0.2 s; name only labels the animation block.
void fade(ui::View& view, const char* name, cg::Float alpha)
{
    ui::View::beginAnimations(name);
    ui::View::setAnimationDuration(0.2);
    view.setAlpha(alpha);
    ui::View::commitAnimations();
}

} // namespace

TouchImageView::TouchImageView() : TouchImageView(cg::Rect{})
{
}

TouchImageView::TouchImageView(cg::Rect frame) : ui::ImageView(frame)
{
    setUserInteractionEnabled(true);
    // Several touches are tracked at once for the two-finger turn and pinch.
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    // The title label sits just below the bounds (see layoutSubviews), so clipping would hide it.
    setClipsToBounds(false);
    m_children.reserve(2);
    m_labelView = ui::Label::create();
    m_labelView->setText(m_title);
    addSubview(m_labelView);
    m_badge = TouchImageBadgeView::create();
    addSubview(m_badge);
}

ns::Ref<TouchImageView> TouchImageView::create(cg::Rect frame)
{
    auto tile = ns::Factory<TouchImageView>::make(frame);
    // The badge points back at its tile, so it is joined once the tile is shared.
    tile->m_badge->setParent(tile);
    return tile;
}

void TouchImageView::setType(std::optional<std::string> type)
{
    // An equal type is neither stored nor redrawn.
    if (type == m_type)
        return;
    m_type = std::move(type);
    setNeedsDisplay();
}

void TouchImageView::setTitle(std::optional<std::string> title)
{
    // A title is a name: one far longer is cut rather than laid out whole under the tile on every pass.
    if (title && title->size() > MaxTitleLength && ns::utf16Length(*title) > MaxTitleLength)
        title = ns::utf16Prefix(*title, MaxTitleLength);
    m_title = std::move(title);
}

void TouchImageView::setDefault()
{
    auto placeholder = ui::Image::imageNamed("contact-placeholder.png");
    cg::Size size = placeholder ? placeholder->size() : cg::makeSize(90, 90);
    cg::Rect current = frame();
    // The width is fixed at 90 and the height follows the placeholder's aspect: a 120×160 image
    // gives a 90×120 frame. With no image or a zero width the tile is 90×90.
    cg::Rect rect = cg::makeRect(current.origin.x, current.origin.y, 90,
                                 size.width > 0 ? 90 * size.height / size.width : 90);
    setImage(placeholder);
    setFrame(rect);
    setImageName(std::string("contact-placeholder.png"));
    setTitle(std::string());
    setBadgeString(std::string());
    setOrigSize(rect);
    // The "unknown" type makes a tap on a default tile open the people list (see launchAction).
    setType(std::string("unknown"));
    setParameters(std::string());
    // Whether the tile moves is left as it is: the board file does not keep the flag, so a default tile
    // that could not move would move after the next start, and the board must behave the same on both.
    setId(0);
}

void TouchImageView::layoutSubviews()
{
    ui::ImageView::layoutSubviews();
    cg::Rect box = frame();
    cg::Float w = box.size.width;
    cg::Float h = box.size.height;
    if (m_badgeString && !m_badgeString->empty()) {
        cg::Size text = ui::sizeWithFont(*m_badgeString, *ui::Font::boldSystemFontOfSize(11));
        m_badge->setHidden(false);
        m_badge->setShowShadow(true);
        // The badge hugs the lower right corner with a 5-point margin. For a 90×120 tile and a
        // 20×13 text, the frame is (60, 101, 25, 13).
        m_badge->setFrame(
            cg::makeRect(w - (text.width + 5 + 5), h - (text.height + 1 + 5), text.width + 5, text.height));
        m_badge->setBadgeString(m_badgeString);
        m_badge->setBadgeColor(m_badgeColor ? m_badgeColor
                                            : ui::Color::colorWithRed(1.0f, 0.8f, 10.0f / 255, 1.0f));
        m_badge->setNeedsDisplay();
    } else {
        m_badge->setHidden(true);
    }
    if (m_title && !m_title->empty()) {
        auto font = ui::Font::systemFontOfSize(10);
        m_labelView->setHidden(false);
        m_labelView->setText(m_title);
        m_labelView->setFont(font);
        m_labelView->setBackgroundColor(ui::Color::clearColor());
        cg::Size text = ui::sizeWithFont(*m_title, *font);
        // The label is centred horizontally at y = h, just below the tile's bounds.
        m_labelView->setFrame(cg::makeRect((w - text.width) / 2, h, text.width, text.height));
        m_labelView->setNeedsDisplay();
    } else {
        m_labelView->setHidden(true);
    }
}

bool TouchImageView::inEditMode() const
{
    auto board = viewController();
    // A tile with no board is never in edit mode.
    return board && board->editMode();
}

ui::TouchSet TouchImageView::touchesForThisTile(ui::Event* event, const ui::TouchSet& fallback) const
{
    if (!event)
        return fallback;
    // The event's touches on this tile are merged with the given ones, so fingers that did not
    // change in this phase still count. Without an event, only the given touches are used.
    ui::TouchSet touches = event->touchesForView(this);
    for (auto& touch : fallback)
        if (!touches.contains(touch))
            touches.add(touch);
    return touches;
}

void TouchImageView::touchesBegan(const ui::TouchSet& touches, ui::Event* event)
{
    if (!inEditMode()) {
        // Outside edit mode a touch only dims the tile as feedback; the background is never
        // dimmed, and endTouches restores full alpha.
        if (!isType(m_type, "background"))
            for (std::size_t i = 0; i < touches.count(); ++i)
                fade(*this, "Fade In", 0.5f);
        return;
    }
    // A tile that cannot move is neither selected nor tracked in edit mode.
    if (!m_movable)
        return;
    if (auto board = viewController())
        board->setSelectedTouchImage(self<TouchImageView>());
    ui::TouchSet all = touchesForThisTile(event, touches);
    // Fingers that were already down before this call.
    ui::TouchSet old = all.minus(touches);
    auto begin = [&](TouchImageView& tile) {
        if (!old.empty()) {
            // For fingers already on the tile, the gesture so far is folded into the base and
            // their begin points are reset. Adding a finger then starts a fresh gesture from where
            // the tile is now, without a jump.
            tile.updateOriginalTransformForTouches(old);
            tile.cacheBeginPointForTouches(old);
        }
        tile.cacheBeginPointForTouches(touches);
    };
    begin(*this);
    // The children move with this tile, each from its own base and begin points.
    for (auto& child : m_children)
        begin(*child);
}

void TouchImageView::touchesMoved(const ui::TouchSet& touches, ui::Event* event)
{
    if (!inEditMode() || !m_movable)
        return;
    ui::TouchSet all = touchesForThisTile(event, touches);
    // The tile shows the base concatenated with the incremental transform for all its fingers; the
    // base changes only when fingers join or leave.
    setTransform(cg::concat(m_originalTransform, incrementalTransformWithTouches(all)));
    for (auto& child : m_children)
        child->setTransform(
            cg::concat(child->m_originalTransform, child->incrementalTransformWithTouches(all)));
}

void TouchImageView::touchesEnded(const ui::TouchSet& touches, ui::Event* event)
{
    endTouches(touches, event, false);
}

void TouchImageView::touchesCancelled(const ui::TouchSet& touches, ui::Event* event)
{
    endTouches(touches, event, true);
}

void TouchImageView::endTouches(const ui::TouchSet& touches, ui::Event* event, bool cancelled)
{
    bool background = isType(m_type, "background");
    if (!inEditMode()) {
        if (background)
            return;
        fade(*this, "Fade Out", 1.0f);
        // A touch the system took away is no tap: nothing may dial because a call came in.
        if (cancelled)
            return;
        auto& loop = ns::RunLoop::main();
        for (auto& touch : touches) {
            if (touch->tapCount() == 1) {
                // One pending action at most, however many fingers lift.
                loop.cancelPerforms(this, LaunchSelector);
                // A single tap defers the launch by TapDelay and replaces any pending launch. The
                // weak pointer means a tile removed in the meantime launches nothing.
                auto weak = weakSelf<TouchImageView>();
                loop.performAfterDelay(this, LaunchSelector, TapDelay, [weak] {
                    if (auto tile = weak.lock())
                        tile->launchAction();
                });
            } else if (touch->tapCount() == 2) {
                // A second tap within TapDelay cancels the pending launch and opens the people
                // list; the remaining touches are not looked at.
                loop.cancelPerforms(this, LaunchSelector);
                EditButton();
                return;
            }
        }
        return;
    }

    ui::TouchSet all = touchesForThisTile(event, touches);
    // Fingers still on the tile after this release.
    ui::TouchSet remaining = all.minus(touches);
    auto settle = [&](TouchImageView& tile) {
        // Folds the gesture of every finger, including the leaving ones, into the base, then
        // restarts the remaining fingers from where they are, so they keep moving the tile without
        // a jump.
        tile.updateOriginalTransformForTouches(all);
        tile.removeTouchesFromCache(touches);
        tile.cacheBeginPointForTouches(remaining);
    };
    // A gesture that did not finish, or a drag of the whole board, leaves everything where it was.
    auto undo = [&](TouchImageView& tile) {
        tile.setTransform(tile.m_originalTransform);
        tile.removeTouchesFromCache(touches);
        tile.cacheBeginPointForTouches(remaining);
    };
    // Any touch with more than one tap counts; a cancelled gesture never opens the editor.
    bool doubleTap = !cancelled && std::any_of(touches.begin(), touches.end(),
                                               [](const ns::Ref<ui::Touch>& t) { return t->tapCount() > 1; });
    if (m_movable) {
        bool keep = !cancelled && !background;
        std::function<void(TouchImageView&)> finish =
            keep ? std::function<void(TouchImageView&)>(settle) : std::function<void(TouchImageView&)>(undo);
        finish(*this);
        for (auto& child : m_children)
            finish(*child);
    }
    // The editor opens only once the gesture's bookkeeping is done, so the tile stays where it is shown.
    if (doubleTap && !background)
        EditButton();
}

void TouchImageView::launchAction()
{
    ns::log("type: %@", m_type);
    // Missing parameters act as an empty string for the address openers.
    std::string parameters = m_parameters.value_or("");
    if (isType(m_type, "web")) {
        ns::log("opening %@", m_parameters);
        ui::Application::sharedApplication().openURL(parameters);
    } else if (isType(m_type, "http")) {
        // Only the http address is logged without credentials or query values; for web and tel the
        // full parameters go to the log.
        ns::log("opening %@",
                m_parameters ? std::optional<std::string>(loggedAddress(*m_parameters)) : std::nullopt);
        std::optional<std::string> reply;
        // An address that does not parse sends nothing and logs no reply.
        if (auto url = ns::URL::withString(parameters)) {
            auto request =
                ns::MutableURLRequest::requestWithURL(url, ns::URLRequestCachePolicy::UseProtocolCachePolicy,
                                                      BoardSettings::shared().httpTileTimeout);
            // The user's own address, opened as a browser opens it: wherever it sends the GET is fine.
            request->setAllowsRedirectsToOtherOrigins(true);
            ns::Ref<ns::Error> error;
            // The request is sent synchronously, bounded by httpTileTimeout; its body is used only
            // for the log line.
            auto data = ns::URLConnection::sendSynchronousRequest(request, nullptr, &error);
            // A reply is kept only when every byte is below 0x80, and an empty body gives an empty
            // reply. A failed request or any other body logs nothing but the missing reply.
            bool ascii = data && std::all_of(data->bytes().begin(), data->bytes().end(),
                                             [](uint8_t byte) { return byte < 0x80; });
            if (ascii)
                reply = std::string(data->view());
        }
        ns::log("retour: %@", loggedReply(reply));
    } else if (isType(m_type, "tel")) {
        ns::log("opening %@", m_parameters);
        ui::Application::sharedApplication().openURL(parameters);
    } else if (isType(m_type, "sms")) {
        auto composer = mui::MessageComposeViewController::create();
        auto board = viewController();
        if (!composer || !board)
            return;
        composer->setMessageComposeDelegate(
            std::static_pointer_cast<mui::MessageComposeViewControllerDelegate>(self<TouchImageView>()));
        // The one recipient is the parameters with every "sms:" removed, so "sms:123" gives "123".
        composer->setRecipients({ns::replaceAll(parameters, "sms:", "")});
        composer->setBody("");
        board->presentModalViewController(composer, true);
    } else if (isType(m_type, "unknown")) {
        EditButton();
    }
}

void TouchImageView::EditButton()
{
    auto board = viewController();
    if (!board)
        return;
    // The same call opens the tile editor in edit mode and the people list otherwise; a tile
    // without a board does nothing.
    if (inEditMode())
        board->presentTileEditor(self<TouchImageView>());
    else
        board->presentPeopleList(self<TouchImageView>());
}

void TouchImageView::mailAction(const ns::Id&)
{
}

void TouchImageView::messageComposeViewController(mui::MessageComposeViewController&,
                                                  mui::MessageComposeResult result)
{
    // Every result closes the composer; only a sent message is logged.
    if (result == mui::MessageComposeResult::Sent)
        ns::log("It's away!");
    if (auto board = viewController())
        board->dismissModalViewControllerAnimated(true);
}

cg::AffineTransform TouchImageView::incrementalTransformWithTouches(const ui::TouchSet& touches) const
{
    auto sorted = sortedByAddress(touches);
    if (sorted.empty())
        return cg::AffineTransform::identity();
    const ui::View* reference = superview();
    auto beginOf = [&](const ui::Touch* touch) {
        auto found = m_touchBeginPoints.find(touch);
        // A touch with no cached begin point starts where it is now, so it adds no movement.
        return found != m_touchBeginPoints.end() ? found->second : touch->locationInView(reference);
    };
    if (sorted.size() == 1) {
        cg::Point begin = beginOf(sorted[0]);
        cg::Point now = sorted[0]->locationInView(reference);
        // With one finger the tile is dragged by the shift from that finger's begin point to its
        // current point.
        return cg::AffineTransform::translation(now.x - begin.x, now.y - begin.y);
    }
    // With two fingers, points are taken relative to the tile's center, and the code solves for
    // the turn, uniform scale and shift that map the two begin points onto the current ones. Only
    // the first two sorted fingers count.
    cg::Point c = center();
    cg::Point b1 = beginOf(sorted[0]), b2 = beginOf(sorted[1]);
    cg::Point n1 = sorted[0]->locationInView(reference), n2 = sorted[1]->locationInView(reference);
    double x1 = double(b1.x) - c.x, y1 = double(b1.y) - c.y;
    double x2 = double(b2.x) - c.x, y2 = double(b2.y) - c.y;
    double x3 = double(n1.x) - c.x, y3 = double(n1.y) - c.y;
    double x4 = double(n2.x) - c.x, y4 = double(n2.y) - c.y;
    // D is the squared distance between the begin points. Below 0.1 the fingers began too close
    // together to fix a turn or scale, so the first finger's shift is used.
    double D = (y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2);
    if (D < 0.1)
        return cg::AffineTransform::translation(static_cast<float>(x3 - x1), static_cast<float>(y3 - y1));
    double A = (y1 - y2) * (y3 - y4) + (x1 - x2) * (x3 - x4);
    double B = (y1 - y2) * (x3 - x4) - (x1 - x2) * (y3 - y4);
    double Tx = (y1 * x2 - x1 * y2) * (y4 - y3) - (x1 * x2 + y1 * y2) * (x3 + x4) + x3 * (y2 * y2 + x2 * x2) +
                x4 * (y1 * y1 + x1 * x1);
    double Ty = (x1 * x2 + y1 * y2) * (-y4 - y3) + (y1 * x2 - x1 * y2) * (x3 - x4) +
                y3 * (y2 * y2 + x2 * x2) + y4 * (y1 * y1 + x1 * x1);
    // The result has a = d = A/D and c = -b = B/D. For example, begin points (±1, 0) moving to
    // (±2, 0) give D = 4, A = 8, B = 0 and Tx = Ty = 0: a pure scale by 2.
    return cg::AffineTransform{static_cast<float>(A / D),  static_cast<float>(-B / D),
                               static_cast<float>(B / D),  static_cast<float>(A / D),
                               static_cast<float>(Tx / D), static_cast<float>(Ty / D)};
}

void TouchImageView::updateOriginalTransformForTouches(const ui::TouchSet& touches)
{
    // An empty set leaves the base as it is.
    if (touches.empty())
        return;
    // The result becomes the new base. The caller must then cache fresh begin points, or the same
    // movement would be applied twice.
    setTransform(cg::concat(m_originalTransform, incrementalTransformWithTouches(touches)));
    m_originalTransform = transform();
}

void TouchImageView::cacheBeginPointForTouches(const ui::TouchSet& touches)
{
    for (auto& touch : touches)
        m_touchBeginPoints[touch.get()] = touch->locationInView(superview());
}

void TouchImageView::removeTouchesFromCache(const ui::TouchSet& touches)
{
    for (auto& touch : touches)
        m_touchBeginPoints.erase(touch.get());
}
