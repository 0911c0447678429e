/*
 * A list of nearby places to check in at. While it is on screen it follows the device's position,
 * searches places near the first fix (or near a typed query) through a request, and shows the
 * answer in its own table or in the search display's results table. A pick hands the place and the
 * position to the sharer, which shows the check-in form. Following starts in viewWillAppear and
 * stops in viewDidDisappear, which also forgets the position. venuesFor picks the list that
 * matches a table, so one set of table methods serves both tables.
 */
#include "webservices/sharers/foursquare/SHKFoursquareV2VenuesForm.h"

#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/IndexPath.h"
#include "foundation/Text.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "uikit/AlertView.h"
#include "uikit/BarButtonItem.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/NavigationItem.h"
#include "uikit/TableViewCell.h"
#include "webservices/sharers/foursquare/SHKFoursquareV2.h"
#include "webservices/sharers/foursquare/SHKFoursquareV2Request.h"
#include "webservices/sharers/foursquare/SHKFoursquareV2Venue.h"

SHKFoursquareV2VenuesForm::SHKFoursquareV2VenuesForm() : ui::TableViewController(ui::TableViewStyle::Plain)
{
}

// Stops the same kind of following that startMonitoringLocation chose, so a list released while
// still following leaves no updates running.
SHKFoursquareV2VenuesForm::~SHKFoursquareV2VenuesForm()
{
    if (m_locationManager) {
        if (m_significantChanges)
            m_locationManager->stopMonitoringSignificantLocationChanges();
        else
            m_locationManager->stopUpdatingLocation();
    }
}

// The Cancel button's action holds the list only weakly, so the button, which the list's own
// navigation item keeps, does not keep the list alive.
ns::Ref<SHKFoursquareV2VenuesForm> SHKFoursquareV2VenuesForm::create(const ns::Ref<SHKFoursquareV2>& delegate)
{
    auto list = ns::Factory<SHKFoursquareV2VenuesForm>::make();
    list->m_delegate = delegate;
    list->setTitle(SHKLookupLocalizedText("Nearby Places"));
    auto weak = list->weakSelf<SHKFoursquareV2VenuesForm>();
    list->navigationItem()->setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Cancel, list, [weak](const ns::Id&) {
            if (auto form = weak.lock())
                form->cancel();
        }));
    return list;
}

// This form is the search display's delegate and also its results table's data source and
// delegate. Every table method below may therefore be called for either table.
void SHKFoursquareV2VenuesForm::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    auto me = self<SHKFoursquareV2VenuesForm>();
    m_searchBar = ui::SearchBar::create();
    m_searchBar->setPlaceholder(SHKLookupLocalizedText("Search places"));
    m_searchBar->setDelegate(me);
    m_searchBar->sizeToFit();
    tableView()->setTableHeaderView(m_searchBar);
    m_searchDisplay = ui::SearchDisplayController::create(m_searchBar, me);
    m_searchDisplay->setDelegate(me);
    m_searchDisplay->setSearchResultsDataSource(me);
    m_searchDisplay->setSearchResultsDelegate(me);
}

void SHKFoursquareV2VenuesForm::viewWillAppear(bool animated)
{
    ui::TableViewController::viewWillAppear(animated);
    startMonitoringLocation();
}

void SHKFoursquareV2VenuesForm::viewDidDisappear(bool animated)
{
    ui::TableViewController::viewDidDisappear(animated);
    stopMonitoringLocation();
}

// MARK: The position

void SHKFoursquareV2VenuesForm::startMonitoringLocation()
{
    // A second appearance while a manager still runs starts no second one.
    if (m_locationManager)
        return;
    m_locationManager = cl::LocationManager::create();
    m_locationManager->setDesiredAccuracy(cl::kCLLocationAccuracyBest);
    m_locationManager->setDelegate(self<SHKFoursquareV2VenuesForm>());
    // Significant changes are used where the device offers them. The choice is kept so that
    // stopping calls the matching stop method.
    m_significantChanges = cl::LocationManager::significantLocationChangeMonitoringAvailable();
    if (m_significantChanges)
        m_locationManager->startMonitoringSignificantLocationChanges();
    else
        m_locationManager->startUpdatingLocation();
    // The indicator shows only while no position is known. Since stopMonitoringLocation clears the
    // position, each new appearance shows it again until the first fix.
    if (!m_location)
        SHKActivityIndicator::currentIndicator()->displayActivity(
            SHKLookupLocalizedText("Determine your location..."));
}

void SHKFoursquareV2VenuesForm::stopMonitoringLocation()
{
    if (m_locationManager) {
        if (m_significantChanges)
            m_locationManager->stopMonitoringSignificantLocationChanges();
        else
            m_locationManager->stopUpdatingLocation();
        // With the delegate cleared, a late update from the released manager no longer reaches
        // this list.
        m_locationManager->setDelegate(nullptr);
        m_locationManager = nullptr;
    }
    m_location = nullptr;
}

void SHKFoursquareV2VenuesForm::locationManagerDidUpdateToLocation(cl::LocationManager&,
                                                                   const ns::Ref<cl::Location>& newLocation,
                                                                   const ns::Ref<cl::Location>& oldLocation)
{
    // Only a manager's first fix (no old location) starts a search. Later fixes just move the
    // position that a pick hands over.
    m_location = newLocation;
    if (!oldLocation)
        startloadingVenues();
}

void SHKFoursquareV2VenuesForm::locationManagerDidFailWithError(cl::LocationManager&,
                                                                const ns::Ref<ns::Error>&)
{
    // Once the places are known a lost position changes nothing on screen.
    if (m_location)
        return;
    SHKActivityIndicator::currentIndicator()->hide();
    ui::AlertView::create(SHKLookupLocalizedText("Error"),
                          SHKLookupLocalizedText("Your location could not be determined."), nullptr,
                          SHKLookupLocalizedText("Close"))
        ->show();
}

// MARK: Searching

void SHKFoursquareV2VenuesForm::startloadingVenues()
{
    SHKActivityIndicator::currentIndicator()->displayActivity(SHKLookupLocalizedText("Searching places..."));
    auto sharer = delegate();
    // With no sharer or no token, the request goes with an empty token.
    std::string token = sharer ? sharer->accessToken().value_or("") : std::string();
    // The query of the last search, if any, goes along with the position, so a new first fix
    // searches with it again.
    m_request = SHKFoursquareV2Request::requestVenuesSearchLocation(
        m_location, m_query, self<SHKFoursquareV2VenuesForm>(),
        SHKRequestFinishSelector(&SHKFoursquareV2VenuesForm::finishLoadingVenues), token, true);
}

void SHKFoursquareV2VenuesForm::finishLoadingVenues(SHKRequest& request)
{
    auto me = self<SHKFoursquareV2VenuesForm>();
    SHKActivityIndicator::currentIndicator()->hide();
    auto* reply = dynamic_cast<SHKFoursquareV2Request*>(&request);
    // The answer goes to the list the search was for: results of a search leave the main list as it was.
    bool searching = m_searchDisplay && m_searchDisplay->isActive();
    // target refers to the member itself, so the assignment below replaces that list rather than a
    // copy.
    auto& target = searching ? m_filteredVenues : m_venues;
    // The chosen list is emptied before the answer is read. On failure no table is reloaded.
    if (target)
        target->clear();
    if (reply && request.success()) {
        target = SHKFoursquareV2Venue::venuesFromResponse(reply->getFoursquareResponse());
        if (searching)
            m_searchDisplay->searchResultsTableView()->reloadData();
        else
            tableView()->reloadData();
    } else if (auto sharer = delegate()) {
        // The failure goes to the sharer with SHKAwaitShare: if the token is dead, the sharer
        // forgets it and resumes the share after the next sign-in.
        if (reply)
            sharer->requestDidFail(*reply, SHKAwaitShare);
    }
    m_request = nullptr;
}

void SHKFoursquareV2VenuesForm::searchBarSearchButtonClicked(ui::SearchBar& searchBar)
{
    // A query of blanks clears m_query and starts no search, so the results shown stay as they
    // were.
    std::string text = ns::trimWhitespaceAndNewlines(searchBar.text());
    m_query = text.empty() ? std::nullopt : std::optional<std::string>(text);
    if (m_query)
        startloadingVenues();
}

void SHKFoursquareV2VenuesForm::cancel()
{
    auto me = self<SHKFoursquareV2VenuesForm>();
    // The view is hidden before the sharer hears of the cancel.
    SHK::currentHelper()->hideCurrentViewControllerAnimated(true);
    if (auto sharer = delegate())
        sharer->sendDidCancel();
}

// MARK: The tables

const std::optional<SHKFoursquareV2VenuesForm::Venues>&
SHKFoursquareV2VenuesForm::venuesFor(const ui::TableView& tableView) const
{
    // The results table is told apart by identity. Any other table, the main one included, gets
    // m_venues.
    if (m_searchDisplay && m_searchDisplay->searchResultsTableView().get() == &tableView)
        return m_filteredVenues;
    return m_venues;
}

long SHKFoursquareV2VenuesForm::numberOfSectionsInTableView(ui::TableView& tableView)
{
    // No section until a list exists, so the table stays blank before the first answer.
    return venuesFor(tableView) ? 1 : 0;
}

long SHKFoursquareV2VenuesForm::tableViewNumberOfRowsInSection(ui::TableView& tableView, std::size_t)
{
    const auto& list = venuesFor(tableView);
    return list ? static_cast<long>(list->size()) : 0;
}

ns::Ref<ui::TableViewCell>
SHKFoursquareV2VenuesForm::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                          const ns::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCellWithIdentifier(CellIdentifier);
    if (!cell)
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, CellIdentifier);
    const auto& list = venuesFor(tableView);
    // A row past the end of the list leaves the reused cell's texts as they were.
    if (list && indexPath.row() < list->size()) {
        const auto& venue = (*list)[indexPath.row()];
        cell->textLabel()->setText(venue->name());
        cell->detailTextLabel()->setText(venue->address());
    }
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void SHKFoursquareV2VenuesForm::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                 const ns::IndexPath& indexPath)
{
    auto me = self<SHKFoursquareV2VenuesForm>();
    const auto& list = venuesFor(tableView);
    if (!list || indexPath.row() >= list->size())
        return;
    // The venue is copied out of the list before the list can go off the screen.
    auto venue = (*list)[indexPath.row()];
    // Leaving the screen stops following the position and forgets it: the position goes along first.
    auto position = m_location;
    // The list pops itself only: a second pick can come while the form of the first is up (a quick second
    // tap), and that form stays, with what the user typed in it.
    auto* navigation = navigationController();
    if (navigation && navigation->topViewController().get() == this)
        navigation->popViewControllerAnimated(false);
    // The place is set before the form is asked for, so a pick made while a form is already up
    // still changes the place it checks in at.
    if (auto sharer = delegate()) {
        sharer->setVenue(venue);
        // A list off the screen knows no position: the one handed over before stays.
        if (position)
            sharer->setLocation(position);
        sharer->showFoursquareV2CheckInForm();
    }
}
