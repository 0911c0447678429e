/*
 * Tests a search display controller driven by a list controller that serves both its own table and
 * the search results table. Names installs a search bar as its table's header in viewDidLoad. It
 * registers itself as the bar's delegate and as the search controller's delegate, results data
 * source and results delegate. It tells the two tables apart by comparing the table it is given
 * with its own tableView(). Filtered names are kept in shown, and each callback is appended to
 * calls so that the tests can check the order of events. The tests tap and type through the
 * fixture's driver, then check where the results table appears, how both tables place a section
 * index, and how the results follow the controller through navigation pushes and pops.
 */
#include "UIFixture.h"

#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/SearchBar.h"
#include "uikit/SearchDisplayController.h"
#include "uikit/TableViewController.h"
#include "uikit/TableViewIndex.h"
#include "uikit/TextField.h"

#include <string>
#include <vector>

namespace {

// A list searched the way the people list is: the same object answers both tables.
class Names : public ui::TableViewController, public ui::SearchDisplayDelegate, public ui::SearchBarDelegate
{
public:
    // The grouped style draws rows as bands inset from the table's edges. The index test relies on
    // this with its 10-point band inset.
    Names() : TableViewController(ui::TableViewStyle::Grouped) {}
    std::vector<std::string> all{"Anna", "Bob", "Joanne", "Zed"};
    // Before any search, shown is a copy of the full list.
    std::vector<std::string> shown = all;
    // Each delegate callback appends a short tag here, in order.
    std::vector<std::string> calls;
    ns::Ref<ui::SearchBar> bar;
    ns::Ref<ui::SearchDisplayController> search;

    void viewDidLoad() override
    {
        // The same object, taken as a reference to this controller, fills every delegate and data
        // source role below.
        auto me = self<Names>();
        bar = ui::SearchBar::create();
        bar->setDelegate(me);
        bar->sizeToFit();
        tableView()->setTableHeaderView(bar);
        search = ui::SearchDisplayController::create(bar, me);
        search->setDelegate(me);
        search->setSearchResultsDataSource(me);
        search->setSearchResultsDelegate(me);
    }
    long tableViewNumberOfRowsInSection(ui::TableView& table, std::size_t) override
    {
        // The list's own table always shows every name. Any other table is the results table and
        // shows the filtered list.
        return long(&table == tableView().get() ? all.size() : shown.size());
    }
    ns::Ref<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                              const ns::IndexPath& path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("Name");
        if (!cell)
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "Name");
        // The same identity test as in the row count picks which list supplies the cell's text.
        const auto& list = &table == tableView().get() ? all : shown;
        cell->textLabel()->setText(list[path.row()]);
        return cell;
    }
    void searchDisplayControllerDidBeginSearch(ui::SearchDisplayController&) override
    {
        calls.push_back("begin");
    }
    void searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) override
    {
        calls.push_back("end");
    }
    bool searchDisplayControllerShouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                 const std::string& text) override
    {
        calls.push_back("filter " + text);
        // Matching is a case-sensitive substring test. For "nn", Anna and Joanne match while Bob
        // and Zed do not. An empty search text leaves shown empty.
        shown.clear();
        for (auto& name : all)
            if (!text.empty() && name.find(text) != std::string::npos)
                shown.push_back(name);
        // Returning true asks for the results table to be reloaded after each filter.
        return true;
    }
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ns::IndexPath& path) override
    {
        // Only taps on the results table are recorded, each by the filtered name at that row.
        if (&table != tableView().get())
            calls.push_back("pick " + shown[path.row()]);
    }
    // Logs every change of the bar's text, including the empty text left when the search is
    // cancelled.
    void searchBar(ui::SearchBar&, const std::string& text) override { calls.push_back("bar " + text); }
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(ui::TableView&) override
    {
        // With withIndex off, neither table gets a section index.
        if (!withIndex)
            return std::nullopt;
        return std::vector<std::string>{"A", "B", "J", "Z"};
    }
    bool withIndex = false;
};

} // namespace

using Search = UIFixture;

TEST_F(Search, TheResultsTableShowsWhileThereIsSearchText)
{
    auto names = ns::make<Names>();
    window->setRootViewController(names);
    window->layoutIfNeeded();
    // The first row starts below the 44-point search bar header, plus 10 points of grouped-table
    // spacing.
    EXPECT_EQ(names->tableView()->rectForRowAtIndexPath(ns::IndexPath(0, 0)).origin.y, 44 + 10);
    EXPECT_FALSE(names->search->isActive());

    // A tap in the search field starts the search.
    driver.tap(cg::makePoint(100, 20 + 22));
    // The tap at y = 20 + 22 falls in the middle of the 44-point search bar below the 20-point
    // status bar.
    EXPECT_TRUE(names->search->isActive());
    EXPECT_TRUE(names->bar->showsCancelButton());
    ASSERT_TRUE(driver.type("nn"));
    EXPECT_TRUE(names->search->isShowingResults());
    auto results = names->search->searchResultsTableView();
    EXPECT_NE(results, names->tableView());
    // "nn" matches Anna and Joanne, so the results have two rows with Joanne second.
    EXPECT_EQ(results->numberOfRowsInSection(0), 2);
    EXPECT_EQ(results->cellForRowAtIndexPath(ns::IndexPath(0, 1))->textLabel()->text(), "Joanne");
    // The results table is added straight to the window, not inside the list's table.
    EXPECT_EQ(results->superview(), window.get());

    ASSERT_TRUE(driver.press("Cancel"));
    EXPECT_FALSE(names->search->isActive());
    EXPECT_FALSE(names->search->isShowingResults());
    EXPECT_EQ(names->bar->text(), "");
    // Each keystroke brings the bar callback before the filter. Cancelling clears the text, which
    // reports "bar " with no filter call, and then the search ends.
    EXPECT_EQ(names->calls,
              (std::vector<std::string>{"begin", "bar n", "filter n", "bar nn", "filter nn", "bar ", "end"}));
}

TEST_F(Search, BothTablesKeepTheirIndexClearOfTheSearchBarAndTheRows)
{
    auto names = ns::make<Names>();
    names->withIndex = true;
    window->setRootViewController(names);
    window->layoutIfNeeded();
    driver.tap(cg::makePoint(100, 20 + 22));
    ASSERT_TRUE(driver.type("n"));
    auto results = names->search->searchResultsTableView();
    results->layoutIfNeeded();

    struct Case
    {
        const char* name;
        ns::Ref<ui::TableView> table;
        cg::Float indexTop;  // below the table's header view, if any
        cg::Float bandInset; // a grouped table's rows are bands inset from its edges
    } cases[] = {{"the list", names->tableView(), 44, 10}, {"the search results", results, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& table = *c.table;
        EXPECT_EQ(table.sectionIndexWidth(), ui::TableViewIndex::Width);
        auto index = table.sectionIndexView();
        ASSERT_TRUE(index);
        EXPECT_EQ(index->titles(), (std::vector<std::string>{"A", "B", "J", "Z"}));
        // The index runs down the right edge of the 320-point screen, from indexTop to the bottom
        // of the table's bounds.
        EXPECT_EQ(index->frame(),
                  cg::makeRect(320 - ui::TableViewIndex::Width, c.indexTop, ui::TableViewIndex::Width,
                               table.bounds().size.height - c.indexTop));
        // Above every row, so no row covers it.
        EXPECT_EQ(table.subviews().back(), index);
        auto cells = table.visibleCells();
        ASSERT_FALSE(cells.empty());
        for (const auto& cell : cells) {
            cell->layoutIfNeeded();
            cg::Rect content = cell->contentView()->frame();
            // A row's content ends where the index begins, less any band inset. For the list that
            // is 320 - 10 - Width.
            EXPECT_EQ(content.maxX(), 320 - c.bandInset - ui::TableViewIndex::Width);
        }
    }
}

// The results belong to the searching controller's screen: a controller pushed over it covers them, popping
// back shows them where they were with the search still on, and the searching controller popped takes them
// along.
TEST_F(Search, TheResultsComeAndGoWithTheirControllersScreen)
{
    auto root = ui::ViewController::create();
    auto navigation = ui::NavigationController::create(root);
    window->setRootViewController(navigation);
    auto names = ns::make<Names>();
    navigation->pushViewController(names, false);
    window->layoutIfNeeded();
    // The tap lands at y = 20 + 44 + 22, below the status bar and navigation bar, in the middle of
    // the search bar.
    driver.tap(cg::makePoint(100, 20 + 44 + 22));
    ASSERT_TRUE(driver.type("nn"));
    auto results = names->search->searchResultsTableView();
    cg::Rect area = results->convertRectToView(results->bounds(), nullptr);
    // The results fill the screen below the status bar, the navigation bar and the search bar.
    // They start at y = 108 and are 480 - 108 = 372 points high.
    EXPECT_EQ(area, cg::makeRect(0, 20 + 44 + 44, 320, 480 - 20 - 44 - 44));
    cg::Rect row = results->rectForRowAtIndexPath(ns::IndexPath(0, 1));
    // Joanne's row centre, in window coordinates, is kept so the same spot can be tapped and
    // hit-tested after the pushes and pops.
    cg::Point joanne = results->convertPointToView(cg::makePoint(row.midX(), row.midY()), nullptr);

    auto pushed = ui::ViewController::create();
    navigation->pushViewController(pushed, false);
    window->layoutIfNeeded();
    // Pushing another controller takes the results out of the window. A hit at Joanne's spot lands
    // on the pushed view instead.
    EXPECT_EQ(results->window(), nullptr);
    EXPECT_EQ(window->hitTest(joanne, nullptr).get(), pushed->view().get());

    navigation->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    EXPECT_TRUE(names->search->isActive());
    EXPECT_EQ(results->window(), window.get());
    // After popping back, the results return to the same place in the window with the search still
    // active.
    EXPECT_EQ(results->convertRectToView(results->bounds(), nullptr), area);
    driver.tap(joanne);
    // A tap at the saved spot reaches the results table and selects Joanne.
    EXPECT_EQ(names->calls.back(), "pick Joanne");

    navigation->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    EXPECT_EQ(results->window(), nullptr);
    // Popping the searching controller removes its results too, so the spot now hits the root
    // controller's view.
    EXPECT_EQ(window->hitTest(joanne, nullptr).get(), root->view().get());
}
