/*
 * A top-level view that stays hidden until it is made key and visible, at which point it registers
 * with the Application. It holds one root view controller. That controller's view is rotated and
 * sized into the application frame according to the status bar orientation, and it is placed again
 * whenever the orientation changes. Appearance calls to the controllers are made only while the
 * window is visible. Touch events are handed out phase by phase to the views the touches belong
 * to.
 */
#include "uikit/Window.h"

#include "uikit/Application.h"
#include "uikit/Event.h"
#include "uikit/ViewController.h"

#include <algorithm>

namespace ui {

cg::AffineTransform Window::interfaceTransform(InterfaceOrientation orientation)
{
    // Rotation matrices for the three turned orientations; Portrait falls through to a
    // default-constructed transform.
    switch (orientation) {
    case InterfaceOrientation::LandscapeLeft:
        return {0, -1, 1, 0, 0, 0};
    case InterfaceOrientation::LandscapeRight:
        return {0, 1, -1, 0, 0, 0};
    case InterfaceOrientation::PortraitUpsideDown:
        return {-1, 0, 0, -1, 0, 0};
    case InterfaceOrientation::Portrait:
        break;
    }
    return {};
}

Window::Window() : Window(Application::screenBounds())
{
}

Window::Window(cg::Rect frame) : View(frame)
{
    setHidden(true);
}

Window::~Window() = default;

void Window::makeKeyAndVisible()
{
    // This is read before unhiding, so the root controller is told it appears only when the window
    // was hidden before the call.
    bool appearing = isHidden();
    setHidden(false);
    Application::sharedApplication().windowBecameVisible(self<Window>());
    makeKeyWindow();
    if (appearing && m_rootViewController)
        m_rootViewController->notifyAppearance(true, false);
}

void Window::makeKeyWindow()
{
    Application::sharedApplication().setKeyWindow(self<Window>());
}

bool Window::isKeyWindow() const
{
    return Application::sharedApplication().keyWindow().get() == this;
}

void Window::setRootViewController(ns::Ref<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    ns::Ref<ViewController> old = std::move(m_rootViewController);
    m_rootViewController = std::move(controller);
    bool visible = !isHidden();
    // The old controller's view is removed between its two appearance calls, and the new one's
    // view is added between its own two calls. No calls are made while the window is hidden.
    if (old) {
        if (visible)
            old->notifyAppearance(false, true);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        if (visible)
            old->notifyAppearance(false, false);
    }
    if (!m_rootViewController)
        return;
    if (visible)
        m_rootViewController->notifyAppearance(true, true);
    auto view = m_rootViewController->view();
    placeInterfaceView(*view);
    addSubview(view);
    if (visible)
        m_rootViewController->notifyAppearance(true, false);
}

void Window::placeInterfaceView(View& view) const
{
    auto& application = Application::sharedApplication();
    // The application frame comes in screen coordinates (a nil view) and is converted into this
    // window's coordinates.
    cg::Rect area = convertRectFromView(application.applicationFrame(), nullptr);
    InterfaceOrientation orientation = application.statusBarOrientation();
    bool landscape = orientation == InterfaceOrientation::LandscapeLeft ||
                     orientation == InterfaceOrientation::LandscapeRight;
    cg::Rect b = view.bounds();
    view.setTransform(interfaceTransform(orientation));
    // Bounds are set before rotation, so in landscape the sides are swapped. A 320×460 area gives
    // bounds of 460×320, which the transform turns upright, and the view is then centred on the
    // area.
    view.setBounds(cg::Rect{b.origin, landscape ? cg::Size{area.size.height, area.size.width} : area.size});
    view.setCenter(cg::makePoint(area.midX(), area.midY()));
}

void Window::interfaceOrientationDidChange()
{
    // The subviews are copied before placing.
    auto subviews = this->subviews();
    // Only subviews owned by a view controller are placed again.
    for (auto& subview : subviews)
        if (subview->viewController())
            placeInterfaceView(*subview);
    layoutIfNeeded();
}

void Window::sendEvent(Event& event)
{
    static constexpr TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended,
                                            TouchPhase::Cancelled};
    // Phases go in a fixed order, so all began touches are delivered before moved, ended and
    // cancelled ones. Each view is listed once, in the order its first touch appears, and only
    // touches of this window count.
    for (TouchPhase phase : phases) {
        std::vector<ns::Ref<View>> views;
        for (const auto& touch : event.allTouches())
            if (touch->phase() == phase && touch->view() && touch->window().get() == this &&
                std::find(views.begin(), views.end(), touch->view()) == views.end())
                views.push_back(touch->view());
        for (const auto& view : views) {
            TouchSet touches;
            for (const auto& touch : event.allTouches())
                if (touch->phase() == phase && touch->view() == view)
                    touches.add(touch);
            // A view told earlier in this event may have set a screen going, cancelling the rest.
            if (touches.empty())
                continue;
            switch (phase) {
            case TouchPhase::Began:
                view->touchesBegan(touches, &event);
                break;
            case TouchPhase::Moved:
                view->touchesMoved(touches, &event);
                break;
            case TouchPhase::Ended:
                view->touchesEnded(touches, &event);
                break;
            case TouchPhase::Cancelled:
                view->touchesCancelled(touches, &event);
                break;
            case TouchPhase::Stationary:
                break;
            }
        }
    }
}

} // namespace ui
