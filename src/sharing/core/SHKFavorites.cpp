// The facade's class-level stores: favourites and exclusions in the user defaults, credentials in the
// keychain, the sharer list, sign-outs, errors and the connectivity question.
#include "foundation/Array.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/String.h"
#include "foundation/UserDefaults.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKSharerClass.h"
#include "sharing/core/SSKeychain.h"
#include "sharing/reachability/Reachability.h"
#include "system/Keychain.h"
#include "uikit/AlertView.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A single list of excluded sharer ids, shared by every share type: favourites are filtered by it
// and an excluded sharer is never pushed onto them.
constexpr const char* ExcludedKey = "SHKExcluded";

ns::Id configurationValue(std::string_view key)
{
    return SHKConfiguration::sharedInstance()->configurationValue(key);
}

// One key per share type, the configured prefix followed by the type's integer value: with a
// prefix P and a type whose value is 2, the key is P2.
std::string favoritesKey(SHKShareType type)
{
    return ns::format("%@%i", configurationValue("favsPrefixKey"), int(type));
}

std::string exclusionsKey()
{
    return ns::format("%@Exclusions", configurationValue("favsPrefixKey"));
}

std::string authService(const std::string& sharerId)
{
    // Read at every credential access: a text prefix is joined without the formatter.
    ns::Id prefix = configurationValue("authPrefix");
    if (auto text = ns::cast<ns::String>(prefix))
        return text->str() + sharerId;
    return ns::format("%@%@", prefix, sharerId);
}

// A null array gives an empty vector, so a missing default or configuration value reads as no
// entries.
std::vector<ns::Id> elements(const ns::Ref<ns::Array>& array)
{
    std::vector<ns::Id> out;
    if (array)
        for (ns::Id object : *array)
            out.push_back(std::move(object));
    return out;
}

// Removes every occurrence of each id in `ids`; true when any went.
bool removeAll(std::vector<ns::Id>& list, const std::function<bool(const ns::Id&)>& goes)
{
    // The sizes are compared so that callers write the defaults back only when something was
    // removed.
    auto before = list.size();
    std::erase_if(list, goes);
    return list.size() != before;
}

// Matches by ns::isEqual, not by identity, so an id read from the defaults matches one made anew
// from a string.
bool contains(const std::vector<ns::Id>& list, const ns::Id& object)
{
    return std::any_of(list.begin(), list.end(), [&](const ns::Id& e) { return ns::isEqual(e, object); });
}

// The sharers file is read lazily. `read` is kept apart from `dictionary` so that a file that
// could not be read is not tried again until forgetSharersDictionary clears the flag.
struct SharerList
{
    std::mutex mutex;
    ns::Ref<ns::Dictionary> dictionary;
    bool read = false;
};

SharerList& sharerList()
{
    static SharerList* list = new SharerList(); // kept for the life of the process
    return *list;
}

} // namespace

// Favourites

ns::Ref<ns::Array> SHK::favoriteSharersForType(SHKShareType type)
{
    auto defaults = ns::UserDefaults::standard();
    std::string key = favoritesKey(type);
    ns::Ref<ns::Array> stored = defaults->arrayForKey(key);
    std::vector<ns::Id> favorites;
    if (stored) {
        favorites = elements(stored);
    } else {
        // With nothing stored for the type, the four known types are seeded from the configured
        // defaults. Any other type gets an empty list, and the result is stored so that the next
        // call finds it.
        const char* defaultsKey = nullptr;
        switch (type) {
        case SHKShareTypeURL:
            defaultsKey = "defaultFavoriteURLSharers";
            break;
        case SHKShareTypeText:
            defaultsKey = "defaultFavoriteTextSharers";
            break;
        case SHKShareTypeImage:
            defaultsKey = "defaultFavoriteImageSharers";
            break;
        case SHKShareTypeFile:
            defaultsKey = "defaultFavoriteFileSharers";
            break;
        default:
            break;
        }
        if (defaultsKey)
            favorites = elements(ns::cast<ns::Array>(configurationValue(defaultsKey)));
        defaults->setObject(ns::Array::make(favorites), key);
    }

    // Only sharers the list offers can be favourites.
    std::vector<ns::Id> named;
    // Gathers every id from every category array; a category that is not an array adds nothing.
    if (auto sharers = sharersDictionary())
        for (const ns::Id& category : sharers->allValues())
            for (ns::Id id : elements(ns::cast<ns::Array>(category)))
                named.push_back(std::move(id));
    // When the sharers file is missing or empty, `named` is empty and every favourite is dropped
    // and written back.
    if (removeAll(favorites, [&](const ns::Id& id) { return !contains(named, id); }))
        defaults->setObject(ns::Array::make(favorites), key);

    // Whenever the exclusion list exists the favourites are written back, even if none was
    // excluded.
    if (auto excludedValue = defaults->objectForKey(ExcludedKey)) {
        auto excluded = elements(ns::cast<ns::Array>(excludedValue));
        removeAll(favorites, [&](const ns::Id& id) { return contains(excluded, id); });
        defaults->setObject(ns::Array::make(favorites), key);
    }
    return ns::Array::make(std::move(favorites));
}

void SHK::pushOnFavorites(const std::string& sharerId, SHKShareType type)
{
    if (!SHKConfiguration::boolValue("autoOrderFavoriteSharers"))
        return;
    auto id = ns::String::make(sharerId);
    auto excluded = elements(ns::UserDefaults::standard()->arrayForKey(ExcludedKey));
    if (contains(excluded, id))
        return;
    // The id moves to the front without being duplicated. With favourites [A, B, C], pushing B
    // with maxFavCount 2 gives [B, A, C] and then [B, A].
    auto favorites = elements(favoriteSharersForType(type));
    removeAll(favorites, [&](const ns::Id& e) { return ns::isEqual(e, id); });
    favorites.insert(favorites.begin(), id);
    int64_t most = SHKConfiguration::integerValue("maxFavCount");
    // A maxFavCount of zero or less empties the list; the emptiness check ends the loop.
    while (!favorites.empty() && int64_t(favorites.size()) > most)
        favorites.pop_back();
    setFavorites(ns::Array::make(std::move(favorites)), type);
}

// A null list removes the key, so the next favoriteSharersForType reseeds the type from the
// configuration.
void SHK::setFavorites(const ns::Ref<ns::Array>& favorites, SHKShareType type)
{
    auto defaults = ns::UserDefaults::standard();
    if (favorites)
        defaults->setObject(favorites, favoritesKey(type));
    else
        defaults->removeObjectForKey(favoritesKey(type));
}

// Kept under the prefix followed by Exclusions, apart from the SHKExcluded list that filters the
// favourites here.
ns::Ref<ns::Dictionary> SHK::getUserExclusions()
{
    return ns::UserDefaults::standard()->dictionaryForKey(exclusionsKey());
}

void SHK::setUserExclusions(const ns::Ref<ns::Dictionary>& exclusions)
{
    auto defaults = ns::UserDefaults::standard();
    if (exclusions)
        defaults->setObject(exclusions, exclusionsKey());
    else
        defaults->removeObjectForKey(exclusionsKey());
}

// Credentials

namespace {

// The keychain's trouble, told to the user on the main thread.
void tellOfTheKeychain(const std::string& message)
{
    // The message is captured by value so that the lambda still holds it when it runs later on the
    // main thread.
    auto show = [message] {
        ui::AlertView::create(SHKLookupLocalizedText("Error"), SHKLookupLocalizedText(message), nullptr,
                              SHKLookupLocalizedText("Close"))
            ->show();
    };
    // Shown at once on the main thread; from any other thread it is posted without waiting.
    if (ns::isMainThread())
        show();
    else
        ns::performOnMainThread(show, false);
}

// The logins the keychain could not take, by service and key: kept for this run alone, so that the
// share a login was given for still goes, and forgotten at a sign-out.
struct UnkeptLogins
{
    std::mutex mutex;
    // Keyed by the service (the auth prefix plus the sharer id) and the credential key.
    std::map<std::pair<std::string, std::string>, std::string> values;
};

UnkeptLogins& unkeptLogins()
{
    static auto* logins = new UnkeptLogins; // read by threads until exit
    return *logins;
}

std::optional<std::string> unkeptLogin(const std::string& service, const std::string& key)
{
    auto& logins = unkeptLogins();
    std::lock_guard lock(logins.mutex);
    auto found = logins.values.find({service, key});
    if (found == logins.values.end())
        return std::nullopt;
    return found->second;
}

void forgetUnkeptLogin(const std::string& service, const std::string& key)
{
    auto& logins = unkeptLogins();
    std::lock_guard lock(logins.mutex);
    logins.values.erase({service, key});
}

} // namespace

std::optional<std::string> SHK::getAuthValueForKey(const std::string& key, const std::string& sharerId)
{
    // Newer than anything the keychain holds for this run.
    if (auto unkept = unkeptLogin(authService(sharerId), key))
        return unkept;
    ns::Ref<ns::Error> error;
    // Runs only when no unkept login exists for this service and key.
    std::optional<std::string> value = SSKeychain::passwordForService(authService(sharerId), key, &error);
    // A keychain that cannot be read would show the login form as if the user had signed out, with
    // nothing said. The user hears it once, and again only after the keychain has read once more.
    static std::atomic<bool> told{false};
    // This alert depends on sec::Keychain::takeSetAside returning true, not on `told`.
    if (sec::Keychain::takeSetAside())
        tellOfTheKeychain("Your logins could not be read on this device: the keychain was damaged and has "
                          "been set aside. You will be asked to log in again.");
    // A read that succeeded or found no item re-arms the alert, so a later failure is reported
    // again.
    if (!error || error->code() == sec::errSecItemNotFound) {
        if (told.load(std::memory_order_relaxed))
            told = false;
        return value;
    }
    // exchange lets only the first failing caller report; the rest return quietly until a good
    // read resets `told`.
    if (told.exchange(true))
        return value;
    ns::log("ShareCore: the keychain could not be read (status %li)", error->code());
    tellOfTheKeychain(
        "Your logins could not be read on this device: the keychain cannot be used. You will be "
        "asked to log in.");
    // Whatever passwordForService gave back is returned even after an error.
    return value;
}

void SHK::setAuthValue(const std::string& value, const std::string& key, const std::string& sharerId)
{
    ns::Ref<ns::Error> error;
    std::string service = authService(sharerId);
    // Once the keychain holds the value, the in-memory copy is dropped so that later reads go to
    // the keychain.
    if (SSKeychain::setPassword(value, service, key, &error)) {
        forgetUnkeptLogin(service, key);
        return;
    }
    {
        auto& logins = unkeptLogins();
        std::lock_guard lock(logins.mutex);
        // Stored where getAuthValueForKey looks first, so the share this login was given for still
        // finds it during this run.
        logins.values[{service, key}] = value;
    }
    ns::log("ShareCore: a credential of %@ could not be stored in the keychain (status %li)", sharerId,
            error ? error->code() : 0L);
    // Otherwise the service would ask for the login again at the next start with nothing said. The values
    // of one login are stored together: the user hears it once.
    static std::atomic<bool> told{false};
    if (told.exchange(true))
        return;
    // The reset is queued to the main thread, so failed writes made before the main run loop turns
    // again all share one alert.
    ns::performOnMainThread([] { told = false; }, false);
    tellOfTheKeychain("Your login could not be kept on this device: the keychain could not be written. You "
                      "will be asked to log in again.");
}

void SHK::removeAuthValueForKey(const std::string& key, const std::string& sharerId)
{
    std::string service = authService(sharerId);
    // The in-memory copy goes first, so a read made after this call cannot return it even if the
    // keychain delete fails.
    forgetUnkeptLogin(service, key);
    SSKeychain::deletePasswordForService(service, key);
}

void SHK::logoutOfAll()
{
    auto sharers = sharersDictionary();
    // Only the "services" array is walked; its entries that are not strings are skipped.
    auto services = sharers ? sharers->objectAs<ns::Array>("services") : nullptr;
    for (const ns::Id& id : elements(services))
        if (auto text = ns::cast<ns::String>(id))
            logoutOfService(text->str());
}

void SHK::logoutOfService(const std::string& sharerId)
{
    // A name no class answers to signs nothing out.
    if (auto sharerClass = rt::ClassRegistry::shared().metaAs<SHKSharerClass>(sharerId))
        sharerClass->logout();
}

ns::Ref<ns::Dictionary> SHK::sharersDictionary()
{
    SharerList& list = sharerList();
    std::lock_guard lock(list.mutex);
    // The flag is set before the read, so a missing or malformed file leaves an empty dictionary
    // rather than a retry on every call.
    if (!list.read) {
        list.read = true;
        // With no configured name the path is the resource folder followed by a slash, which does
        // not parse as a dictionary.
        std::string name = SHKConfiguration::textValue("sharersPlistName").value_or(std::string());
        std::string path = ns::Bundle::main()->resourcePath() + "/" + name;
        list.dictionary = ns::cast<ns::Dictionary>(ns::PropertyList::propertyListWithContentsOfFile(path));
        if (!list.dictionary)
            list.dictionary = ns::Dictionary::make();
    }
    return list.dictionary;
}

void SHK::forgetSharersDictionary()
{
    SharerList& list = sharerList();
    std::lock_guard lock(list.mutex);
    // Clearing both fields makes the next sharersDictionary call read the file again.
    list.read = false;
    list.dictionary.reset();
}

// Errors and connectivity

ns::Ref<ns::Error> SHK::errorWithDescription(const std::string& description)
{
    // Every error made here has the domain "sharecore" and the code 1; only the description
    // differs.
    return ns::Error::withDescription("sharecore", 1, description);
}

bool SHK::connected()
{
    auto internet = Reachability::reachabilityForInternetConnection();
    // A null reachability object counts as not connected.
    return internet && internet->currentReachabilityStatus() != NotReachable;
}
