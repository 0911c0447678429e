/*
 * Starts the application. At launch it scans the address book on a background thread into a flat
 * list of phone-number records, installs the sharing configuration and flushes queued shares,
 * flushing again whenever reachability changes and the device is connected, then shows the board
 * in a new window. The address book source and the configuration overrides are process-wide values
 * guarded by one mutex; each user copies them under the lock. The contact list and the address
 * book are guarded by the delegate's own mutex. Sign-in addresses that come back to the
 * application are routed to the sharer.
 */
#include "board/VelmoAppDelegate.h"

#include "board/EditTouchImageViewController.h"
#include "board/KPhoneNumber.h"
#include "board/PeopleListViewController.h"
#include "board/RatingPrompt.h"
#include "board/VelmoViewController.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Text.h"
#include "foundation/Thread.h"
#include "foundation/Unicode.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/VelmoSHKConfigurator.h"
#include "sharing/reachability/Reachability.h"
#include "system/AddressBook.h"
#include "uikit/Application.h"
#include "uikit/Color.h"
#include "uikit/Screen.h"
#include "uikit/Window.h"
#include "webservices/sharers/facebook/SHKFacebook.h"

#include <exception>

namespace {

// Readers copy g_source and g_configurationOverrides under this lock and use the copy outside it.
std::mutex g_sourceMutex;
// When empty, loadAllContact opens the system address book.
VelmoAppDelegate::AddressBookSource g_source;
ns::Ref<ns::Dictionary> g_configurationOverrides;

} // namespace

void VelmoAppDelegate::setAddressBookSource(AddressBookSource source)
{
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

void VelmoAppDelegate::setConfigurationOverrides(ns::Ref<ns::Dictionary> overrides)
{
    std::lock_guard lock(g_sourceMutex);
    g_configurationOverrides = std::move(overrides);
}

ns::Ref<VelmoSHKConfigurator> VelmoAppDelegate::makeConfigurator(std::vector<std::string>* refused)
{
    ns::Ref<ns::Dictionary> overrides;
    {
        std::lock_guard lock(g_sourceMutex);
        overrides = g_configurationOverrides;
    }
    auto configurator = VelmoSHKConfigurator::create();
    if (overrides) {
        auto reasons = configurator->applyOverrides(*overrides);
        // Refused overrides are handed back only when the caller asks for them; with no overrides,
        // *refused is left untouched.
        if (refused)
            *refused = std::move(reasons);
    }
    return configurator;
}

void VelmoAppDelegate::applicationDidFinishLaunching(ui::Application&)
{
    // The order matters: the scan and the launch count start before anything is on screen.
    auto self = this->self<VelmoAppDelegate>();
    // The detached scan holds a strong reference, so the delegate lives at least as long as the
    // scan.
    ns::Thread::detach([self] { self->loadAllContact(); });
    RatingPrompt::appLaunched();

    m_mainWindow = ui::Window::create();
    m_mainWindow->setFrame(ui::Screen::mainScreen()->bounds());
    m_mainWindow->setBackgroundColor(ui::Color::whiteColor());

    // Installed once, before the board exists: everything that shares asks it from then on.
    SHKConfiguration::sharedInstanceWithConfigurator(makeConfigurator());

    // Shares queued while the device was offline go out now when it is online, and again whenever the
    // network comes back; an entry already on its way is not started twice.
    SHK::flushOfflineQueue();
    m_internetReachability = Reachability::reachabilityForInternetConnection();
    if (m_internetReachability) {
        // Registered for the life of the process, as the delegate is: the notification center may be gone
        // before the delegate at exit. A reachability that has gone posts nothing.
        auto* watched = m_internetReachability.get();
        ns::NotificationCenter::defaultCenter().addObserver(watched, kReachabilityChangedNotification,
                                                            watched, [](const ns::Notification&) {
                                                                if (SHK::connected())
                                                                    SHK::flushOfflineQueue();
                                                            });
        m_internetReachability->startNotifier();
    }

    m_viewController = VelmoViewController::create();
    m_mainWindow->addSubview(m_viewController->view());
    m_mainWindow->makeKeyAndVisible();
}

void VelmoAppDelegate::loadAllContact()
{
    // The list is cleared first, so allContact() is null while a scan runs and an array, which may
    // be empty, once it ends.
    setAllContact(nullptr);
    std::vector<ns::Id> records;
    AddressBookSource source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    // A source that returns null, like a missing address book, still ends with an empty list.
    auto book = source ? source() : ab::AddressBook::create();
    if (book) {
        auto people = book->allPeople();
        ab::AddressBook::sortPeopleByName(people, ab::AddressBook::sortOrdering());
        for (const auto& listed : people) {
            try {
                auto person = book->personWithRecordID(listed->recordID());
                if (!person)
                    continue;
                auto phones = person->phoneNumbers();
                // Each phone number of a person becomes one record whose position is its index; a
                // person without numbers adds nothing.
                std::vector<ns::Id> numbers;
                for (std::size_t j = 0; j < phones.size(); ++j) {
                    auto record = KPhoneNumber::create();
                    record->setContact(person);
                    record->setFirstName(person->firstName());
                    record->setLastName(person->lastName());
                    record->setOrganization(person->organization());
                    record->setType(formatLabel(phones[j].label));
                    record->setPhone(phones[j].value);
                    record->setPosition(static_cast<int>(j));
                    numbers.push_back(record);
                }
                // A person's records are collected separately and appended only once all of them
                // are built. An exception therefore leaves that person out entirely, and the scan
                // goes on.
                records.insert(records.end(), numbers.begin(), numbers.end());
            } catch (...) {
                ns::log("exception !");
            }
        }
    }
    {
        std::lock_guard lock(m_contactsMutex);
        m_addressBook = book;
    }
    setAllContact(ns::Array::make(std::move(records)));
}

std::string VelmoAppDelegate::formatLabel(const std::optional<std::string>& label)
{
    std::string text = label.value_or("");
    std::string result = text;
    std::size_t length = ns::utf16Length(text);
    // A label longer than 9 UTF-16 units that starts with "_$!<" loses its first four and its last
    // four units. For example, "_$!<Mobile>!$_" (14 units) keeps the 6 units from index 4,
    // "Mobile", which becomes "mobile".
    if (length > 9 && ns::utf16Prefix(text, 4) == "_$!<")
        result = ns::utf16Substring(text, 4, length - 8);
    // The iPhone label is returned as it is; every other label is lowercased, and a missing one
    // becomes empty.
    if (result == ab::PhoneIPhoneLabel)
        return result;
    return ns::lowercase(result);
}

bool VelmoAppDelegate::handleOpenURL(const ns::Ref<ns::URL>& url)
{
    // The social network's sign-in comes back to "fb" followed by the application id; every other address
    // is accepted and ignored.
    std::string prefix =
        ns::format("fb%@", SHKConfiguration::sharedInstance()->configurationValue("facebookAppId"));
    // Only an address whose scheme starts with that prefix reaches the sharer; a null URL or
    // scheme returns true.
    if (url && url->scheme() && ns::hasPrefix(*url->scheme(), prefix))
        return SHKFacebook::handleOpenURL(url);
    return true;
}

bool VelmoAppDelegate::applicationHandleOpenURL(ui::Application&, const ns::Ref<ns::URL>& url)
{
    return handleOpenURL(url);
}

bool VelmoAppDelegate::applicationOpenURL(ui::Application&, const ns::Ref<ns::URL>& url, const std::string&,
                                          const ns::Id&)
{
    return handleOpenURL(url);
}

ns::Ref<VelmoAppDelegate> VelmoAppDelegate::delegate()
{
    // Null when the application's delegate is not a VelmoAppDelegate.
    return std::dynamic_pointer_cast<VelmoAppDelegate>(ui::Application::sharedApplication().delegate());
}

ns::Ref<ns::Array> VelmoAppDelegate::allContact() const
{
    std::lock_guard lock(m_contactsMutex);
    return m_allContact;
}

void VelmoAppDelegate::setAllContact(ns::Ref<ns::Array> contacts)
{
    std::lock_guard lock(m_contactsMutex);
    m_allContact = std::move(contacts);
}

void registerBoardClasses()
{
    // Makes the delegate class creatable from the class registry by its name.
    rt::ClassRegistry::shared().registerClass<VelmoAppDelegate>("VelmoAppDelegate");
}
