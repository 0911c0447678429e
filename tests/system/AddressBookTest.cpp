/*
 * Tests of ab::AddressBook, which turns vCard text into people with names, organisation, labelled
 * phone numbers and photos. It skips bad cards with a log line and records why the book was not
 * read whole. create reads the file named by setDefaultPath, and an identifiers file keeps each
 * person's record ID across reads. comparePeopleByName and sortPeopleByName order people by name.
 * Each test that touches disk works in its own TemporaryFolder and sets the default path back to
 * "" right after create.
 */
#include "system/AddressBook.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "system/Digest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string card(const std::string& body)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

// A fresh folder under /tmp for one test, removed with everything in it when the test ends.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // mkdtemp rewrites the six X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/velmo-ab-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    // remove_all deletes links without following them, so the /dev/zero links made below go and
    // the device stays.
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Covers escaped commas in ORG, where only the first component is kept, TYPE lists in any case,
// split across parameters or quoted, grouped X-ABLabel labels and a 4.0 tel: URI.
TEST(AddressBook, ReadsNamesOrganisationAndLabelledNumbers)
{
    std::string text =
        card("UID:a\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\nORG:Acme\\, Inc.;Sales\r\n"
             "TEL;TYPE=CELL,VOICE:+46 70\r\nTEL;TYPE=IPHONE:111\r\nTEL;type=HOME;type=FAX:222\r\n"
             "item1.TEL:333\r\nitem1.X-ABLabel:Cabin\r\nTEL:444\r\nTEL;TYPE=work:555\r\n") +
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zoe Fischer\r\nN:Fischer;Zoe;;;\r\n"
        "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+49-151\r\nEND:VCARD\r\n";
    auto book = ab::AddressBook::fromVCard(text);
    ASSERT_EQ(book->count(), 2u);
    auto anna = book->allPeople()[0];
    EXPECT_EQ(anna->firstName(), "Anna");
    EXPECT_EQ(anna->lastName(), "Berg");
    EXPECT_EQ(anna->organization(), "Acme, Inc.");
    struct Row
    {
        std::optional<std::string> label;
        std::string value;
    };
    // Labels as the code must give them: CELL,VOICE becomes Mobile, HOME with FAX becomes HomeFAX,
    // IPHONE and the grouped label are kept as written, and a number with no TYPE has no label.
    const Row expected[] = {{"_$!<Mobile>!$_", "+46 70"}, {"iPhone", "111"},
                            {"_$!<HomeFAX>!$_", "222"},   {"Cabin", "333"},
                            {std::nullopt, "444"},        {"_$!<Work>!$_", "555"}};
    auto phones = anna->phoneNumbers();
    ASSERT_EQ(phones.size(), std::size(expected));
    for (std::size_t i = 0; i < phones.size(); ++i) {
        SCOPED_TRACE(expected[i].value);
        EXPECT_EQ(phones[i].label, expected[i].label);
        EXPECT_EQ(phones[i].value, expected[i].value);
    }
    auto zoe = book->allPeople()[1];
    ASSERT_EQ(zoe->phoneNumbers().size(), 1u);
    EXPECT_EQ(zoe->phoneNumbers()[0].label, "_$!<Mobile>!$_");
    // The "tel:" scheme of the 4.0 value is dropped, leaving only the number.
    EXPECT_EQ(zoe->phoneNumbers()[0].value, "+49-151");
    // Looking a person up by record ID gives back the same object, and an unknown ID gives
    // nothing.
    EXPECT_EQ(book->personWithRecordID(zoe->recordID()), zoe);
    EXPECT_FALSE(book->personWithRecordID(9999));
}

TEST(AddressBook, DecodesInlinePhotosInBothForms)
{
    std::string png = cc::base64Encode(std::string("\x89PNG fake bytes"));
    // Folds the base64 line after five characters with CRLF and a space; the parser must unfold it
    // before decoding.
    std::string folded = png.substr(0, 5) + "\r\n " + png.substr(5);
    // Three photo forms: ENCODING=b, a data: URI, and a remote URI, which must not count as image
    // data.
    auto book =
        ab::AddressBook::fromVCard(card("N:A;B;;;\r\nPHOTO;ENCODING=b;TYPE=PNG:" + folded + "\r\n") +
                                   card("N:C;D;;;\r\nPHOTO:data:image/png;base64," + png + "\r\n") +
                                   card("N:E;F;;;\r\nPHOTO;VALUE=uri:http://example.invalid/p.png\r\n"));
    ASSERT_EQ(book->count(), 3u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(book->allPeople()[i]->hasImageData());
        EXPECT_EQ(book->allPeople()[i]->thumbnailData()->view(), "\x89PNG fake bytes");
    }
    EXPECT_FALSE(book->allPeople()[2]->hasImageData());
}

TEST(AddressBook, SkipsMalformedCardsWithALogLine)
{
    ns::LogCapture log;
    // The second card has no END before the next BEGIN, the third has a line without a colon, the
    // fourth has no name, and text that is not a card follows the last; only One and Three
    // survive.
    auto book =
        ab::AddressBook::fromVCard(card("N:Good;One;;;\r\n") + "BEGIN:VCARD\r\nN:Broken;No end;;;\r\n" +
                                   card("N:Good;Two;;;\r\nthis line has no colon\r\n") + card("TEL:123\r\n") +
                                   card("N:Good;Three;;;\r\n") + "\x01\xff garbage");
    ASSERT_EQ(book->count(), 2u);
    EXPECT_EQ(book->allPeople()[0]->firstName(), "One");
    EXPECT_EQ(book->allPeople()[1]->firstName(), "Three");
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("skipped"));
}

// The reason in each row is looked for as a substring. For a whole read it is "", which find
// always locates at 0, so only isReadWhole decides those rows.
TEST(AddressBook, TellsWhetherItWasReadWholeAndWhyNot)
{
    std::string one = card("N:Good;One;;;\r\nTEL:1\r\n");
    std::string two = card("N:Good;Two;;;\r\nTEL:2\r\n");
    struct Row
    {
        const char* name;
        std::string text;
        std::size_t people;
        const char* reason; // empty: read whole
    };
    const Row rows[] = {
        {"two cards", one + two, 2, ""},
        {"two cards without line breaks at the end", one + two.substr(0, two.size() - 2), 2, ""},
        {"blank lines between cards", one + "\r\n\r\n" + two, 2, ""},
        {"empty", "", 0, "the file is empty"},
        {"line breaks only", "\r\n\n", 0, "the file is empty"},
        {"cut inside the second card", one + two.substr(0, 30), 1,
         "contact card at line 6 skipped: it has no END"},
        {"cut inside a BEGIN line", one + "BEGIN:VC", 1, "line 6 is not part of a contact card"},
        {"cut inside the END line", one + two.substr(0, two.size() - 6), 1, "it has no END"},
        {"garbage after the cards", one + "\x01 garbage", 1, "line 6 is not part of a contact card"},
        {"an end without a beginning", "END:VCARD\r\n" + one, 1,
         "line 1 ends a contact card that never began"},
        {"a card without a name", one + card("TEL:3\r\n"), 1, "it has no name and no organisation"},
        {"a line that is not a property", one + card("N:A;B;;;\r\nno colon\r\n"), 1, "is not a property"},
        {"a card with a byte that is not UTF-8", card("N:M\xFCller;Jan;;;\r\nTEL:3\r\n") + one + two, 2,
         "contact card at line 1 skipped: line 3 is not UTF-8 text"},
        {"a sequence cut by folding, joined again", card("N:M\xC3\r\n \xBCller;Jan;;;\r\n") + one, 2, ""},
        {"a byte-order mark before the first card", "\xEF\xBB\xBF" + one + two, 2, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ns::LogCapture log;
        auto book = ab::AddressBook::fromVCard(row.text);
        EXPECT_EQ(book->count(), row.people);
        EXPECT_EQ(book->isReadWhole(), std::string(row.reason).empty());
        EXPECT_NE(book->notReadWholeReason().find(row.reason), std::string::npos)
            << book->notReadWholeReason();
    }
    // A book built from no people counts as whole, unlike one read from empty text.
    EXPECT_TRUE(ab::AddressBook::withPeople({})->isReadWhole());

    TemporaryFolder folder;
    ab::AddressBook::setDefaultPath(folder.path() + "/Contacts.vcf");
    auto missing = ab::AddressBook::create();
    // The default path is reset before any ASSERT can end the test, so a failure does not leave it
    // set for later tests.
    ab::AddressBook::setDefaultPath("");
    ASSERT_TRUE(missing);
    // A missing file gives an empty book rather than no book, but one not read whole.
    EXPECT_EQ(missing->count(), 0u);
    EXPECT_FALSE(missing->isReadWhole());
    EXPECT_EQ(missing->notReadWholeReason(), "there is no address book file");
}

TEST(AddressBook, ACardThatIsNotUtf8CostsOnlyItself)
{
    TemporaryFolder folder;
    std::string path = folder.path() + "/Contacts.vcf";
    std::string text = card("N:Berg;Anna;;;\r\nTEL:1\r\n") + card("N:M\xFCller;Jan;;;\r\nTEL:2\r\n") +
                       card("N:Zetterlund;Zoe;;;\r\nTEL:3\r\n");
    // Written in binary mode so the invalid byte and the CRLFs reach the file unchanged.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    ab::AddressBook::setDefaultPath(path);
    ns::LogCapture log;
    auto book = ab::AddressBook::create();
    ab::AddressBook::setDefaultPath("");
    ASSERT_TRUE(book);
    ASSERT_EQ(book->count(), 2u);
    EXPECT_EQ(book->allPeople()[0]->firstName(), "Anna");
    EXPECT_EQ(book->allPeople()[1]->firstName(), "Zoe");
    EXPECT_FALSE(book->isReadWhole());
    EXPECT_TRUE(log.contains("contact card at line 6 skipped: line 8 is not UTF-8 text"));
}

// A book or an identifiers file that is not what the device wrote there (a pipe, a link) is neither waited
// on nor read through: it is kept aside whole, with a log line, and never written over.
TEST(AddressBook, WhatIsNoFileOfTheBookIsSetAsideAndNeverWrittenOver)
{
    namespace fs = std::filesystem;
    // One row per kind of odd file, in place of either the book or its identifiers file.
    struct Row
    {
        const char* name;
        std::string file; // of the folder
        bool link;        // a link to a device, else a pipe
        fs::file_type kept;
    } rows[] = {
        {"the book, a pipe", "Contacts.vcf", false, fs::file_type::fifo},
        {"the book, a link to a device", "Contacts.vcf", true, fs::file_type::symlink},
        {"the identifiers, a pipe", "Contacts.vcf.ids", false, fs::file_type::fifo},
        {"the identifiers, a link to a device", "Contacts.vcf.ids", true, fs::file_type::symlink},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        std::string book = folder.path() + "/Contacts.vcf", path = folder.path() + "/" + row.file;
        // When the identifiers file is the odd one, a real book is written first so the odd file
        // is the only problem.
        if (row.file != "Contacts.vcf") {
            ASSERT_TRUE(ns::FileManager::writeAtomically(book, card("UID:x\r\nN:X;Ann;;;\r\n")));
        }
        if (row.link) {
            fs::create_symlink("/dev/zero", path);
        } else {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        // The name the odd file must be moved to: "damaged" goes before the last extension.
        std::string aside = row.file == "Contacts.vcf" ? folder.path() + "/Contacts.damaged.vcf"
                                                       : folder.path() + "/Contacts.vcf.damaged.ids";
        ab::AddressBook::setDefaultPath(book);
        ns::LogCapture log;
        ns::Ref<ns::Error> error;
        auto opened = ab::AddressBook::create(&error);
        ab::AddressBook::setDefaultPath("");
        // symlink_status looks at the kept file itself, so a moved link shows as a symlink and not
        // as the device it points to.
        EXPECT_EQ(fs::symlink_status(aside).type(), row.kept);
        // The log names the kept file by its last path component only, such as
        // "Contacts.damaged.vcf".
        EXPECT_TRUE(log.contains("it was kept as " + aside.substr(aside.rfind('/') + 1)));
        if (row.file == "Contacts.vcf") {
            EXPECT_FALSE(opened);
            ASSERT_TRUE(error);
            // Nothing at all is left at the book's path, not even a link.
            EXPECT_FALSE(fs::exists(fs::symlink_status(book)));
        } else {
            // The people are there, but with new identifiers: the book does not count as read whole.
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->count(), 1u);
            EXPECT_FALSE(opened->isReadWhole());
            // A new regular identifiers file now stands where the odd one was.
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        }
    }
}

// The second read adds Cid before Bob and drops Ann; the third brings Ann back.
TEST(AddressBook, IdentifiersSurviveRelaunchesAndEdits)
{
    TemporaryFolder folder;
    std::string ids = folder.path() + "/Contacts.vcf.ids";
    auto first =
        ab::AddressBook::fromVCard(card("UID:x\r\nN:X;Ann;;;\r\n") + card("UID:y\r\nN:Y;Bob;;;\r\n"), ids);
    ab::RecordID bob = first->allPeople()[1]->recordID();
    // The file is edited: a card is added before Bob and Ann is removed.
    auto second =
        ab::AddressBook::fromVCard(card("UID:z\r\nN:Z;Cid;;;\r\n") + card("UID:y\r\nN:Y;Bob;;;\r\n"), ids);
    // Bob keeps his ID though his position changed, so IDs follow the UID and not the order.
    EXPECT_EQ(second->allPeople()[1]->recordID(), bob);
    // Cid does not inherit the ID Ann held.
    EXPECT_NE(second->allPeople()[0]->recordID(), first->allPeople()[0]->recordID());
    auto third = ab::AddressBook::fromVCard(card("UID:x\r\nN:X;Ann;;;\r\n"), ids);
    // Ann gets her old ID back, so the identifiers file still held her entry while she was absent.
    EXPECT_EQ(third->allPeople()[0]->recordID(), first->allPeople()[0]->recordID());
}

// A damaged identifiers file that holds the highest identifier: new cards still get one each.
TEST(AddressBook, NewCardsGetIdentifiersOfTheirOwnWhenTheHighestIsTaken)
{
    TemporaryFolder folder;
    std::string ids = folder.path() + "/Contacts.vcf.ids";
    // Each line is an ID, a tab and "uid:" with the card's UID; 2147483647 is the largest 32-bit
    // signed value, so one past the highest cannot be handed out.
    ASSERT_TRUE(ns::FileManager::writeAtomically(ids, "1\tuid:x\n2147483647\tuid:y\n"));
    auto book =
        ab::AddressBook::fromVCard(card("UID:x\r\nN:X;Ann;;;\r\n") + card("UID:y\r\nN:Y;Bob;;;\r\n") +
                                       card("UID:z\r\nN:Z;Cid;;;\r\n") + card("UID:w\r\nN:W;Dan;;;\r\n"),
                                   ids);
    std::set<ab::RecordID> seen;
    for (auto& person : book->allPeople())
        EXPECT_TRUE(seen.insert(person->recordID()).second) << person->description();
    EXPECT_EQ(seen.size(), 4u);
    // The IDs already in the file stay with Ann and Bob; Cid and Dan only need IDs distinct from
    // all others.
    EXPECT_TRUE(seen.count(1) && seen.count(2147483647));
}

TEST(AddressBook, PeopleOfTheSameNameKeepTheirIdentifiersAcrossRelaunches)
{
    TemporaryFolder folder;
    std::string ids = folder.path() + "/Contacts.vcf.ids";
    // Neither card has a UID: they are told apart by their order only.
    std::string text = card("N:Berg;Anna;;;\r\nTEL:1\r\n") + card("N:Berg;Anna;;;\r\nTEL:2\r\n");
    std::vector<ab::RecordID> first;
    // The first launch writes the identifiers file, and later launches must read the same two IDs
    // back in the same order.
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(launch);
        std::vector<ab::RecordID> seen;
        for (auto& person : ab::AddressBook::fromVCard(text, ids)->allPeople())
            seen.push_back(person->recordID());
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_NE(seen[0], seen[1]);
        if (launch == 0)
            first = seen;
        EXPECT_EQ(seen, first);
    }
}

TEST(AddressBook, ComparesPeopleByNameInEitherOrdering)
{
    // The fourth card's names, Åström and Émile, start with accented capitals that must sort
    // beside their plain letters.
    auto book = ab::AddressBook::fromVCard(card("N:Zeta;Anna;;;\r\n") + card("N:Alpha;Zoe;;;\r\n") +
                                           card("ORG:Harbour Pizza\r\n") +
                                           card("N:\xC3\x85str\xC3\xB6m;\xC3\x89mile;;;\r\n"));
    auto people = book->allPeople();
    auto sorted = [&](ab::SortOrdering ordering) {
        auto copy = people;
        std::stable_sort(copy.begin(), copy.end(), [&](const auto& a, const auto& b) {
            return ab::AddressBook::comparePeopleByName(*a, *b, ordering) < 0;
        });
        std::vector<std::string> names;
        for (auto& p : copy)
            names.push_back(p->firstName().value_or(p->organization().value_or("")));
        return names;
    };
    EXPECT_EQ(sorted(ab::SortOrdering::ByFirstName),
              (std::vector<std::string>{"Anna", "\xC3\x89mile", "Harbour Pizza", "Zoe"}));
    // By last name, Alpha, Åström and Zeta order the people, while the organisation-only card
    // sorts by its organisation between them.
    EXPECT_EQ(sorted(ab::SortOrdering::ByLastName),
              (std::vector<std::string>{"Zoe", "\xC3\x89mile", "Harbour Pizza", "Anna"}));
}

TEST(AddressBook, SortsPeopleAsTheirComparisonDoesKeepingEqualOnesInOrder)
{
    // Names that tie, that are prefixes of others, that differ only in case or accent, and people known
    // by one name or only their organisation.
    auto book = ab::AddressBook::fromVCard(
        card("N:Berg;Zoe;;;\r\n") + card("N:Bergman;Al;;;\r\n") + card("N:Berg;Anna;;;\r\nTEL:1\r\n") +
        card("N:berg;anna;;;\r\n") + card("N:Berg;Anna;;;\r\nTEL:2\r\n") + card("N:;Berg;;;\r\n") +
        card("ORG:Berg\r\n") + card("N:\xC3\x89mile;;;;\r\n") + card("N:Emile;;;;\r\n") +
        card("N:;Zed;;;\r\n") + card("N:Alpha;;;;\r\n") + card("N:Berg;;;;\r\n"));
    for (auto ordering : {ab::SortOrdering::ByLastName, ab::SortOrdering::ByFirstName}) {
        SCOPED_TRACE(static_cast<int>(ordering));
        auto expected = book->allPeople();
        // A stable sort with comparePeopleByName is the reference; sortPeopleByName must match it
        // exactly, keeping equal people such as the two "Berg, Anna" cards in file order.
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            return ab::AddressBook::comparePeopleByName(*a, *b, ordering) < 0;
        });
        auto sorted = book->allPeople();
        ab::AddressBook::sortPeopleByName(sorted, ordering);
        EXPECT_EQ(sorted, expected);
    }
}

} // namespace

namespace {

// The bundled sample file must read with no log lines, 15 people, and exactly one person without a
// photo.
TEST(AddressBook, TheBundledSampleReadsCleanly)
{
    ns::LogCapture log;
    // VELMO_RESOURCES names the resources folder; the file is opened in binary so its bytes reach
    // the parser unchanged.
    std::FILE* file = std::fopen(VELMO_RESOURCES "/Contacts.vcf", "rb");
    ASSERT_TRUE(file);
    std::string text;
    char buffer[4096];
    // Reads 4096 bytes at a time until fread returns 0, at end of file or on error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    auto book = ab::AddressBook::fromVCard(text);
    EXPECT_EQ(book->count(), 15u);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(book->isReadWhole()) << book->notReadWholeReason();
    int withoutPhoto = 0;
    for (auto& person : book->allPeople())
        withoutPhoto += person->hasImageData() ? 0 : 1;
    EXPECT_EQ(withoutPhoto, 1);
}

} // namespace
