/*
 * Synthesizes touch input for tests. touchDown, touchMove and touchUp keep m_active and m_beganAt
 * as parallel lists and set each touch's phase and timestamp. deliver then sends one Event holding
 * every active touch that has a view to the shared Application, and settle runs due run-loop work
 * and lays out the windows. Gestures are built from these calls, with advance between steps.
 * Lookups by text walk the visible windows front to back through shows and visibleRect, and type
 * and clearText drive the first responder key by key. dumpViewTree prints the same shownText that
 * showsText matches.
 */
#include "testing/TouchDriver.h"

#include "foundation/Clock.h"
#include "foundation/Format.h"
#include "foundation/RunLoop.h"
#include "foundation/Text.h"
#include "foundation/URLRequest.h"
#include "uikit/ActionSheet.h"
#include "uikit/AlertView.h"
#include "uikit/Application.h"
#include "uikit/BarButtonItem.h"
#include "uikit/BarButtonItemView.h"
#include "uikit/Button.h"
#include "uikit/Event.h"
#include "uikit/Image.h"
#include "uikit/Label.h"
#include "uikit/Switch.h"
#include "uikit/TableViewCell.h"
#include "uikit/TableViewIndex.h"
#include "uikit/TextField.h"
#include "uikit/TextInput.h"
#include "uikit/TextView.h"
#include "uikit/Touch.h"
#include "uikit/View.h"
#include "uikit/WebView.h"
#include "uikit/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace ui {
namespace {

// The most keys a clear presses: a field whose delegate refuses deletions keeps its text, and the clear
// must end all the same.
constexpr std::size_t MaxClearKeys = 65536;

cg::Float distance(cg::Point a, cg::Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// t = 0 gives a and t = 1 gives b; drag passes i/steps, so its last step lands exactly on the end
// point.
cg::Point lerp(cg::Point a, cg::Point b, cg::Float t)
{
    return cg::makePoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// The part of the view the screen shows, in window coordinates: clipped by every clipping ancestor.
cg::Rect visibleRect(const View& view)
{
    cg::Rect rect = view.convertRectToView(view.bounds(), nullptr);
    for (const View* v = view.superview(); v; v = v->superview())
        if (v->clipsToBounds())
            rect = cg::intersection(rect, v->convertRectToView(v->bounds(), nullptr));
    // The topmost ancestor is the window itself, so a part lying outside the window's bounds
    // counts as off screen.
    if (const View* root = &view; root) {
        while (root->superview())
            root = root->superview();
        rect = cg::intersection(rect, root->bounds());
    }
    return rect;
}

bool shows(const View& view)
{
    // The view itself and every ancestor count: any one hidden, or with alpha at most 0.01, hides
    // the whole subtree.
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01f)
            return false;
    cg::Rect rect = visibleRect(view);
    // A rect with zero width or height is also treated as not shown.
    return !rect.isEmpty() && rect.size.width > 0 && rect.size.height > 0;
}

std::string imageName(const ns::Ref<Image>& image)
{
    return image ? image->name() : std::string();
}

bool buttonShows(const Button& button, const std::string& text)
{
    // A bar item's view is matched through its item, by the display title or the image name, never
    // by the button's own title.
    if (auto* itemView = dynamic_cast<const BarButtonItemView*>(&button)) {
        auto item = itemView->item();
        return item && (item->displayTitle() == text || imageName(item->image()) == text);
    }
    auto title = button.currentTitle();
    // A non-empty title decides on its own; only a button without a title is matched by its image
    // or background image name.
    if (title && !title->empty())
        return *title == text;
    return imageName(button.currentImage()) == text || imageName(button.currentBackgroundImage()) == text;
}

ns::Ref<View> switchBeside(const View& label)
{
    const View* scope = label.superview();
    // Looks among the label's siblings first and then one level higher, at most two levels, taking
    // the shown switch whose centre is nearest the label's centre.
    for (int level = 0; scope && level < 2; ++level, scope = scope->superview()) {
        ns::Ref<View> best;
        cg::Float bestDistance = 0;
        cg::Rect labelRect = label.convertRectToView(label.bounds(), nullptr);
        for (const auto& sibling : scope->subviews()) {
            if (!dynamic_cast<Switch*>(sibling.get()) || !shows(*sibling))
                continue;
            cg::Rect r = sibling->convertRectToView(sibling->bounds(), nullptr);
            cg::Float d = distance(cg::makePoint(r.midX(), r.midY()),
                                   cg::makePoint(labelRect.midX(), labelRect.midY()));
            // A strictly smaller distance is needed to replace the best, so on a tie the earlier
            // subview stays.
            if (!best || d < bestDistance) {
                best = sibling;
                bestDistance = d;
            }
        }
        // A cell's switch is its accessory: one level up from the content view.
        if (best)
            return best;
    }
    return nullptr;
}

ns::Ref<View> search(const ns::Ref<View>& view, const std::string& text)
{
    // A hidden or transparent view prunes its whole subtree before any child is visited.
    if (view->isHidden() || view->alpha() <= 0.01f)
        return nullptr;
    const auto& subviews = view->subviews();
    // Children are searched last to first, which is front to back, and before the view itself, so
    // the deepest frontmost match wins.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (auto found = search(*it, text))
            return found;
    // Checked only after the children, because a view that does not clip can have visible children
    // outside its own empty or off-screen area.
    if (!shows(*view))
        return nullptr;
    if (auto* button = dynamic_cast<Button*>(view.get()); button && buttonShows(*button, text))
        return view;
    if (auto* cell = dynamic_cast<TableViewCell*>(view.get())) {
        if ((cell->textLabel()->text() == text) ||
            (cell->detailTextLabel() && cell->detailTextLabel()->text() == text))
            return view;
    }
    // A matching label is never returned itself: only the switch beside it is, and a label with no
    // shown switch nearby matches nothing.
    if (auto* label = dynamic_cast<Label*>(view.get()); label && label->text() == text)
        if (auto toggle = switchBeside(*label))
            return toggle;
    return nullptr;
}

// Application::windows sorts by ascending level, so walking backwards visits the highest level
// first, and each window's last subview first.
template <class T> T* frontmostOverlay(std::vector<ns::Ref<Window>> windows)
{
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        for (auto sub = (*it)->subviews().rbegin(); sub != (*it)->subviews().rend(); ++sub)
            if (auto* found = dynamic_cast<T*>(sub->get()); found && found->isVisible())
                return found;
    return nullptr;
}

std::string number(cg::Float value)
{
    // %g keeps the dump short, for example 320 rather than 320.000000, and 0.5 stays 0.5.
    return ns::format("%g", double(value));
}

std::string shownText(const View& view)
{
    if (auto* itemView = dynamic_cast<const BarButtonItemView*>(&view)) {
        auto item = itemView->item();
        return item ? item->displayTitle() : std::string();
    }
    if (auto* button = dynamic_cast<const Button*>(&view)) {
        auto title = button->currentTitle();
        if (title && !title->empty())
            return *title;
        std::string name = imageName(button->currentImage());
        // An image-only button shows as "[name]", so showsText needs the brackets while press
        // matches the bare name.
        return name.empty() ? std::string() : "[" + name + "]";
    }
    if (auto* label = dynamic_cast<const Label*>(&view))
        return label->text().value_or("");
    if (auto* alert = dynamic_cast<const AlertView*>(&view))
        return alert->title().value_or("");
    if (auto* sheet = dynamic_cast<const ActionSheet*>(&view))
        return sheet->title().value_or("");
    if (auto* toggle = dynamic_cast<const Switch*>(&view))
        return toggle->isOn() ? "on" : "off";
    if (auto* field = dynamic_cast<const TextField*>(&view)) {
        if (!field->text().empty())
            return field->isSecureTextEntry() ? std::string(ns::utf16Length(field->text()), '*')
                                              : field->text();
        return field->placeholder() ? "[" + *field->placeholder() + "]" : std::string();
    }
    if (auto* text = dynamic_cast<const TextView*>(&view))
        return text->text();
    if (auto* index = dynamic_cast<const TableViewIndex*>(&view)) {
        std::string titles;
        for (const auto& title : index->titles())
            titles += (titles.empty() ? "" : " ") + title;
        return titles;
    }
    if (auto* web = dynamic_cast<const WebView*>(&view))
        return web->request() ? web->request()->URLString() : std::string();
    return {};
}

bool anyShows(const View& view, const std::string& text)
{
    if (view.isHidden() || view.alpha() <= 0.01f)
        return false;
    // Any view in the tree may match, the view before its subviews, unlike search, which wants a
    // pressable control.
    if (shownText(view) == text && shows(view))
        return true;
    for (const auto& subview : view.subviews())
        if (anyShows(*subview, text))
            return true;
    return false;
}

} // namespace

TouchDriver::TouchDriver() = default;

ns::TimeInterval TouchDriver::now() const
{
    return ns::Clock::current().now();
}

void TouchDriver::deliver(const std::vector<ns::Ref<Touch>>& changed)
{
    // Active touches left out of this change are marked Stationary, so the event carries every
    // finger with its current phase.
    for (auto& touch : m_active)
        if (std::find(changed.begin(), changed.end(), touch) == changed.end())
            touch->setPhase(TouchPhase::Stationary);
    auto event = Event::create();
    TouchSet all;
    // A touch that found no view, or whose view was busy, stays in m_active but never appears in
    // an event.
    for (auto& touch : m_active)
        if (touch->view())
            all.add(touch);
    event->setTouches(all);
    event->setTimestamp(now());
    Application::sharedApplication().sendEvent(*event);
    settle();
}

std::vector<ns::Ref<Touch>> TouchDriver::touchDown(const std::vector<cg::Point>& points)
{
    std::vector<ns::Ref<Touch>> touches;
    auto windows = Application::sharedApplication().windows();
    auto probe = Event::create();
    for (cg::Point p : points) {
        auto touch = Touch::create();
        touch->setPhase(TouchPhase::Began);
        touch->setTimestamp(now());
        touch->setLocation(p);
        // Example: a tap that ended at t = 1.0 and a new touch at t = 1.2, 4 points away, gives a
        // count of the last count plus one, since both limits (0.35 s, 10 points) hold.
        int count = 1;
        if (m_lastTapEnd && now() - *m_lastTapEnd <= MultiTapInterval &&
            distance(p, m_lastTapPoint) <= MultiTapDistance)
            count = m_lastTapCount + 1;
        touch->setTapCount(count);
        // Windows are tried topmost first. The first window whose hit test finds a view ends the
        // search even when that view is busy, in which case the touch keeps no window and no view.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (auto hit = (*it)->hitTest((*it)->convertPointFromView(p, nullptr), probe.get())) {
                // A view that takes one finger gets only the first.
                bool busy = !hit->isMultipleTouchEnabled() &&
                            std::any_of(m_active.begin(), m_active.end(), [&](const ns::Ref<Touch>& t) {
                                return t->view() == hit && t->phase() != TouchPhase::Ended;
                            });
                if (!busy) {
                    touch->setWindow(*it);
                    touch->setView(hit);
                }
                break;
            }
        }
        // m_beganAt shares m_active's indices; every push or erase has to be done on both lists
        // together.
        m_active.push_back(touch);
        m_beganAt.push_back(p);
        touches.push_back(touch);
    }
    deliver(touches);
    return touches;
}

void TouchDriver::touchMove(const std::vector<std::pair<ns::Ref<Touch>, cg::Point>>& moves)
{
    std::vector<ns::Ref<Touch>> changed;
    for (auto& [touch, p] : moves) {
        // Touches that are no longer active are skipped, and no event is sent when none is left.
        if (std::find(m_active.begin(), m_active.end(), touch) == m_active.end())
            continue;
        touch->setPhase(TouchPhase::Moved);
        touch->setTimestamp(now());
        touch->moveTo(p);
        changed.push_back(touch);
    }
    if (!changed.empty())
        deliver(changed);
}

void TouchDriver::touchUp(const std::vector<ns::Ref<Touch>>& touches)
{
    std::vector<ns::Ref<Touch>> changed;
    for (auto& touch : touches) {
        auto found = std::find(m_active.begin(), m_active.end(), touch);
        if (found == m_active.end())
            continue;
        cg::Point start = m_beganAt[std::size_t(found - m_active.begin())];
        touch->setPhase(TouchPhase::Ended);
        touch->setTimestamp(now());
        touch->moveTo(touch->windowLocation());
        // A lift within MultiTapDistance of where the touch began is recorded as a tap for
        // counting; a longer drag forgets the last tap, so the next touch counts from 1.
        if (distance(start, touch->windowLocation()) <= MultiTapDistance) {
            m_lastTapEnd = now();
            m_lastTapPoint = touch->windowLocation();
            m_lastTapCount = touch->tapCount();
        } else {
            m_lastTapEnd.reset();
        }
        changed.push_back(touch);
    }
    if (changed.empty())
        return;
    // Delivered while still in m_active, so the event carries them as Ended; they are removed only
    // afterwards.
    deliver(changed);
    for (auto& touch : changed) {
        // Each touch is looked up again because earlier erasures shift the indices, and m_beganAt
        // is erased at the index found before the touch goes.
        auto found = std::find(m_active.begin(), m_active.end(), touch);
        if (found == m_active.end())
            continue;
        m_beganAt.erase(m_beganAt.begin() + (found - m_active.begin()));
        m_active.erase(found);
    }
}

void TouchDriver::cancelAll()
{
    if (m_active.empty())
        return;
    for (auto& touch : m_active) {
        touch->setPhase(TouchPhase::Cancelled);
        touch->setTimestamp(now());
    }
    // Every active touch counts as changed, so none is turned Stationary. Clearing the tap memory
    // afterwards makes the next touch count from 1.
    auto changed = m_active;
    deliver(changed);
    m_active.clear();
    m_beganAt.clear();
    m_lastTapEnd.reset();
}

void TouchDriver::tap(cg::Point point)
{
    auto touches = touchDown({point});
    touchUp(touches);
}

void TouchDriver::doubleTap(cg::Point point)
{
    tap(point);
    // With MultiTapInterval at 0.35, the pause is 0.1 s, well within the interval, so the second
    // tap gets a count of 2.
    advance(std::min<ns::TimeInterval>(0.1, MultiTapInterval / 2));
    tap(point);
}

void TouchDriver::pressAndHold(cg::Point point, ns::TimeInterval seconds)
{
    auto touches = touchDown({point});
    advance(seconds);
    touchUp(touches);
}

void TouchDriver::drag(cg::Point from, cg::Point to, int steps)
{
    // Steps are clamped to 1 through 1000. Each step advances m_stepInterval and then moves
    // i/steps of the way; the defaults of 10 steps at 0.02 s take 0.2 s.
    steps = std::clamp(steps, 1, 1000);
    auto touches = touchDown({from});
    for (int i = 1; i <= steps; ++i) {
        advance(m_stepInterval);
        touchMove({{touches[0], lerp(from, to, cg::Float(i) / cg::Float(steps))}});
    }
    touchUp(touches);
}

void TouchDriver::pinch(cg::Point c, cg::Float fromDistance, cg::Float toDistance, int steps)
{
    steps = std::clamp(steps, 1, 1000);
    auto at = [&](cg::Float d) {
        // Both fingers lie on the horizontal line through c, d apart and centred on it.
        return std::pair{cg::makePoint(c.x - d / 2, c.y), cg::makePoint(c.x + d / 2, c.y)};
    };
    auto [a, b] = at(fromDistance);
    auto touches = touchDown({a, b});
    for (int i = 1; i <= steps; ++i) {
        advance(m_stepInterval);
        auto [p, q] = at(fromDistance + (toDistance - fromDistance) * cg::Float(i) / cg::Float(steps));
        touchMove({{touches[0], p}, {touches[1], q}});
    }
    touchUp(touches);
}

void TouchDriver::rotate(cg::Point c, cg::Float degrees, cg::Float radius, int steps)
{
    steps = std::clamp(steps, 1, 1000);
    auto at = [&](cg::Float radians) {
        // The two fingers sit opposite each other on a circle of `radius` around c, 2 × radius
        // apart, starting on the horizontal. For 90 degrees they end directly above and below c.
        cg::Float dx = radius * std::cos(radians), dy = radius * std::sin(radians);
        return std::pair{cg::makePoint(c.x - dx, c.y - dy), cg::makePoint(c.x + dx, c.y + dy)};
    };
    auto [a, b] = at(0);
    auto touches = touchDown({a, b});
    cg::Float total = degrees * std::numbers::pi_v<cg::Float> / 180;
    for (int i = 1; i <= steps; ++i) {
        advance(m_stepInterval);
        auto [p, q] = at(total * cg::Float(i) / cg::Float(steps));
        touchMove({{touches[0], p}, {touches[1], q}});
    }
    touchUp(touches);
}

ns::Ref<View> TouchDriver::findPressable(const std::string& text) const
{
    auto windows = Application::sharedApplication().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        (*it)->layoutIfNeeded();
        if (auto found = search(*it, text))
            return found;
    }
    return nullptr;
}

bool TouchDriver::showsText(const std::string& text) const
{
    for (auto& window : Application::sharedApplication().windows()) {
        window->layoutIfNeeded();
        if (anyShows(*window, text))
            return true;
    }
    return false;
}

bool TouchDriver::press(const std::string& text)
{
    auto view = findPressable(text);
    if (!view)
        return false;
    // The centre of the part that shows, not of the frame, so a partly clipped view is tapped
    // where it can be hit.
    cg::Rect rect = visibleRect(*view);
    tap(cg::makePoint(rect.midX(), rect.midY()));
    return true;
}

ns::Ref<Button> TouchDriver::findAlertButton(const std::string& title) const
{
    auto windows = Application::sharedApplication().windows();
    // A visible alert takes precedence: when it has no button with the title, nothing is returned,
    // even if a sheet has one.
    if (auto* alert = frontmostOverlay<AlertView>(windows)) {
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            if (alert->buttonTitleAtIndex(i) == title)
                return alert->buttonViewAtIndex(i);
        return nullptr;
    }
    if (auto* sheet = frontmostOverlay<ActionSheet>(windows)) {
        for (long i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == title)
                return sheet->buttonViewAtIndex(i);
    }
    return nullptr;
}

ns::Ref<Button> TouchDriver::findAlertButtonAtIndex(long index) const
{
    auto windows = Application::sharedApplication().windows();
    if (auto* alert = frontmostOverlay<AlertView>(windows))
        return alert->buttonViewAtIndex(index);
    if (auto* sheet = frontmostOverlay<ActionSheet>(windows))
        return sheet->buttonViewAtIndex(index);
    return nullptr;
}

bool TouchDriver::answerWith(const ns::Ref<Button>& button)
{
    // A button no longer in a window fails without a tap.
    if (!button || !button->window())
        return false;
    cg::Rect rect = visibleRect(*button);
    tap(cg::makePoint(rect.midX(), rect.midY()));
    // An answered alert takes its buttons away with it; one still shown did not hear the tap (work due at
    // the touch set a screen on its way, and a screen on its way takes no touches).
    return !button->window();
}

bool TouchDriver::answerAlert(const std::string& title)
{
    return answerWith(findAlertButton(title));
}

bool TouchDriver::answerAlertAtIndex(long index)
{
    return answerWith(findAlertButtonAtIndex(index));
}

bool TouchDriver::type(const std::string& text)
{
    auto* input = dynamic_cast<TextInput*>(Responder::firstResponder());
    if (!input)
        return false;
    std::size_t start = 0;
    while (true) {
        std::size_t newline = text.find('\n', start);
        std::string part =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // One key at a time, as a keyboard types: each character is its own insertion.
        for (std::size_t i = 0; i < part.size();) {
            std::size_t length = 1;
            // UTF-8 continuation bytes (10xxxxxx) stay with their leading byte, so a two-byte "é"
            // is one insertion.
            while (i + length < part.size() && (static_cast<unsigned char>(part[i + length]) & 0xC0) == 0x80)
                ++length;
            if (part[i] == '\b')
                input->deleteBackward();
            else
                input->insertText(part.substr(i, length));
            i += length;
            // An insertion may end editing or move focus, so the first responder is read again
            // after each key; once nothing takes text, the rest is dropped and true is returned.
            input = dynamic_cast<TextInput*>(Responder::firstResponder());
            if (!input)
                return true;
        }
        if (newline == std::string::npos)
            break;
        // The return key falls between parts, so text ending in "\n" presses return after its last
        // part.
        input->returnKey();
        // Return may end editing: what follows goes to whatever takes text next.
        input = dynamic_cast<TextInput*>(Responder::firstResponder());
        start = newline + 1;
        if (!input)
            break;
    }
    settle();
    return true;
}

bool TouchDriver::clearText()
{
    auto* input = dynamic_cast<TextInput*>(Responder::firstResponder());
    if (!input)
        return false;
    // Each key deletes a character; stop when the text is gone, editing has ended, or the field refuses.
    auto* responder = Responder::firstResponder();
    for (std::size_t keys = 0; keys < MaxClearKeys && input->hasText(); ++keys) {
        input->deleteBackward();
        if (Responder::firstResponder() != responder)
            break;
    }
    settle();
    return true;
}

void TouchDriver::advance(ns::TimeInterval seconds)
{
    if (seconds < 0)
        seconds = 0;
    // A negative time becomes zero. With a manual clock only its time moves; otherwise the main
    // run loop really runs that long, since the predicate never ends it early.
    if (auto* manual = dynamic_cast<ns::ManualClock*>(&ns::Clock::current()))
        manual->advance(seconds);
    else
        ns::RunLoop::main().runUntil([] { return false; }, seconds);
    settle();
}

void TouchDriver::settle()
{
    // Due work runs first, so the layout that follows sees what it changed.
    ns::RunLoop::main().runDue();
    for (auto& window : Application::sharedApplication().windows())
        window->layoutIfNeeded();
}

std::string dumpViewTree(const View& view, int depth)
{
    std::ostringstream out;
    cg::Rect f = view.frame();
    // Two spaces of indent for each level, and a negative depth is treated as 0. Example line: "
    // Label (10 20; 100 44) \"Hi\"".
    out << std::string(std::size_t(std::max(depth, 0)) * 2, ' ') << view.className() << " ("
        << number(f.origin.x) << " " << number(f.origin.y) << "; " << number(f.size.width) << " "
        << number(f.size.height) << ")";
    std::string text = shownText(view);
    if (!text.empty())
        out << " \"" << text << "\"";
    // What a label draws of its text: a font shrunk to fit, a text cut short.
    if (auto* label = dynamic_cast<const Label*>(&view); label && !text.empty()) {
        // The font that fits the label's width is listed only when it differs from the configured
        // size.
        auto font = label->fontForWidth(label->bounds().size.width);
        if (font->pointSize() != label->font()->pointSize())
            out << " font=" << number(font->pointSize());
        if (label->isTruncated())
            out << " truncated";
    }
    if (view.isHidden())
        out << " hidden";
    if (view.alpha() < 1)
        out << " alpha=" << number(view.alpha());
    out << "\n";
    // Recursion stops below depth 64, and deeper subviews are left out of the dump.
    if (depth < 64)
        for (const auto& subview : view.subviews())
            out << dumpViewTree(*subview, depth + 1);
    return out.str();
}

// Windows appear in ascending level order, each with its own tree starting at depth 0.
std::string dumpScreen()
{
    std::string out;
    for (auto& window : Application::sharedApplication().windows()) {
        window->layoutIfNeeded();
        out += dumpViewTree(*window);
    }
    return out;
}

} // namespace ui
