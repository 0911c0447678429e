/*
 * Tests view controller lifecycles: lazy view loading, modal presentation and dismissal with their
 * appearance callbacks and transition timing, and the queuing of requests made during a
 * transition. It also covers refusal of a second presentation, touch handling while a screen
 * transitions, parent relations by system version, navigation stacks and tab bars.
 * LoggingController appends every lifecycle event, including its destruction, to the shared g_log.
 * The fixture empties g_log for each test, and tests clear it again just before the step they
 * compare. Time moves only through driver.advance or driver.settle, so the completions and
 * did-appear or did-disappear events of an animated transition arrive only once its duration has
 * passed.
 */
#include "UIFixture.h"

#include "foundation/Log.h"
#include "uikit/BarButtonItem.h"
#include "uikit/Button.h"
#include "uikit/Device.h"
#include "uikit/GraphicsContext.h"
#include "uikit/Image.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/NavigationBar.h"
#include "uikit/NavigationController.h"
#include "uikit/NavigationItem.h"
#include "uikit/TabBarController.h"
#include "uikit/TabBarItem.h"
#include "uikit/Touch.h"
#include "uikit/ViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by every LoggingController. Tests compare its exact sequence of entries, so all events
// from all controllers interleave here in order.
std::vector<std::string> g_log;

class LoggingController : public ui::ViewController
{
public:
    explicit LoggingController(std::string name) : m_name(std::move(name)) {}
    void loadView() override
    {
        g_log.push_back(m_name + " loadView");
        // Logging first and then calling the base loadView puts "loadView" before "viewDidLoad" in
        // the log.
        ViewController::loadView();
    }
    void viewDidLoad() override { g_log.push_back(m_name + " viewDidLoad"); }
    void viewWillAppear(bool) override { g_log.push_back(m_name + " willAppear"); }
    void viewDidAppear(bool) override { g_log.push_back(m_name + " didAppear"); }
    void viewWillDisappear(bool) override { g_log.push_back(m_name + " willDisappear"); }
    void viewDidDisappear(bool) override { g_log.push_back(m_name + " didDisappear"); }
    // The "gone" entry lets tests see exactly when the last reference to a controller is released.
    ~LoggingController() override { g_log.push_back(m_name + " gone"); }

private:
    std::string m_name;
};

class Controllers : public UIFixture
{
protected:
    // Clearing in the fixture's constructor keeps entries from an earlier test out of this one.
    Controllers() { g_log.clear(); }
};

} // namespace

TEST_F(Controllers, ViewLoadsOnceOnFirstUse)
{
    auto controller = ns::make<LoggingController>("a");
    EXPECT_FALSE(controller->isViewLoaded());
    // The first view() call loads the view. The second must return the same view without logging
    // another load.
    auto view = controller->view();
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a loadView", "a viewDidLoad"}));
    EXPECT_EQ(view->nextResponder(), controller.get());
    // A freshly loaded view takes the application frame.
    EXPECT_EQ(view->frame(), ui::Application::sharedApplication().applicationFrame());
}

TEST_F(Controllers, ModalPresentationAndDismissalTellAppearanceInOrder)
{
    auto root = ns::make<LoggingController>("root");
    window->setRootViewController(root);
    auto modal = ns::make<LoggingController>("modal");
    modal->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
    modal->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    // Cleared after the root is installed, so the log holds only the presentation's events.
    g_log.clear();

    root->presentViewController(modal, true, [&] { g_log.push_back("presented"); });
    // The new screen shows at once; the presentation ends with its transition.
    EXPECT_EQ(g_log, (std::vector<std::string>{"root willDisappear", "modal loadView", "modal viewDidLoad",
                                               "modal willAppear"}));
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root.get());
    EXPECT_EQ(modal->parentViewController(), root.get()); // as on 4.2
    EXPECT_EQ(modal->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);
    EXPECT_EQ(modal->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    // The presented view takes the presenter's place in the window, covering the screen on the phone.
    EXPECT_EQ(modal->view()->superview(), window.get());
    EXPECT_EQ(modal->view()->frame(), ui::Application::sharedApplication().applicationFrame());
    // The presenter's view leaves the window while the presented one covers the screen.
    EXPECT_EQ(root->view()->superview(), nullptr);
    // Advancing by the style's own duration ends the transition. Then the presenter's
    // did-disappear, the modal's did-appear and the completion follow, in that order.
    driver.advance(ui::ViewController::transitionDuration(ui::ModalTransitionStyle::FlipHorizontal));
    EXPECT_EQ(g_log, (std::vector<std::string>{"root willDisappear", "modal loadView", "modal viewDidLoad",
                                               "modal willAppear", "root didDisappear", "modal didAppear",
                                               "presented"}));

    g_log.clear();
    // A raw pointer is kept so the test can drop its own reference. The controller stays alive
    // only through the presenter, so its release shows in the log as "modal gone".
    ui::ViewController* raw = modal.get();
    modal.reset(); // the presenter keeps it
    raw->dismissViewControllerAnimated(true, [&] { g_log.push_back("dismissed"); });
    EXPECT_EQ(g_log, (std::vector<std::string>{"modal willDisappear", "root willAppear"}));
    EXPECT_EQ(root->view()->superview(), window.get());
    EXPECT_EQ(root->presentedViewController().get(), raw); // until the transition ends
    driver.advance(ui::ViewController::transitionDuration(ui::ModalTransitionStyle::FlipHorizontal));
    // The dismissed controller is released once the run loop turns after the transition.
    EXPECT_EQ(g_log, (std::vector<std::string>{"modal willDisappear", "root willAppear", "modal didDisappear",
                                               "root didAppear", "dismissed", "modal gone"}));
    // The presented controller is cleared once the dismissal's transition has finished.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(Controllers, AnAnimatedTransitionEndsAfterItsDuration)
{
    struct Row
    {
        const char* name;
        ui::ModalTransitionStyle style;
        bool animated;
        double duration;
    } rows[] = {
        {"cover vertical", ui::ModalTransitionStyle::CoverVertical, true, 0.4},
        {"cross dissolve", ui::ModalTransitionStyle::CrossDissolve, true, 0.4},
        {"flip horizontal", ui::ModalTransitionStyle::FlipHorizontal, true, 0.45},
        {"partial curl", ui::ModalTransitionStyle::PartialCurl, true, 0.45},
        {"not animated", ui::ModalTransitionStyle::FlipHorizontal, false, 0},
    };
    auto root = ns::make<LoggingController>("root");
    window->setRootViewController(root);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cover vertical and cross dissolve last 0.4 seconds, flip and curl 0.45. A presentation
        // without animation takes no time at all.
        EXPECT_EQ(row.animated ? ui::ViewController::transitionDuration(row.style) : 0, row.duration);
        auto modal = ns::make<LoggingController>("modal");
        modal->setModalTransitionStyle(row.style);
        int presented = 0, dismissed = 0;
        root->presentViewController(modal, row.animated, [&] { ++presented; });
        // Only an animated presentation leaves the presenter in a transition after the call
        // returns.
        EXPECT_EQ(root->isInTransition(), row.animated);
        if (row.animated) {
            // One hundredth of a second before the end, the completion has not run and the modal
            // is not yet visible. The last 0.01 finishes the transition.
            driver.advance(row.duration - 0.01);
            EXPECT_EQ(presented, 0);
            EXPECT_FALSE(modal->isVisible());
            driver.advance(0.01);
        }
        // Without animation, the completion has already run by the time presentViewController
        // returns.
        EXPECT_EQ(presented, 1);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_FALSE(root->isInTransition());

        modal->dismissViewControllerAnimated(row.animated, [&] { ++dismissed; });
        if (row.animated) {
            driver.advance(row.duration - 0.01);
            EXPECT_EQ(dismissed, 0);
            EXPECT_FALSE(root->isVisible());
            driver.advance(0.01);
        }
        EXPECT_EQ(dismissed, 1);
        EXPECT_TRUE(root->isVisible());
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(Controllers, APresentedControllerKnowsWhileItIsBeingPresentedOrDismissed)
{
    auto root = ns::make<LoggingController>("root");
    window->setRootViewController(root);
    auto modal = ns::make<LoggingController>("modal");
    EXPECT_FALSE(modal->isBeingPresented());
    root->presentViewController(modal, true);
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_FALSE(modal->isBeingDismissed());
    EXPECT_FALSE(root->isBeingPresented()); // the presenter is not
    // 0.4 seconds covers the transition of the modal's default style.
    driver.advance(0.4);
    EXPECT_FALSE(modal->isBeingPresented());
    modal->dismissViewControllerAnimated(true);
    EXPECT_TRUE(modal->isBeingDismissed());
    EXPECT_FALSE(modal->isBeingPresented());
    driver.advance(0.4);
    EXPECT_FALSE(modal->isBeingDismissed());
    // Presenting the same controller again without animation must never report it as under way.
    root->presentViewController(modal, false); // without animation it is never under way
    EXPECT_FALSE(modal->isBeingPresented());
    modal->dismissViewControllerAnimated(false);
    EXPECT_FALSE(modal->isBeingDismissed());
}

TEST_F(Controllers, PresentingOrDismissingDuringATransitionWaitsForItsEnd)
{
    auto root = ns::make<LoggingController>("root");
    window->setRootViewController(root);
    auto modal = ns::make<LoggingController>("modal");
    auto other = ns::make<LoggingController>("other");
    ns::LogCapture log;
    std::vector<std::string> completions;

    root->presentViewController(modal, true, [&] { completions.push_back("modal presented"); });
    modal->dismissViewControllerAnimated(true, [&] { completions.push_back("modal dismissed"); });
    // Three requests made at once: only the first starts. The dismissal waits for the presentation
    // to end, and the second presentation waits for the dismissal.
    root->presentViewController(other, true, [&] { completions.push_back("other presented"); });
    // While the first presentation is still running, the modal is still the presented controller.
    EXPECT_EQ(root->presentedViewController(), modal);
    // In the order asked for: the dismissal starts once the presentation has ended, the waiting
    // presentation once the dismissal has.
    driver.advance(0.4);
    EXPECT_EQ(completions, std::vector<std::string>{"modal presented"});
    EXPECT_TRUE(modal->isBeingDismissed());
    driver.advance(0.4);
    EXPECT_EQ(completions, (std::vector<std::string>{"modal presented", "modal dismissed"}));
    EXPECT_TRUE(other->isBeingPresented());
    driver.advance(0.4);
    EXPECT_EQ(completions,
              (std::vector<std::string>{"modal presented", "modal dismissed", "other presented"}));
    EXPECT_EQ(root->presentedViewController(), other);

    // A dismissal asked for again while it runs is the same one: its completion comes with it.
    other->dismissViewControllerAnimated(true, [&] { completions.push_back("dismissed"); });
    // This dismissal, asked of the presenter while the presented controller's own dismissal is
    // running, joins that dismissal. Its completion arrives last.
    root->dismissViewControllerAnimated(true, [&] { completions.push_back("dismissed again"); });
    driver.advance(0.4);
    EXPECT_EQ(completions.back(), "dismissed again");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->presentingViewController(), nullptr);
    // Joining a running dismissal writes no "in progress" line to the log.
    EXPECT_FALSE(log.contains("in progress"));

    // Over a controller that presents already: refused, with its own line.
    root->presentViewController(modal, false);
    // With modal already presented, a second presentation without animation is refused. A log line
    // is written and modal stays presented.
    root->presentViewController(other, false);
    EXPECT_TRUE(log.contains("which is already presenting"));
    EXPECT_EQ(root->presentedViewController(), modal);
}

// While a screen is on its way, touches reach nothing: a press on it does not count, and a finger already
// down is cancelled. Once it has arrived, it takes touches again.
TEST_F(Controllers, AScreenOnItsWayTakesNoTouches)
{
    auto root = ns::make<LoggingController>("root");
    window->setRootViewController(root);
    auto modal = ns::make<LoggingController>("modal");
    int presses = 0;
    auto button = ui::Button::buttonWithType(ui::ButtonType::RoundedRect);
    button->setFrame(cg::makeRect(60, 200, 200, 44));
    button->setTitle("Send", ui::ControlStateNormal);
    button->addTarget(
        nullptr, [&](const ns::Id&) { ++presses; }, ui::ControlEventTouchUpInside);
    modal->view()->addSubview(button);

    // A finger is put down before the presentation starts, so its cancellation can be checked.
    auto held = driver.touchDown({cg::makePoint(20, 100)});
    root->presentViewController(modal, true);
    // During an animated presentation, the application ignores interaction events.
    EXPECT_TRUE(ui::Application::sharedApplication().isIgnoringInteractionEvents());
    for (int i = 0; i < 3; ++i) {
        // Three presses, 0.05 seconds apart, all fall within the 0.4-second transition and none
        // counts.
        ASSERT_TRUE(driver.press("Send"));
        driver.advance(0.05);
    }
    EXPECT_EQ(presses, 0);
    driver.touchUp(held);
    // The held touch was cancelled when the transition began, so lifting it finds it bound to no
    // view.
    EXPECT_EQ(held[0]->view(), nullptr); // cancelled where it was, and let go
    // Once 0.4 seconds have passed, the application takes events again and one press counts.
    driver.advance(0.4);
    EXPECT_FALSE(ui::Application::sharedApplication().isIgnoringInteractionEvents());
    ASSERT_TRUE(driver.press("Send"));
    EXPECT_EQ(presses, 1);
}

// A finger on a button when a screen starts on its way is cancelled then, whether it rests there or its
// landing set the screen going (beside another finger landing at once on another button): each button
// lets go of its highlight at once, and the fingers lifted after the screen has arrived press nothing.
TEST_F(Controllers, AFingerDownWhenAScreenStartsOnItsWayIsCancelledThen)
{
    struct Row
    {
        const char* name;
        bool presentsOnTouchDown;
        std::size_t fingers;
    } rows[] = {{"resting", false, 1}, {"landing", true, 1}, {"landing beside another", true, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto root = ns::make<LoggingController>("root");
        window->setRootViewController(root);
        auto modal = ns::make<LoggingController>("modal");
        int presses = 0, cancels = 0;
        std::vector<ns::Ref<ui::Button>> buttons;
        std::vector<cg::Point> fingers;
        for (std::size_t i = 0; i < row.fingers; ++i) {
            auto button = ui::Button::buttonWithType(ui::ButtonType::RoundedRect);
            // The buttons are stacked 100 points apart. Each finger lands at the centre of its
            // button: x = 60 + 200 / 2 = 160, y = 200 + 44 / 2 = 222, then 322.
            button->setFrame(cg::makeRect(60, 200 + 100 * cg::Float(i), 200, 44));
            button->addTarget(
                nullptr, [&](const ns::Id&) { ++presses; }, ui::ControlEventTouchUpInside);
            button->addTarget(
                nullptr, [&](const ns::Id&) { ++cancels; }, ui::ControlEventTouchCancel);
            root->view()->addSubview(button);
            buttons.push_back(button);
            fingers.push_back(cg::makePoint(160, 222 + 100 * cg::Float(i)));
        }
        // In the landing rows, the first button's touch-down handler starts the presentation
        // itself. This happens while the touches are still being delivered.
        if (row.presentsOnTouchDown)
            buttons[0]->addTarget(
                nullptr, [&](const ns::Id&) { root->presentViewController(modal, true); },
                ui::ControlEventTouchDown);

        auto held = driver.touchDown(fingers);
        if (!row.presentsOnTouchDown) {
            EXPECT_TRUE(buttons[0]->isHighlighted());
            root->presentViewController(modal, true);
        }
        ASSERT_TRUE(ui::Application::sharedApplication().isIgnoringInteractionEvents());
        EXPECT_EQ(cancels, 1); // the first button had begun tracking; the other never began
        for (std::size_t i = 0; i < row.fingers; ++i) {
            EXPECT_FALSE(buttons[i]->isHighlighted()) << i;
            EXPECT_FALSE(buttons[i]->isTracking()) << i;
            EXPECT_EQ(held[i]->phase(), ui::TouchPhase::Cancelled) << i;
        }
        // One second outlasts any transition, so events are taken again before the fingers lift.
        driver.advance(1);
        ASSERT_FALSE(ui::Application::sharedApplication().isIgnoringInteractionEvents());
        driver.touchUp(held);
        // Lifting cancelled fingers presses nothing and sends no second cancel.
        EXPECT_EQ(presses, 0);
        EXPECT_EQ(cancels, 1);
        for (const auto& button : buttons)
            EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(Controllers, AModalsParentIsItsPresenterBeforeSystem5)
{
    struct Row
    {
        const char* version;
        bool parentIsPresenter;
    } rows[] = {{"4.2", true}, {"4.3.5", true}, {"5.0", false}, {"10.0", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        // Each row sets the reported system version before building a fresh navigation stack.
        // Below version 5 the modal's parent is its presenter, which is the navigation controller;
        // from 5 on it has none.
        ui::Device::currentDevice()->setSystemVersion(row.version);
        auto top = ns::make<LoggingController>("top");
        auto navigation = ui::NavigationController::create(top);
        window->setRootViewController(navigation);
        auto modal = ns::make<LoggingController>("modal");
        top->presentModalViewController(modal, false);
        EXPECT_EQ(modal->parentViewController(), row.parentIsPresenter ? navigation.get() : nullptr);
        EXPECT_EQ(top->parentViewController(), navigation.get()); // containment stays
        EXPECT_EQ(modal->navigationController(), nullptr);
        modal->dismissModalViewControllerAnimated(false);
        // After dismissal, the modal has no parent under any version.
        EXPECT_EQ(modal->parentViewController(), nullptr);
    }
    // The device's version is reset after the loop so that later tests see the default.
    ui::Device::currentDevice()->reset();
}

TEST_F(Controllers, PresentationGoesToTheOutermostParent)
{
    auto top = ns::make<LoggingController>("top");
    auto navigation = ui::NavigationController::create(top);
    window->setRootViewController(navigation);
    auto modal = ns::make<LoggingController>("modal");
    // Asked of the navigation controller's child, the presentation is made by the navigation
    // controller itself.
    top->presentModalViewController(modal, false);
    EXPECT_EQ(navigation->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), navigation.get());
    EXPECT_EQ(navigation->visibleViewController(), top); // the top one presents nothing itself
    // A second presentation while one is up is refused.
    auto other = ns::make<LoggingController>("other");
    // While modal is up, presenting another through the same child is refused and modal stays.
    top->presentModalViewController(other, false);
    EXPECT_EQ(navigation->presentedViewController(), modal);
    // Dismissing from inside the presented controller closes it.
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(Controllers, NavigationPushAndPopTellDisappearance)
{
    auto first = ns::make<LoggingController>("first");
    first->setTitle("People");
    auto navigation = ui::NavigationController::create(first);
    window->setRootViewController(navigation);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->navigationController(), navigation.get());

    auto second = ns::make<LoggingController>("second");
    second->navigationItem()->setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done));
    g_log.clear();
    navigation->pushViewController(second, false);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"first willDisappear", "second loadView", "second viewDidLoad",
                                        "second willAppear", "first didDisappear", "second didAppear"}));
    EXPECT_EQ(navigation->topViewController(), second);
    ASSERT_EQ(navigation->navigationBar()->items().size(), 2u);
    // The back item takes the pushed-under controller's title.
    EXPECT_EQ(navigation->navigationBar()->backItem()->title(), "People");
    EXPECT_EQ(navigation->navigationBar()->topItem()->rightBarButtonItem()->displayTitle(), "Done");

    g_log.clear();
    // After this, only the navigation stack holds the second controller, so the popped reference
    // decides when it goes.
    second.reset();
    auto popped = navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(popped);
    EXPECT_EQ(g_log, (std::vector<std::string>{"second willDisappear", "first willAppear",
                                               "second didDisappear", "first didAppear"}));
    EXPECT_EQ(popped->parentViewController(), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The root controller is never popped, and the call returns null.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr); // the root stays
    popped.reset();
    // Even with the last reference dropped, release waits until the run loop turns. driver.settle
    // makes that happen.
    EXPECT_NE(g_log.back(), "second gone"); // still alive until the run loop turns
    driver.settle();
    EXPECT_EQ(g_log.back(), "second gone");
}

TEST_F(Controllers, SettingTheStackReplacesEveryControllerTheTopToo)
{
    auto first = ns::make<LoggingController>("first");
    auto navigation = ui::NavigationController::create(first);
    window->setRootViewController(navigation);
    auto second = ns::make<LoggingController>("second");
    navigation->pushViewController(second, false);
    auto third = ns::make<LoggingController>("third");
    g_log.clear();
    // The whole stack is replaced, top included. Only the visible second controller and the new
    // third get appearance events; first, which was not showing, logs nothing.
    navigation->setViewControllers({third}, false);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<ns::Ref<ui::ViewController>>{third}));
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"second willDisappear", "third loadView", "third viewDidLoad",
                                        "third willAppear", "second didDisappear", "third didAppear"}));
    // The bar keeps one item, for the single new controller.
    EXPECT_EQ(navigation->navigationBar()->items().size(), 1u);
}

TEST_F(Controllers, TheBackButtonPops)
{
    auto first = ns::make<LoggingController>("first");
    first->setTitle("Board");
    auto navigation = ui::NavigationController::create(first);
    window->setRootViewController(navigation);
    navigation->pushViewController(ns::make<LoggingController>("second"), false);
    // The back button is titled with the previous controller's title, so pressing "Board" pops
    // back to it.
    ASSERT_TRUE(driver.press("Board"));
    EXPECT_EQ(navigation->topViewController(), first);
}

TEST_F(Controllers, AnItemChangedOnAShownScreenShowsAtOnceAndItsOldButtonGoes)
{
    auto first = ns::make<LoggingController>("first");
    auto navigation = ui::NavigationController::create(first);
    window->setRootViewController(navigation);
    auto item = first->navigationItem();
    item->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Edit));
    driver.settle();
    // dumpScreen output shows titles in quotes, so searching with the quotes matches a whole
    // title.
    ASSERT_NE(ui::dumpScreen().find("\"Edit\""), std::string::npos);

    struct Change
    {
        const char* name;
        std::function<void()> change;
        const char* shown;
        const char* gone;
    } changes[] = {
        {"right button",
         [&] {
             item->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done),
                                         true);
         },
         "\"Done\"", "\"Edit\""},
        {"left button",
         [&] {
             item->setLeftBarButtonItem(
                 ui::BarButtonItem::withTitle("Close", ui::BarButtonItemStyle::Bordered));
         },
         "\"Close\"", nullptr},
        {"title", [&] { item->setTitle("Places"); }, "\"Places\"", nullptr},
        {"left button removed", [&] { item->setLeftBarButtonItem(nullptr); }, "\"Places\"", "\"Close\""},
    };
    for (const auto& row : changes) {
        SCOPED_TRACE(row.name);
        row.change();
        // Settling before the dump lets the bar rebuild from the changed item.
        driver.settle();
        std::string bar = ui::dumpViewTree(*navigation->navigationBar());
        EXPECT_NE(bar.find(row.shown), std::string::npos) << bar;
        if (row.gone) {
            EXPECT_EQ(bar.find(row.gone), std::string::npos) << bar;
        }
    }
    // Pressing the new button sends its action.
    bool pressed = false;
    // The action passed with the new button runs when it is pressed.
    item->setRightBarButtonItem(ui::BarButtonItem::withTitle("Save", ui::BarButtonItemStyle::Done, nullptr,
                                                             [&](const ns::Id&) { pressed = true; }));
    driver.settle();
    ASSERT_TRUE(driver.press("Save"));
    EXPECT_TRUE(pressed);
}

TEST_F(Controllers, TabBarShowsItsSelectedController)
{
    auto a = ns::make<LoggingController>("a");
    auto b = ns::make<LoggingController>("b");
    a->setTitle("One");
    b->setTitle("Two");
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->tabBarController(), tabs.get());
    g_log.clear();
    // Pressing the tab titled "Two" switches controllers. The log shows a full appearance
    // sequence, with b loading its view only now.
    ASSERT_TRUE(driver.press("Two"));
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a willDisappear", "b loadView", "b viewDidLoad",
                                               "b willAppear", "a didDisappear", "b didAppear"}));
}

TEST_F(Controllers, ATabShowsItsItemsImageAndTitleAndANavigationControllersRootItem)
{
    // A 30 by 30 picture with a square shape in it, as an item's image is.
    ui::beginImageContext(cg::makeSize(30, 30));
    ui::currentContext()->setRGBFillColor(0.2f, 0.2f, 0.2f, 1);
    ui::currentContext()->fillRect(cg::makeRect(5, 5, 20, 20));
    auto picture = ui::imageFromCurrentImageContext();
    ui::endImageContext();
    auto editor = ns::make<LoggingController>("editor");
    // The item's image is a 30 by 30 picture with a filled 20 by 20 square.
    editor->setTabBarItem(ui::TabBarItem::create(std::string("Settings"), picture, 0));
    auto navigation = ui::NavigationController::create(editor);
    auto plain = ns::make<LoggingController>("plain");
    plain->setTitle("Plain");
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({navigation, plain});
    window->setRootViewController(tabs);
    window->layoutIfNeeded();

    // A navigation controller in a tab shows its root controller's tab bar item.
    EXPECT_EQ(navigation->tabBarItem(), editor->tabBarItem());
    auto bar = tabs->tabBar();
    ASSERT_EQ(bar->items().size(), 2u);
    struct Case
    {
        std::size_t index;
        const char* title;
        bool image;
    } cases[] = {{0, "Settings", true}, {1, "Plain", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto button = ns::cast<ui::Button>(bar->buttonAtIndex(c.index));
        ASSERT_TRUE(button);
        button->layoutIfNeeded();
        // A controller without its own item gets a tab titled with its title and with no image.
        EXPECT_EQ(button->currentTitle(), std::optional<std::string>(c.title));
        EXPECT_FALSE(button->titleLabel()->isHidden());
        EXPECT_EQ(bool(button->currentImage()), c.image);
        if (c.image) {
            // The image sits above the title, at its own size.
            cg::Rect image = button->imageView()->frame();
            EXPECT_EQ(image.size, picture->size());
            // The image keeps its own size and its bottom edge is at or above the top of the
            // title.
            EXPECT_LE(image.maxY(), button->titleLabel()->frame().minY());
        }
    }
    // The title follows the controller's.
    plain->setTitle("Renamed");
    // After the tab is selected and the bar laid out, its button shows the controller's new title.
    tabs->setSelectedIndex(1);
    bar->layoutIfNeeded();
    EXPECT_EQ(ns::cast<ui::Button>(bar->buttonAtIndex(1))->currentTitle(),
              std::optional<std::string>("Renamed"));
}
