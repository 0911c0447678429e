/*
 * Reads a configuration file whose text is a property list holding one dictionary, and prints the
 * configurator's keys. readConfigurationFile first loads at most the byte bound through
 * readBounded, then parses the bytes and requires the top-level value to be a dictionary. Each
 * failure returns false with a sentence for the person in message. kindOf names the wrong
 * top-level value in that sentence. listConfigurationKeys writes one line per key, in the order
 * keys() gives them.
 */
#include "ConfigurationFile.h"

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Date.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Number.h"
#include "foundation/PropertyList.h"
#include "foundation/String.h"
#include "sharing/core/DefaultSHKConfigurator.h"

#include <optional>

namespace velmo {
namespace {

// A configuration is a few keys; more than this is not one.
constexpr std::size_t MaximumConfigurationBytes = 1 << 20;

// The file's bytes, when it is a regular file of at most the bound; otherwise why not. A device, a FIFO or
// an endless file is never read (and opening a FIFO does not wait for a writer).
std::optional<std::string> readBounded(const std::string& path, std::string& why)
{
    ns::Ref<ns::Error> error;
    if (auto data = ns::FileManager::contentsAtPath(path, ns::ReadOptions{.limit = MaximumConfigurationBytes},
                                                    &error))
        return std::string(data->view());
    // The attributes are only consulted after the read has failed, to choose the reason; a
    // too-large error takes precedence over the kind of file.
    auto attributes = ns::FileManager::attributesOfItemAtPath(path);
    if (error && error->code() == ns::FileReadTooLargeError)
        why = "the configuration file \"" + path + "\" is larger than " +
              std::to_string(MaximumConfigurationBytes / 1024) + " KiB";
    else if (attributes && !attributes->isRegularFile)
        why = "the configuration file \"" + path + "\" is not a regular file";
    else
        why = "cannot read the configuration file \"" + path + "\"";
    return std::nullopt;
}

// Falls back on the value's class name for any kind not named here.
std::string kindOf(const ns::Id& value)
{
    if (ns::cast<ns::Array>(value))
        return "an array";
    if (ns::cast<ns::String>(value))
        return "a text";
    if (ns::cast<ns::Number>(value))
        return "a number";
    if (ns::cast<ns::Data>(value))
        return "data";
    if (ns::cast<ns::Date>(value))
        return "a date";
    return value->className();
}

} // namespace

// settings is assigned before the dictionary check, so a top-level array leaves it null alongside
// the false result.
bool readConfigurationFile(const std::string& path, ns::Ref<ns::Dictionary>& settings, std::string& message)
{
    auto bytes = readBounded(path, message);
    if (!bytes)
        return false;
    ns::Ref<ns::Error> error;
    ns::Id contents = ns::PropertyList::propertyListWithData(*bytes, &error);
    if (!contents) {
        // The parser's own description is added in parentheses only when it set an error.
        message = "the configuration file \"" + path + "\" is not a property list" +
                  (error ? " (" + error->localizedDescription() + ")" : std::string()) +
                  "; it must be a dictionary from configuration key to value (velmo --config-keys lists "
                  "the keys)";
        return false;
    }
    settings = ns::cast<ns::Dictionary>(contents);
    if (!settings) {
        message = "the configuration file \"" + path + "\" holds " + kindOf(contents) +
                  ", not a dictionary from configuration key to value (velmo --config-keys lists the keys)";
        return false;
    }
    return true;
}

void listConfigurationKeys(const DefaultSHKConfigurator& configurator, std::ostream& out)
{
    for (const auto& key : configurator.keys()) {
        auto kind = configurator.kindForKey(key);
        // A key with no known kind is printed as a text.
        out << key << " (" << DefaultSHKConfigurator::kindName(kind.value_or(SHKConfigurationKind::Text))
            << ") = " << DefaultSHKConfigurator::describeValue(configurator.valueForKey(key)) << "\n";
    }
}

} // namespace velmo
