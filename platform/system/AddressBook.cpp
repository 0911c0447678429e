#include "system/AddressBook.h"

#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Sandbox.h"
#include "foundation/Text.h"
#include "foundation/Unicode.h"
#include "system/Digest.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace ab {
namespace {

std::mutex g_settingsMutex;
std::string g_defaultPath;
// The phone's own default: people by last name.
SortOrdering g_ordering = SortOrdering::ByLastName;

struct Property
{
    std::string group;
    std::string name;                               // upper case
    std::multimap<std::string, std::string> params; // upper-case names; values as written
    std::vector<std::string> bareParams;            // vCard 2.1 style "TEL;CELL:"
    std::string value;
};

// Hands on each line with its continuations joined, and the number of its first line: a line break
// followed by a space or a tab continues the line before. Empty lines are left out. One line is held at a
// time, however long the text.
template <typename Visit> void forEachUnfoldedLine(std::string_view text, Visit&& visit)
{
    std::string current;
    int currentNumber = 0; // 0 while there is no line yet
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && currentNumber != 0) {
            current.append(line.substr(1));
        } else if (!line.empty()) {
            if (currentNumber != 0)
                visit(currentNumber, current);
            current.assign(line);
            currentNumber = number;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (currentNumber != 0)
        visit(currentNumber, current);
}

std::optional<Property> parseLine(const std::string& line)
{
    // The name and parameters end at the first colon outside double quotes.
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    Property property;
    property.value = line.substr(colon + 1);
    std::vector<std::string> parts;
    std::string current;
    quoted = false;
    for (char c : line.substr(0, colon)) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    std::string name = parts[0];
    if (auto dot = name.find('.'); dot != std::string::npos) {
        property.group = ns::toLowerAscii(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    property.name = ns::toUpperAscii(name);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        auto equals = parts[i].find('=');
        if (equals == std::string::npos) {
            property.bareParams.push_back(ns::toLowerAscii(parts[i]));
            continue;
        }
        std::string key = ns::toUpperAscii(parts[i].substr(0, equals));
        std::string value = parts[i].substr(equals + 1);
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        property.params.emplace(key, value);
    }
    return property;
}

// Text values escape "\n", "\,", "\;" and "\\".
std::string unescape(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Splits a structured value on unescaped semicolons.
std::vector<std::string> components(std::string_view value)
{
    std::vector<std::string> parts;
    std::string current;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == ';') {
            parts.push_back(unescape(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    parts.push_back(unescape(current));
    return parts;
}

std::optional<std::string> nonEmpty(std::string text)
{
    text = ns::trimWhitespaceAndNewlines(text);
    if (text.empty())
        return std::nullopt;
    return text;
}

std::set<std::string> telephoneTypes(const Property& property)
{
    std::set<std::string> types(property.bareParams.begin(), property.bareParams.end());
    auto range = property.params.equal_range("TYPE");
    for (auto it = range.first; it != range.second; ++it)
        for (auto& type : ns::split(it->second, ","))
            types.insert(ns::toLowerAscii(ns::trimBlanks(type)));
    return types;
}

std::optional<std::string> labelForTypes(const std::set<std::string>& types)
{
    auto has = [&](const char* type) { return types.count(type) != 0; };
    if (has("iphone"))
        return std::string(PhoneIPhoneLabel);
    if (has("fax"))
        return builtInLabel(has("home") ? "HomeFAX" : (has("work") ? "WorkFAX" : "OtherFAX"));
    if (has("cell") || has("mobile"))
        return builtInLabel("Mobile");
    if (has("pager"))
        return builtInLabel("Pager");
    if (has("main"))
        return builtInLabel("Main");
    if (has("home"))
        return builtInLabel("Home");
    if (has("work"))
        return builtInLabel("Work");
    if (has("other"))
        return builtInLabel("Other");
    return std::nullopt;
}

ns::Ref<ns::Data> decodePhoto(const Property& property)
{
    std::string value = property.value;
    if (ns::hasPrefix(value, "data:")) {
        auto comma = value.find(',');
        if (comma == std::string::npos || value.substr(0, comma).find(";base64") == std::string::npos)
            return nullptr;
        value = value.substr(comma + 1);
    } else {
        auto encoding = property.params.find("ENCODING");
        bool base64 = encoding != property.params.end() && (ns::toLowerAscii(encoding->second) == "b" ||
                                                            ns::toLowerAscii(encoding->second) == "base64");
        if (!base64 && std::find(property.bareParams.begin(), property.bareParams.end(), "base64") ==
                           property.bareParams.end())
            return nullptr; // a reference to a photo elsewhere: nothing to show on the device
    }
    auto bytes = cc::base64Decode(value);
    if (!bytes || bytes->empty())
        return nullptr;
    return ns::Data::make(std::move(*bytes));
}

struct Card
{
    int line = 0;
    std::vector<Property> properties;
};

// Reads one card; nothing and a reason when it cannot stand as a person.
std::optional<Person::Fields> readCard(const Card& card, std::string& problem)
{
    Person::Fields fields;
    std::map<std::string, std::string> customLabels; // group -> X-ABLabel
    std::optional<std::string> formattedName;
    for (const auto& property : card.properties)
        if (property.name == "X-ABLABEL" && !property.group.empty())
            customLabels[property.group] = unescape(property.value);
    for (const auto& property : card.properties) {
        if (property.name == "UID") {
            fields.uid = ns::trimWhitespaceAndNewlines(property.value);
        } else if (property.name == "FN") {
            formattedName = nonEmpty(unescape(property.value));
        } else if (property.name == "N") {
            auto parts = components(property.value);
            fields.lastName = nonEmpty(parts.size() > 0 ? parts[0] : "");
            fields.firstName = nonEmpty(parts.size() > 1 ? parts[1] : "");
        } else if (property.name == "ORG") {
            fields.organization = nonEmpty(components(property.value)[0]);
        } else if (property.name == "TEL") {
            std::string number = ns::trimWhitespaceAndNewlines(property.value);
            if (ns::hasPrefix(number, "tel:"))
                number = number.substr(4);
            if (number.empty())
                continue;
            PhoneEntry entry;
            entry.value = number;
            auto custom = customLabels.find(property.group);
            if (!property.group.empty() && custom != customLabels.end())
                entry.label = custom->second;
            else
                entry.label = labelForTypes(telephoneTypes(property));
            fields.phones.push_back(std::move(entry));
        } else if (property.name == "PHOTO") {
            fields.image = decodePhoto(property);
            if (!fields.image)
                ns::log("contact card at line %d: its photo could not be read and is left out", card.line);
        }
    }
    if (!fields.firstName && !fields.lastName && formattedName && !fields.organization)
        fields.firstName = formattedName;
    if (!fields.firstName && !fields.lastName && !fields.organization) {
        problem = "it has no name and no organisation";
        return std::nullopt;
    }
    return fields;
}

// Identifiers by card: the UID where there is one, else the names.
std::string identityKey(const Person::Fields& fields)
{
    if (!fields.uid.empty())
        return "uid:" + fields.uid;
    return "name:" + fields.firstName.value_or("") + "|" + fields.lastName.value_or("") + "|" +
           fields.organization.value_or("");
}

// Moves a file of the book that could not be read out of the way, so that nothing written later replaces
// it; says why it was not read and what became of it.
std::string setAside(const std::string& path, const ns::Ref<ns::Error>& error)
{
    std::string why = error ? error->localizedDescription() : std::string("unknown error");
    return why + "; " + ns::FileManager::setItemAsideSaying(path, "damaged");
}

// Keeps each card's record identifier across launches, by card key. Cards that share a key (two people of
// the same name without a UID) keep theirs by their order among those cards.
class IdentifierStore
{
public:
    explicit IdentifierStore(std::string path) : m_path(std::move(path))
    {
        if (m_path.empty())
            return;
        ns::Ref<ns::Error> error;
        auto data = ns::FileManager::contentsAtPath(
            m_path, {.limit = AddressBook::MaxFileSize, .followLinks = false}, &error);
        if (!data) {
            if (error && error->code() != ns::FileReadNoSuchFileError)
                m_problem = "the contact identifiers could not be read: " + setAside(m_path, error);
            return;
        }
        auto lines = ns::split(data->view(), "\n");
        m_keys.reserve(lines.size());
        for (auto& line : lines) {
            auto tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            int64_t id = ns::integerValue(line.substr(0, tab));
            if (id <= 0 || id > INT32_MAX)
                continue;
            m_keys[line.substr(tab + 1)].ids.push_back(static_cast<RecordID>(id));
            m_known.insert(static_cast<RecordID>(id));
            m_next = std::max<int64_t>(m_next, id + 1);
        }
    }

    // Why the identifiers were not read, when there was a file that could not be: the cards then get new
    // ones, so that a person missing from the book may only be missing under the old identifier.
    const std::string& problem() const { return m_problem; }

    RecordID idFor(const std::string& key, std::unordered_set<RecordID>& taken)
    {
        auto& slot = m_keys[key];
        while (slot.used < slot.ids.size()) {
            RecordID id = slot.ids[slot.used++];
            if (taken.insert(id).second)
                return id;
        }
        RecordID id = fresh();
        m_known.insert(id);
        slot.ids.push_back(id);
        slot.used = slot.ids.size();
        m_changed = true;
        taken.insert(id);
        return id;
    }

    void save()
    {
        if (m_path.empty() || !m_changed)
            return;
        std::vector<std::pair<RecordID, const std::string*>> lines;
        for (auto& [key, slot] : m_keys)
            for (RecordID id : slot.ids)
                lines.emplace_back(id, &key);
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (auto& [id, key] : lines)
            text += std::to_string(id) + "\t" + *key + "\n";
        ns::Ref<ns::Error> error;
        if (!ns::FileManager::writeAtomically(m_path, text, &error))
            ns::log("the contact identifiers could not be kept: %@", error);
    }

private:
    // The next identifier never handed out; once a damaged file has used up the top, the lowest free one,
    // so that no two cards ever share one.
    RecordID fresh()
    {
        if (m_next <= INT32_MAX)
            return static_cast<RecordID>(m_next++);
        while (m_known.count(m_lowestFree))
            ++m_lowestFree;
        return m_lowestFree++;
    }

    std::string m_path;
    struct Slot
    {
        std::vector<RecordID> ids; // in the order of the cards that hold them
        std::size_t used = 0;      // how many of them this reading has handed out
    };
    std::unordered_map<std::string, Slot> m_keys;
    std::unordered_set<RecordID> m_known; // every identifier in the file or handed out
    int64_t m_next = 1;
    RecordID m_lowestFree = 1;
    bool m_changed = false;
    std::string m_problem;
};

// Names sort by the root locale's rules.
const ns::Collator& rootCollator()
{
    static const ns::Collator root("");
    return root;
}

// What a person sorts by: the first name or the last, in the given order, then the other; a person with no
// name sorts by organisation.
std::pair<std::string, std::string> nameKeys(const Person& p, SortOrdering ordering)
{
    std::string first = p.firstName().value_or("");
    std::string last = p.lastName().value_or("");
    if (first.empty() && last.empty())
        return {p.organization().value_or(""), std::string()};
    if (ordering == SortOrdering::ByLastName)
        return last.empty() ? std::make_pair(first, std::string()) : std::make_pair(last, first);
    return first.empty() ? std::make_pair(last, std::string()) : std::make_pair(first, last);
}

} // namespace

std::string builtInLabel(std::string_view word)
{
    return "_$!<" + std::string(word) + ">!$_";
}

std::string Person::description() const
{
    return ns::format("<ABPerson %d: %s %s>", recordID(), firstName().value_or(""), lastName().value_or(""));
}

ns::Ref<AddressBook> AddressBook::fromVCard(std::string_view text, const std::string& identifierFile)
{
    // The first fault found: any line that is not part of a card read whole leaves the book incomplete.
    std::string notWhole;
    auto fault = [&](std::string reason, bool log) {
        if (log)
            ns::log("%s", reason);
        if (notWhole.empty())
            notWhole = std::move(reason);
    };
    IdentifierStore store(identifierFile);
    if (!store.problem().empty())
        fault(store.problem(), true);
    std::unordered_set<RecordID> taken;
    std::vector<ns::Ref<Person>> people;
    // A card becomes a person as soon as it ends, so that only one card's lines are held at a time.
    auto finish = [&](const Card& card) {
        std::string problem;
        auto fields = readCard(card, problem);
        if (!fields) {
            fault(ns::format("contact card at line %d skipped: %s", card.line, problem), true);
            return;
        }
        fields->recordID = store.idFor(identityKey(*fields), taken);
        people.push_back(Person::create(std::move(*fields)));
    };
    std::optional<Card> open;
    bool anyLine = false;
    // Files saved by some editors start with a byte-order mark; it is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    forEachUnfoldedLine(text, [&](int number, const std::string& line) {
        if (ns::trimBlanks(line).empty())
            return;
        anyLine = true;
        // A byte that is not UTF-8 costs its card only, as a line that is not a property does.
        bool utf8 = ns::isValidUtf8(line);
        auto property = utf8 ? parseLine(line) : std::nullopt;
        if (!property) {
            if (open) {
                fault(ns::format("contact card at line %d skipped: line %d is %s", open->line, number,
                                 utf8 ? "not a property" : "not UTF-8 text"),
                      true);
                open.reset();
            } else {
                fault(ns::format("line %d is not part of a contact card", number), false);
            }
            return;
        }
        if (property->name == "BEGIN" && ns::toLowerAscii(ns::trimBlanks(property->value)) == "vcard") {
            if (open)
                fault(ns::format("contact card at line %d skipped: it has no END", open->line), true);
            open = Card{number, {}};
        } else if (property->name == "END" && ns::toLowerAscii(ns::trimBlanks(property->value)) == "vcard") {
            if (open)
                finish(*open);
            else
                fault(ns::format("line %d ends a contact card that never began", number), false);
            open.reset();
        } else if (open) {
            open->properties.push_back(std::move(*property));
        } else {
            fault(ns::format("line %d is not part of a contact card", number), false);
        }
    });
    if (open)
        fault(ns::format("contact card at line %d skipped: it has no END", open->line), true);
    if (!anyLine)
        fault("the file is empty", false);
    store.save();
    return ns::Factory<AddressBook>::make(std::move(people), std::move(notWhole));
}

ns::Ref<AddressBook> AddressBook::withPeople(std::vector<ns::Ref<Person>> people)
{
    return ns::Factory<AddressBook>::make(std::move(people));
}

ns::Ref<AddressBook> AddressBook::create(ns::Ref<ns::Error>* error)
{
    std::string path = defaultPath();
    // Read as bytes: a card that is not UTF-8 text is skipped alone.
    ns::Ref<ns::Error> failure;
    auto data = ns::FileManager::contentsAtPath(path, {.limit = MaxFileSize, .followLinks = false}, &failure);
    if (!data && failure && failure->code() == ns::FileReadNoSuchFileError)
        return ns::Factory<AddressBook>::make(std::vector<ns::Ref<Person>>{},
                                              "there is no address book file");
    if (!data) {
        // A link, a pipe or a device in the book's place is not read through, and never written over.
        ns::log("the address book %s could not be read: %s", path, setAside(path, failure));
        ns::setError(error, failure);
        return nullptr;
    }
    return fromVCard(data->view(), path + ".ids");
}

std::string AddressBook::defaultPath()
{
    std::lock_guard lock(g_settingsMutex);
    return g_defaultPath.empty() ? ns::Sandbox::devicePath() + "/Contacts.vcf" : g_defaultPath;
}

void AddressBook::setDefaultPath(std::string path)
{
    std::lock_guard lock(g_settingsMutex);
    g_defaultPath = std::move(path);
}

SortOrdering AddressBook::sortOrdering()
{
    std::lock_guard lock(g_settingsMutex);
    return g_ordering;
}

void AddressBook::setSortOrdering(SortOrdering ordering)
{
    std::lock_guard lock(g_settingsMutex);
    g_ordering = ordering;
}

AddressBook::AddressBook(std::vector<ns::Ref<Person>> people, std::string notWhole)
    : m_people(std::move(people)), m_notWhole(std::move(notWhole))
{
    m_positions.reserve(m_people.size());
    for (std::size_t i = 0; i < m_people.size(); ++i)
        m_positions.emplace(m_people[i]->recordID(), i);
}

ns::Ref<Person> AddressBook::personWithRecordID(RecordID id) const
{
    auto found = m_positions.find(id);
    return found == m_positions.end() ? nullptr : m_people[found->second];
}

int AddressBook::comparePeopleByName(const Person& a, const Person& b, SortOrdering ordering)
{
    auto ka = nameKeys(a, ordering);
    auto kb = nameKeys(b, ordering);
    if (int order = rootCollator().compare(ka.first, kb.first))
        return order;
    return rootCollator().compare(ka.second, kb.second);
}

void AddressBook::sortPeopleByName(std::vector<ns::Ref<Person>>& people, SortOrdering ordering)
{
    // One key per person: the two names' collation keys joined by a zero byte, which orders the pairs as
    // comparePeopleByName does; the position breaks ties, so that equal people keep their order.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(people.size());
    for (std::size_t i = 0; i < people.size(); ++i) {
        auto [primary, secondary] = nameKeys(*people[i], ordering);
        std::string key = rootCollator().sortKey(primary);
        key += '\0';
        key += rootCollator().sortKey(secondary);
        keys.emplace_back(std::move(key), i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<ns::Ref<Person>> sorted;
    sorted.reserve(people.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(people[key.second]));
    people = std::move(sorted);
}

} // namespace ab
