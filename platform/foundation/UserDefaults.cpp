/*
 * Keeps settings in one dictionary that is loaded lazily from a property-list file and written
 * back only by synchronize. Every access takes m_mutex and calls loadLocked first, so the file is
 * read once, on the first access of any kind. Typed getters go through objectForKey and typed
 * setters through setObject. Setters change memory and set m_dirty, and synchronize clears it only
 * after writeLocked succeeds. An unreadable file sets m_corrupt, so the next write moves the old
 * file aside before replacing it.
 */
#include "foundation/UserDefaults.h"

#include "foundation/Array.h"
#include "foundation/Bundle.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Number.h"
#include "foundation/PropertyList.h"
#include "foundation/Sandbox.h"
#include "foundation/String.h"
#include "foundation/Text.h"

namespace ns {
namespace {

std::mutex& standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

Ref<UserDefaults>& standardDefaults()
{
    static Ref<UserDefaults> defaults;
    return defaults;
}

} // namespace

Ref<UserDefaults> UserDefaults::standard()
{
    // The whole check-and-create runs under the lock, so threads racing here all get the same
    // instance.
    std::lock_guard lock(standardMutex());
    Ref<UserDefaults>& defaults = standardDefaults();
    if (!defaults) {
        std::string identifier = Bundle::main()->bundleIdentifier().value_or("");
        // An empty or missing bundle identifier falls back to a fixed name, so the file name is
        // never ".plist" alone.
        if (identifier.empty())
            identifier = "com.velmo.app";
        defaults = std::make_shared<UserDefaults>(Sandbox::preferencesPath() + "/" + identifier + ".plist");
    }
    return defaults;
}

void UserDefaults::resetStandard()
{
    std::lock_guard lock(standardMutex());
    // Only this reference is dropped; a caller still holding the old instance keeps using it.
    standardDefaults().reset();
}

UserDefaults::UserDefaults(std::string path) : m_path(std::move(path))
{
}

void UserDefaults::loadLocked() const
{
    if (m_loaded)
        return;
    // Set before reading, so a failed or damaged read is not retried on every access; the values
    // stay empty until written.
    m_loaded = true;
    m_values = MutableDictionary::make();
    Ref<Error> error;
    auto data = FileManager::contentsAtPath(m_path, {.limit = MaxFileSize, .followLinks = false}, &error);
    // A missing file means empty values, not a corrupt file.
    if (!data && error && error->code() == FileReadNoSuchFileError)
        return;
    // Any other read failure leaves data null and falls through to the corrupt case with the
    // read's error; otherwise error carries any parse failure.
    Id value = data ? PropertyList::propertyListWithData(*data, &error) : nullptr;
    auto dictionary = cast<Dictionary>(value);
    if (!dictionary) {
        // Start empty but leave the file alone: it is set aside, not overwritten, on the next write.
        m_corrupt = true;
        log("The user defaults in %s could not be read and start empty: %@", m_path,
            error ? error->localizedDescription() : std::string("not a dictionary"));
        return;
    }
    m_values->addEntriesFromDictionary(*dictionary);
}

Id UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values->objectForKey(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    Id value = objectForKey(key);
    if (auto text = cast<String>(value))
        return text->str();
    if (auto number = cast<Number>(value))
        return number->stringValue();
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    Id value = objectForKey(key);
    if (auto number = cast<Number>(value))
        return number->boolValue();
    if (auto text = cast<String>(value))
        return ns::boolValue(text->str());
    return false;
}

int64_t UserDefaults::integerForKey(std::string_view key) const
{
    Id value = objectForKey(key);
    if (auto number = cast<Number>(value))
        return number->integerValue();
    if (auto text = cast<String>(value))
        return integerValue(text->str());
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    Id value = objectForKey(key);
    if (auto number = cast<Number>(value))
        return number->doubleValue();
    if (auto text = cast<String>(value))
        return doubleValue(text->str());
    return 0;
}

Ref<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const
{
    return cast<Dictionary>(objectForKey(key));
}

Ref<Array> UserDefaults::arrayForKey(std::string_view key) const
{
    return cast<Array>(objectForKey(key));
}

Ref<Data> UserDefaults::dataForKey(std::string_view key) const
{
    return cast<Data>(objectForKey(key));
}

Ref<Dictionary> UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return cast<Dictionary>(m_values->copy());
}

void UserDefaults::setObject(const Id& value, std::string_view key)
{
    // Removal returns before locking because removeObjectForKey takes m_mutex itself, and
    // std::mutex is not recursive.
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    // The copy is made before locking, so it does not hold other threads off; a null copy means
    // the value is not a property list.
    Id copy = PropertyList::copyPropertyList(value);
    if (!copy) {
        log("Attempt to set a non-property-list object %@ as an NSUserDefaults value for key %s", value,
            std::string(key));
        return;
    }
    std::lock_guard lock(m_mutex);
    loadLocked();
    m_values->setObject(std::move(copy), key);
    m_dirty = true;
}

void UserDefaults::setBool(bool value, std::string_view key)
{
    setObject(Number::numberWithBool(value), key);
}

void UserDefaults::setInteger(int64_t value, std::string_view key)
{
    setObject(Number::numberWithInteger(value), key);
}

void UserDefaults::setDouble(double value, std::string_view key)
{
    setObject(Number::numberWithDouble(value), key);
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    // Removing an absent key leaves m_dirty alone, so it causes no write.
    if (!m_values->objectForKey(key))
        return;
    m_values->removeObjectForKey(key);
    m_dirty = true;
}

bool UserDefaults::synchronize(Ref<Error>* error)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (!m_dirty)
        return true;
    Ref<Error> failure;
    if (!writeLocked(&failure)) {
        // The changes stay in memory for the next try; the file keeps what it held.
        log("The user defaults could not be written to %s: %@", m_path,
            failure ? failure->localizedDescription() : std::string("unknown error"));
        setError(error, failure);
        return false;
    }
    m_dirty = false;
    return true;
}

bool UserDefaults::writeLocked(Ref<Error>* error)
{
    // The folder is everything before the last slash, so "/p/Prefs/app.plist" gives "/p/Prefs"; a
    // path with no slash, or with one only at the start, gives an empty folder and no directory is
    // made.
    std::string folder = m_path.substr(0, m_path.rfind('/') == std::string::npos ? 0 : m_path.rfind('/'));
    if (!folder.empty() && !FileManager::createDirectoryAtPath(folder, true, error, 0700))
        return false;
    if (m_corrupt && FileManager::itemExistsAtPath(m_path)) {
        auto aside = FileManager::setItemAside(m_path, "corrupt", error);
        // If the damaged file cannot be moved aside, nothing is written and m_corrupt stays set,
        // so the next try moves it again.
        if (!aside)
            return false;
        log("The unreadable user defaults were kept as %s", *aside);
    }
    m_corrupt = false;
    // They hold the user's logins to services: for the user's eyes alone.
    std::string text = PropertyList::xmlText(m_values, error);
    // Empty text means serialization failed, and then writeAtomically is never reached.
    return !text.empty() && FileManager::writeAtomically(m_path, text, error, 0600);
}

} // namespace ns
