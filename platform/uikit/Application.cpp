#include "uikit/Application.h"

#include "foundation/Ascii.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Sandbox.h"
#include "foundation/URL.h"
#include "uikit/ApplicationDelegate.h"
#include "uikit/Event.h"
#include "uikit/Keyboard.h"
#include "uikit/Screen.h"
#include "uikit/Window.h"

#include <algorithm>
#include <string>

namespace ui {
namespace {

std::string schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!(ns::isAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.'))
            return {};
        c = ns::toLowerAscii(c);
    }
    return scheme;
}

// Appends one line to the log of addresses handed to the device, in one write, so that a reader never sees
// half a line and an append costs the line alone. What stands in the log's place and is no file of the
// device's own (a pipe, a link, a device) is set aside, and a new log started.
void appendToLog(const std::string& folder, const std::string& name, const std::string& line)
{
    std::string path = folder + "/" + name;
    ns::FileManager::createDirectoryAtPath(folder, true, nullptr, 0700);
    ns::Ref<ns::Error> error;
    if (ns::FileManager::appendToFile(path, line + "\n", &error))
        return;
    std::string why = error ? error->localizedDescription() : std::string("unknown error");
    if (ns::FileManager::isForeignItemAtPath(path)) {
        ns::log("%s was not written (%s); %s", name, why,
                ns::FileManager::setItemAsideSaying(path, "damaged"));
        if (ns::FileManager::appendToFile(path, line + "\n", &error))
            return;
        why = error ? error->localizedDescription() : std::string("unknown error");
    }
    ns::log("%s could not be written: %s", name, why);
}

} // namespace

Application& Application::sharedApplication()
{
    // Never destroyed: its windows and the screens on them, a dialog or a form among them, outlive the
    // process's end instead of going after the notification centre and the run loop they use.
    static auto* shared = new ns::Ref<Application>(ns::Factory<Application>::make());
    return **shared;
}

bool Application::launch(const std::string& delegateClassName)
{
    auto created = rt::ClassRegistry::shared().create(delegateClassName);
    auto delegate = std::dynamic_pointer_cast<ApplicationDelegate>(created);
    if (!delegate)
        return false;
    launchWithDelegate(std::move(delegate));
    return true;
}

void Application::launchWithDelegate(ns::Ref<ApplicationDelegate> delegate)
{
    m_delegate = std::move(delegate);
    m_state = ApplicationState::Inactive;
    // Keep the delegate alive through its own launch even if it replaces itself.
    auto keep = m_delegate;
    if (keep)
        keep->applicationDidFinishLaunchingWithOptions(*this, nullptr);
    post(ApplicationDidFinishLaunchingNotification);
    becomeActive();
}

int Application::applicationMain(const std::string& delegateClassName)
{
    if (!sharedApplication().launch(delegateClassName))
        return 1;
    ns::RunLoop::main().run();
    return 0;
}

ns::Ref<Window> Application::keyWindow() const
{
    auto window = m_keyWindow.lock();
    if (window && window->isHidden())
        return nullptr;
    return window;
}

std::vector<ns::Ref<Window>> Application::windows() const
{
    std::vector<ns::Ref<Window>> result;
    for (const auto& weak : m_windows)
        if (auto window = weak.lock(); window && !window->isHidden())
            result.push_back(window);
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return result;
}

namespace {

void sendToWindows(Event& event)
{
    std::vector<ns::Ref<Window>> targets;
    for (const auto& touch : event.allTouches())
        if (touch->window() && std::find(targets.begin(), targets.end(), touch->window()) == targets.end())
            targets.push_back(touch->window());
    for (const auto& window : targets)
        window->sendEvent(event);
}

bool isDown(const Touch& touch)
{
    return touch.view() && touch.window() && touch.phase() != TouchPhase::Ended &&
           touch.phase() != TouchPhase::Cancelled;
}

} // namespace

void Application::sendEvent(Event& event)
{
    if (isIgnoringInteractionEvents()) {
        // A finger that lands meanwhile reaches no view; one still down on a view is cancelled there.
        std::vector<ns::Ref<Touch>> down;
        for (const auto& touch : event.allTouches()) {
            if (touch->phase() != TouchPhase::Began && isDown(*touch))
                down.push_back(touch);
            else
                touch->setView(nullptr);
        }
        cancelTouches(down);
        return;
    }
    // Known as down before any view hears of it: the view's answer may set a screen on its way.
    for (const auto& touch : event.allTouches()) {
        bool known = std::any_of(m_touchesDown.begin(), m_touchesDown.end(),
                                 [&](const ns::Weak<Touch>& weak) { return weak.lock() == touch; });
        if (!known && isDown(*touch))
            m_touchesDown.push_back(touch);
    }
    sendToWindows(event);
    std::erase_if(m_touchesDown, [](const ns::Weak<Touch>& weak) {
        auto touch = weak.lock();
        return !touch || !isDown(*touch);
    });
}

void Application::beginIgnoringInteractionEvents()
{
    if (m_ignoringInteraction++ > 0)
        return;
    // A screen starts on its way: the fingers down are cancelled now rather than at their next move, so
    // a control they hold lets go of its highlight, and one lifted after the screen has come acts on
    // nothing.
    std::vector<ns::Ref<Touch>> down;
    for (const auto& weak : m_touchesDown)
        if (auto touch = weak.lock(); touch && isDown(*touch))
            down.push_back(touch);
    m_touchesDown.clear();
    cancelTouches(down);
}

void Application::cancelTouches(const std::vector<ns::Ref<Touch>>& touches)
{
    if (touches.empty())
        return;
    TouchSet cancelled;
    for (const auto& touch : touches) {
        touch->setPhase(TouchPhase::Cancelled);
        cancelled.add(touch);
    }
    auto event = Event::create();
    event->setTouches(cancelled);
    event->setTimestamp(ns::Clock::current().now());
    sendToWindows(*event);
    for (const auto& touch : touches)
        touch->setView(nullptr);
}

void Application::windowBecameVisible(const ns::Ref<Window>& window)
{
    std::erase_if(m_windows, [&](const ns::Weak<Window>& weak) {
        auto live = weak.lock();
        return !live || live == window;
    });
    m_windows.push_back(window);
}

void Application::setKeyWindow(const ns::Ref<Window>& window)
{
    m_keyWindow = window;
}

bool Application::canOpenURL(const std::string& url) const
{
    // One address a line in the log: control characters make no address.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    std::string scheme = schemeOf(url);
    return !scheme.empty() &&
           std::find(m_openableSchemes.begin(), m_openableSchemes.end(), scheme) != m_openableSchemes.end();
}

bool Application::openURL(const ns::Ref<ns::URL>& url)
{
    return url && openURL(url->absoluteString());
}

bool Application::canOpenURL(const ns::Ref<ns::URL>& url) const
{
    return url && canOpenURL(url->absoluteString());
}

bool Application::openURL(const std::string& url)
{
    if (!canOpenURL(url))
        return false;
    m_openedURLs.push_back(url);
    appendToLog(ns::Sandbox::devicePath(), "opened-urls.log", url);
    if (m_openURLObserver)
        m_openURLObserver(url);
    return true;
}

bool Application::receiveURL(const std::string& url, const std::string& sourceApplication)
{
    auto keep = m_delegate;
    auto parsed = ns::URL::withString(url);
    if (!keep || !parsed)
        return false;
    return keep->applicationOpenURL(*this, parsed, sourceApplication, nullptr);
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation)
{
    if (orientation == m_statusBarOrientation)
        return;
    m_statusBarOrientation = orientation;
    // Hidden windows too: they show turned when they come up.
    std::vector<ns::Ref<Window>> all;
    for (const auto& weak : m_windows)
        if (auto window = weak.lock())
            all.push_back(window);
    for (auto& window : all)
        window->interfaceOrientationDidChange();
    Keyboard::interfaceOrientationDidChange();
}

bool Application::isStatusBarHidden() const
{
    return Screen::mainScreen()->statusBarHidden();
}

void Application::setStatusBarHidden(bool hidden, bool)
{
    Screen::mainScreen()->setStatusBarHidden(hidden);
}

void Application::setStatusBarStyle(int style, bool)
{
    m_statusBarStyle = style;
}

void Application::post(const char* name)
{
    ns::NotificationCenter::defaultCenter().postNotification(name, self<Application>());
}

void Application::resignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    m_state = ApplicationState::Inactive;
    if (auto keep = m_delegate)
        keep->applicationWillResignActive(*this);
    post(ApplicationWillResignActiveNotification);
}

void Application::becomeActive()
{
    if (m_state == ApplicationState::Active)
        return;
    m_state = ApplicationState::Active;
    if (auto keep = m_delegate)
        keep->applicationDidBecomeActive(*this);
    post(ApplicationDidBecomeActiveNotification);
}

void Application::enterBackground()
{
    resignActive();
    m_state = ApplicationState::Background;
    if (auto keep = m_delegate)
        keep->applicationDidEnterBackground(*this);
    post(ApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (m_state != ApplicationState::Background)
        return;
    m_state = ApplicationState::Inactive;
    if (auto keep = m_delegate)
        keep->applicationWillEnterForeground(*this);
    post(ApplicationWillEnterForegroundNotification);
    becomeActive();
}

void Application::terminate()
{
    if (auto keep = m_delegate)
        keep->applicationWillTerminate(*this);
    post(ApplicationWillTerminateNotification);
}

cg::Rect Application::screenBounds()
{
    return Screen::mainScreen()->bounds();
}

cg::Rect Application::applicationFrame() const
{
    return Screen::mainScreen()->applicationFrame();
}

void Application::reset()
{
    m_delegate.reset();
    m_windows.clear();
    m_keyWindow.reset();
    m_openedURLs.clear();
    m_openableSchemes = defaultOpenableSchemes();
    m_statusBarOrientation = InterfaceOrientation::Portrait;
    Screen::mainScreen()->setStatusBarHidden(false);
    m_statusBarStyle = 0;
    m_networkActivityIndicatorVisible = false;
    m_badgeNumber = 0;
    m_state = ApplicationState::Inactive;
    m_ignoringInteraction = 0;
    m_touchesDown.clear();
}

} // namespace ui
