/*
 * Keeps a stack of child view controllers and shows the last one's view between a navigation bar
 * and a toolbar, with the bar's items kept in step with the stack. Push, pop, pop-to and a whole
 * new list each first edit the child list and then call showTop. showTop redoes the bars, sends
 * the appearance notifications and the delegate's will/did calls, and swaps the screens. Each
 * controller that has shown gets a ControllerScreen wrapping its view. These are kept in m_screens
 * under a weak reference and dropped once the controller leaves the stack. The bar and toolbar are
 * made when first asked for, and the back action is wired only once create() has run
 * connectNavigationBar.
 */
#include "uikit/NavigationController.h"

#include "foundation/Exception.h"
#include "foundation/RunLoop.h"
#include "uikit/NavigationBar.h"
#include "uikit/NavigationItem.h"
#include "uikit/Toolbar.h"
#include "uikit/View.h"

#include <algorithm>

namespace ui {
namespace {

// Moves this reference into a task on the main run loop, so a popped controller is not destroyed
// inside the call that popped it and is released only when the loop runs the task. A null
// reference posts nothing.
template <class T> void releaseLater(ns::Ref<T> object)
{
    if (object)
        ns::RunLoop::main().post([object = std::move(object)]() mutable { object.reset(); });
}

// The controller's view: when its size changes (the interface turned), the bars and the top controller's
// view follow.
class ContainerView : public View
{
public:
    // loadView passes a callback that holds its controller only weakly, so this view does not keep
    // the navigation controller alive.
    ContainerView(cg::Rect frame, std::function<void()> layout) : View(frame), m_layout(std::move(layout)) {}
    void layoutSubviews() override
    {
        if (m_layout)
            m_layout();
    }

private:
    std::function<void()> m_layout;
};

// One controller's screen on the stack: fills the navigation controller's view under its bars and holds
// the controller's view in the content area, with whatever is shown over that view.
class ControllerScreen : public View
{
public:
    explicit ControllerScreen(cg::Rect frame) : View(frame) {}
    std::string className() const override { return "UIViewControllerWrapperView"; }
};

} // namespace

NavigationController::NavigationController() = default;

// layoutBars runs here so the bar already lists the root's navigation item. It makes the bar while
// m_backPops is still false, so the back action is not wired yet.
NavigationController::NavigationController(const ns::Ref<ViewController>& rootViewController)
    : NavigationController()
{
    if (rootViewController)
        addChildViewController(rootViewController);
    layoutBars();
}

NavigationController::~NavigationController() = default;

ns::Ref<NavigationController> NavigationController::create()
{
    auto controller = ns::Factory<NavigationController>::make();
    // The bar made during construction had no back action; connectNavigationBar wires it now that
    // the object is fully made.
    controller->connectNavigationBar();
    return controller;
}

ns::Ref<NavigationController> NavigationController::create(const ns::Ref<ViewController>& rootViewController)
{
    auto controller = ns::Factory<NavigationController>::make(rootViewController);
    controller->connectNavigationBar();
    return controller;
}

void NavigationController::connectNavigationBar()
{
    // Set before the check, so a bar made later by navigationBar() is wired there too.
    m_backPops = true;
    if (m_navigationBar)
        connectBackAction();
}

void NavigationController::connectBackAction() const
{
    // The action holds this controller weakly: the controller owns the bar, so a strong reference
    // would form a cycle. Once the controller is gone, a tap does nothing.
    m_navigationBar->setBackAction(
        [weak = const_cast<NavigationController*>(this)->weakSelf<NavigationController>()] {
            if (auto controller = weak.lock())
                controller->popViewControllerAnimated(true);
        });
}

const ns::Ref<NavigationBar>& NavigationController::navigationBar() const
{
    // The bar is made on first request even through a const method, which is why the member is
    // mutable.
    if (!m_navigationBar) {
        m_navigationBar = NavigationBar::create();
        if (m_backPops)
            connectBackAction();
    }
    return m_navigationBar;
}

const ns::Ref<Toolbar>& NavigationController::toolbar() const
{
    if (!m_toolbar)
        m_toolbar = Toolbar::create();
    return m_toolbar;
}

// With an empty stack the base class decides.
bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    auto top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

const ns::Ref<TabBarItem>& NavigationController::tabBarItem()
{
    // Without an item of its own, a stack [A, B] shows A's item, not B's.
    if (!hasTabBarItem() && !viewControllers().empty())
        return viewControllers().front()->tabBarItem();
    return ViewController::tabBarItem();
}

void NavigationController::loadView()
{
    // The container is sized to the application frame, and its callback redoes the bars and the
    // top screen on each layout. The bars are added before the screen is placed, because
    // placeScreen inserts the screen below the navigation bar.
    auto container = ns::make<ContainerView>(Application::sharedApplication().applicationFrame(),
                                             [weak = weakSelf<NavigationController>()] {
                                                 auto controller = weak.lock();
                                                 if (!controller)
                                                     return;
                                                 controller->layoutBars();
                                                 controller->layoutTop();
                                             });
    setView(container);
    container->addSubview(navigationBar());
    container->addSubview(toolbar());
    layoutBars();
    if (auto top = topViewController())
        placeScreen(top);
}

cg::Rect NavigationController::contentFrame() const
{
    // The view's bounds, or the application frame's size before the view loads, minus 44 points
    // for each bar shown. For example, 320×460 with the bar shown and the toolbar hidden gives (0,
    // 44, 320, 416). Height is clamped at 0 when the bars don't fit.
    cg::Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                                : cg::Rect{{0, 0}, Application::sharedApplication().applicationFrame().size};
    cg::Float top = m_navigationBarHidden ? 0 : 44;
    cg::Float bottom = m_toolbarHidden ? 0 : 44;
    return cg::makeRect(0, top, b.size.width, std::max<cg::Float>(0, b.size.height - top - bottom));
}

ns::Ref<View> NavigationController::screenOf(const ViewController& controller) const
{
    // Linear search by identity; entries whose controller has died never match.
    for (const auto& [weak, screen] : m_screens)
        if (weak.lock().get() == &controller)
            return screen;
    return nullptr;
}

void NavigationController::placeScreen(const ns::Ref<ViewController>& controller)
{
    // Reuses the controller's screen, or makes one the size of this view and records it.
    auto screen = screenOf(*controller);
    if (!screen) {
        screen = ns::make<ControllerScreen>(view()->bounds());
        m_screens.emplace_back(controller, screen);
    }
    // Index 0 keeps whatever was already shown over the view in the screen above it.
    if (controller->view()->superview() != screen.get())
        screen->insertSubviewAtIndex(controller->view(), 0);
    // Below the navigation bar, and so below the toolbar that loadView adds after it.
    view()->insertSubviewBelowSubview(screen, navigationBar().get());
    layoutTop();
}

void NavigationController::layoutTop()
{
    auto top = topViewController();
    // Nothing is sized until both this view and the top controller's view have loaded.
    if (!top || !isViewLoaded() || !top->isViewLoaded())
        return;
    if (auto screen = screenOf(*top))
        screen->setFrame(view()->bounds());
    top->view()->setFrame(contentFrame());
}

void NavigationController::layoutBars()
{
    // One item per child, root first, so the item below the top is the bar's back item.
    std::vector<ns::Ref<NavigationItem>> items;
    for (auto& controller : childViewControllers())
        items.push_back(controller->navigationItem());
    const auto& bar = navigationBar();
    const auto& tools = toolbar();
    bar->setItems(std::move(items));
    // For example, a 320×480 size puts the bar at (0, 0, 320, 44) and the toolbar at (0, 436, 320,
    // 44). Bars are hidden rather than removed, so their frames stay set.
    cg::Rect b = isViewLoaded() ? view()->bounds()
                                : cg::Rect{{0, 0}, Application::sharedApplication().applicationFrame().size};
    bar->setFrame(cg::makeRect(0, 0, b.size.width, 44));
    bar->setHidden(m_navigationBarHidden);
    tools->setFrame(cg::makeRect(0, b.size.height - 44, b.size.width, 44));
    tools->setHidden(m_toolbarHidden);
    // With an empty stack the toolbar keeps its old items.
    if (auto top = topViewController())
        tools->setItems(top->toolbarItems());
}

void NavigationController::setViewControllers(std::vector<ns::Ref<ViewController>> controllers, bool animated)
{
    auto previous = topViewController();
    // A copy, because removing children edits the live list.
    auto old = childViewControllers();
    // Every controller left out goes, the old top too (as a pop removes it before the new top shows).
    for (auto& controller : old)
        if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end())
            controller->removeFromParentViewController();
    // Controllers in both lists are passed to addChildViewController again. If the top is
    // unchanged, showTop only redoes the bars.
    for (auto& controller : controllers)
        addChildViewController(controller);
    showTop(previous, animated);
}

ns::Ref<ViewController> NavigationController::topViewController() const
{
    const auto& children = childViewControllers();
    return children.empty() ? nullptr : children.back();
}

ns::Ref<ViewController> NavigationController::visibleViewController() const
{
    auto top = topViewController();
    if (top && top->presentedViewController())
        return top->presentedViewController();
    return top;
}

void NavigationController::pushViewController(const ns::Ref<ViewController>& controller, bool animated)
{
    // A null controller and this controller itself are ignored silently. A controller already on
    // the stack raises before anything changes.
    if (!controller || controller.get() == this)
        return;
    if (std::find(childViewControllers().begin(), childViewControllers().end(), controller) !=
        childViewControllers().end())
        ns::raise(ns::InvalidArgumentException,
                  "Pushing the same view controller instance more than once is not supported");
    auto previous = topViewController();
    addChildViewController(controller);
    showTop(previous, animated);
}

ns::Ref<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // The root never pops: with fewer than two children nothing changes and null comes back.
    if (childViewControllers().size() < 2)
        return nullptr;
    auto popped = topViewController();
    // Removed before showTop, so that showTop treats it as the previous top and takes its screen
    // out.
    popped->removeFromParentViewController();
    showTop(popped, animated);
    releaseLater(popped);
    return popped;
}

std::vector<ns::Ref<ViewController>> NavigationController::popToViewController(const ViewController* target,
                                                                               bool animated)
{
    // Returns everything above the target, lowest first; an unknown target pops nothing. The old
    // top is skipped in the loop and removed last. For example, for [A, B, C, D] with target B, C
    // is removed, then D, the result is [C, D] and showTop gets D.
    std::vector<ns::Ref<ViewController>> popped;
    auto children = childViewControllers();
    auto found = std::find_if(children.begin(), children.end(),
                              [&](const ns::Ref<ViewController>& c) { return c.get() == target; });
    if (found == children.end())
        return popped;
    auto previous = topViewController();
    for (auto it = found + 1; it != children.end(); ++it) {
        popped.push_back(*it);
        if (*it != previous)
            (*it)->removeFromParentViewController();
    }
    // previous equals the target only when the target is already on top; then nothing is removed
    // and showTop just redoes the bars.
    if (previous && previous.get() != target)
        previous->removeFromParentViewController();
    showTop(previous, animated);
    for (auto& controller : popped)
        releaseLater(controller);
    return popped;
}

std::vector<ns::Ref<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    // An empty stack returns an empty list; otherwise it returns every controller above the root.
    if (childViewControllers().empty())
        return {};
    return popToViewController(childViewControllers().front().get(), animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    // The animated flag is ignored: the bar shows or hides at once, and the top view is resized to
    // the new content area.
    m_navigationBarHidden = hidden;
    layoutBars();
    layoutTop();
}

void NavigationController::setToolbarHidden(bool hidden, bool)
{
    m_toolbarHidden = hidden;
    layoutBars();
    layoutTop();
}

std::vector<ns::Ref<ViewController>> NavigationController::visibleChildren() const
{
    // Only the top controller counts as visible, whatever lies below it.
    if (auto top = topViewController())
        return {top};
    return {};
}

void NavigationController::showTop(const ns::Ref<ViewController>& previous, bool animated)
{
    auto top = topViewController();
    // Holds its own reference to the previous top for the whole call.
    auto keep = previous;
    layoutBars();
    if (top == previous)
        return;
    bool onScreen = isVisible();
    // Locked once, so the will and did calls reach the same delegate.
    auto delegate = m_delegate.lock();
    if (top && delegate)
        delegate->navigationControllerWillShowViewController(*this, *top, animated);
    // Appearance calls are sent only while this controller is visible. The first pair comes before
    // the screens change and the second pair after.
    if (onScreen) {
        if (previous)
            previous->notifyAppearance(false, true, animated);
        if (top)
            top->notifyAppearance(true, true, animated);
    }
    // Screens change only once this view has loaded; before that, loadView places the top's
    // screen. A pushed-over controller keeps its screen in m_screens for when it comes back.
    if (isViewLoaded()) {
        if (auto screen = previous ? screenOf(*previous) : nullptr;
            screen && screen->superview() == view().get())
            screen->removeFromSuperview();
        // A controller gone from the stack takes its screen along.
        std::erase_if(m_screens, [this](const auto& entry) {
            auto controller = entry.first.lock();
            const auto& children = childViewControllers();
            return !controller || std::find(children.begin(), children.end(), controller) == children.end();
        });
        if (top)
            placeScreen(top);
    }
    if (onScreen) {
        if (previous)
            previous->notifyAppearance(false, false, animated);
        if (top)
            top->notifyAppearance(true, false, animated);
    }
    if (top && delegate)
        delegate->navigationControllerDidShowViewController(*this, *top, animated);
}

} // namespace ui
