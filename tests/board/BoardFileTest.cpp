/*
 * Tests how the board reads and writes main.xml. Each test puts bytes in place: the board file,
 * and in some tests the documents folder or the address book. It then creates a
 * VelmoViewController, asks for its view so that the board loads, and checks the tile tree, the
 * log, the alerts shown and the bytes saved back. The fixture resets the shared application,
 * points image lookup at the resources and gives each test a manual clock and a temporary home.
 * The helpers floor, contactTile and attributes build raw XML, so tests can state exact bytes.
 * Hostile inputs run in a bounded child process, and FileSizeLimit makes writes fail on purpose.
 */
#include "board/BoardFile.h"
#include "board/TouchImageView.h"
#include "board/VelmoViewController.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Sandbox.h"
#include "foundation/Text.h"
#include "system/AddressBook.h"
#include "testing/BoundedChild.h"
#include "testing/TemporaryHome.h"
#include "testing/TestTools.h"
#include "uikit/AlertView.h"
#include "uikit/Application.h"
#include "uikit/Color.h"
#include "uikit/Image.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class BoardFileTest : public ::testing::Test
{
protected:
    // The shared application is reset before the resource path is set, so that nothing from an
    // earlier test survives. The default board's images, such as defaultbackground.png, are looked
    // up through this path.
    BoardFileTest()
    {
        ui::Application::sharedApplication().reset();
        ui::Image::setResourcePath(VELMO_RESOURCES);
    }
    // Undoes the constructor in reverse order, so that the next test begins with no resource path
    // and a fresh application.
    ~BoardFileTest() override
    {
        ui::Image::setResourcePath("");
        ui::Application::sharedApplication().reset();
    }

    // A board whose view is loaded: it has read "main.xml" (or built the default board) and saved it.
    ns::Ref<VelmoViewController> loadBoard()
    {
        // Asking for the view is what loads the board: it reads main.xml, or builds the default
        // board when there is none, and then saves it. The returned reference keeps the controller
        // alive while a test inspects it.
        auto board = VelmoViewController::create();
        board->view();
        return board;
    }
    std::string boardText() const
    {
        return ns::FileManager::stringWithContentsOfFile(VelmoViewController::boardFilePath())
            .value_or("<none>");
    }
    void writeBoard(const std::string& text) const
    {
        // An ASSERT inside a void helper leaves only the helper, but the test is still marked as
        // failed.
        ASSERT_TRUE(ns::FileManager::writeAtomically(VelmoViewController::boardFilePath(), text));
    }

    // A manual clock, so that nothing in a load depends on real time.
    ns::ManualClockScope clock;
    // A home of the test's own: main.xml, the documents folder and the address book all live under
    // it. Some tests replace the home through Sandbox::setHome and restore it afterwards.
    testkit::TemporaryHome home;
};

// " a0=\"0\" a1=\"1\"" and on: `count` attributes.
std::string attributes(int count)
{
    // For example, attributes(2) gives ` a0="0" a1="1"`. The leading space lets the result follow
    // an element name directly, as in "<center" + attributes(65) + "/>".
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text;
}

// One "floor" as the board writes it, with the parts given.
std::string floor(const std::string& background, const std::string& inner, const std::string& children = "")
{
    // For example, floor("x.png", "<title>t</title>") gives
    // "<floor><background>x.png</background><title>t</title></floor>". Nested floors go after the
    // tile's own values. Nothing is escaped, so callers pass text that is already XML, such as
    // "&amp;".
    return "<floor><background>" + background + "</background>" + inner + children + "</floor>";
}

} // namespace

// Checks that the default board saved, loaded and saved again gives the same bytes, under a German
// locale as well.
TEST_F(BoardFileTest, DefaultBoardSavesLoadsAndSavesTheSameBytes)
{
    // With no main.xml in this home, the first load builds the default board and writes it.
    loadBoard();
    std::string first = boardText();
    ASSERT_NE(first, "<none>");
    // rfind with position 0 acts as a starts-with check: the file must begin with the root
    // element, with no XML declaration before it.
    EXPECT_EQ(first.rfind("<floor>", 0), 0u) << "no declaration, nothing before the root";
    EXPECT_EQ(first.back(), '>');
    EXPECT_NE(first.find("\n  <background>defaultbackground.png</background>"), std::string::npos);
    EXPECT_NE(first.find("<title></title>"), std::string::npos) << "empty elements keep both tags";
    // Numbers are written with six decimals, so the default centre of 160, 230 appears as
    // "160.000000" and "230.000000".
    EXPECT_NE(first.find("<center x=\"160.000000\" y=\"230.000000\"></center>"), std::string::npos);
    EXPECT_EQ(first.find("color="), std::string::npos) << "no tile has a badge colour";

    // The second load reads the file the first one wrote. Equal bytes show that reading and then
    // saving changes nothing.
    auto board = loadBoard();
    EXPECT_EQ(boardText(), first);
    ASSERT_TRUE(board->mainTouchImageView());
    EXPECT_EQ(board->mainTouchImageView()->children().size(), 9u);
    for (auto& tile : board->mainTouchImageView()->children()) {
        EXPECT_FALSE(tile->badgeColor());
        // In the view hierarchy every tile hangs from the controller's view, while its parent in
        // the board is the background tile. The file's nesting and the views differ.
        EXPECT_EQ(tile->superview(), board->view().get());
        EXPECT_EQ(tile->parent(), board->mainTouchImageView());
    }

    // The locale part needs de_DE.UTF-8 on the machine; the hint tells how to install it.
    VELMO_REQUIRE_TOOL(testkit::TestTools::hasLocale("de_DE.UTF-8"), testkit::TestTools::germanLocaleHint());
    // German writes a decimal comma, so a number formatter that follows the locale would save
    // "160,000000" and change the bytes compared below.
    testkit::LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active());
    loadBoard();
    EXPECT_EQ(boardText(), first);
}

TEST_F(BoardFileTest, ValuesAreWrittenAndReadBack)
{
    // A tel tile under the background, with an escaped ampersand, a badge colour and a scaled and
    // shifted transform. Its numbers are written without decimals to show that the reader accepts
    // them.
    writeBoard(floor("defaultbackground.png",
                     "<type>background</type><center x=\"160\" y=\"230\"/>"
                     "<size width=\"320\" height=\"460\"/>",
                     floor("contact-withoutphoto.png",
                           "<type>tel</type><parameters>tel:0612</parameters><title>Anna &amp; Co</title>"
                           "<id>0</id><center x=\"160\" y=\"85\"/>"
                           "<badge string=\"mobile\" color=\"1.000000,0.800000,0.039216,1.000000\"/>"
                           "<size width=\"90\" height=\"90\"/>"
                           "<transform a=\"0.5\" b=\"0\" c=\"0\" d=\"0.5\" tx=\"3\" ty=\"-4\"/>")));
    auto board = loadBoard();
    auto background = board->mainTouchImageView();
    ASSERT_TRUE(background);
    ASSERT_EQ(background->children().size(), 1u);
    auto tile = background->children()[0];
    EXPECT_EQ(tile->type(), "tel");
    EXPECT_EQ(tile->parameters(), "tel:0612");
    // The entity is decoded on reading and escaped again on saving, as the check on the saved
    // title shows.
    EXPECT_EQ(tile->title(), "Anna & Co");
    EXPECT_EQ(tile->badgeString(), "mobile");
    ASSERT_TRUE(tile->badgeColor());
    EXPECT_NEAR(tile->badgeColor()->green(), 0.8f, 1e-6);
    EXPECT_EQ(tile->center(), cg::makePoint(160, 85));
    // The size element becomes a rectangle at the origin: width 90 and height 90 give (0, 0, 90,
    // 90).
    EXPECT_EQ(tile->origSize(), cg::makeRect(0, 0, 90, 90));
    EXPECT_EQ(tile->originalTransform(), (cg::AffineTransform{0.5f, 0, 0, 0.5f, 3, -4}));
    // After loading, the live transform starts out equal to the one read from the file.
    EXPECT_EQ(tile->transform(), tile->originalTransform());
    EXPECT_TRUE(tile->movable());

    std::string text = boardText();
    // "160" read from the file is saved back as "160.000000", the same form the default board
    // uses.
    EXPECT_NE(text.find("<center x=\"160.000000\" y=\"85.000000\"></center>"), std::string::npos);
    EXPECT_NE(text.find("<badge string=\"mobile\" color=\"1.000000,0.800000,0.039216,1.000000\"></badge>"),
              std::string::npos);
    EXPECT_NE(text.find("<title>Anna &amp; Co</title>"), std::string::npos);
    EXPECT_NE(
        text.find("<transform a=\"0.500000\" b=\"0.000000\" c=\"0.000000\" d=\"0.500000\" tx=\"3.000000\" "
                  "ty=\"-4.000000\"></transform>"),
        std::string::npos);
    // Loading what was just saved gives the same bytes again.
    loadBoard();
    EXPECT_EQ(boardText(), text);
}

TEST_F(BoardFileTest, MissingValuesReadAsZeroAndUnset)
{
    // Both floors carry only a background, with no type, title, id or geometry.
    writeBoard(floor("defaultbackground.png", "", floor("contact-placeholder.png", "")));
    auto board = loadBoard();
    ASSERT_TRUE(board->mainTouchImageView());
    ASSERT_EQ(board->mainTouchImageView()->children().size(), 1u);
    auto tile = board->mainTouchImageView()->children()[0];
    // Absent text values read as unset, not as empty strings. A reset tile, in the removed-contact
    // test, has empty strings instead.
    EXPECT_EQ(tile->type(), std::nullopt);
    EXPECT_EQ(tile->title(), std::nullopt);
    EXPECT_EQ(tile->parameters(), std::nullopt);
    EXPECT_EQ(tile->id(), 0);
    EXPECT_FALSE(tile->badgeColor());
    EXPECT_EQ(tile->center(), cg::makePoint(0, 0));
    EXPECT_EQ(tile->origSize(), cg::makeRect(0, 0, 0, 0));
    // A missing transform reads as all zeros, not as the identity.
    EXPECT_EQ(tile->originalTransform(), (cg::AffineTransform{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tile->imageName(), "contact-placeholder.png");
}

TEST_F(BoardFileTest, ThirdLevelIsIgnoredAndTilesWithoutImagesAreKept)
{
    // A real PNG is written into the documents folder, so that "image001.png" can be found there,
    // and not among the resources.
    auto photo = ui::Image::imageNamed("contact-withoutphoto.png");
    ASSERT_TRUE(ns::FileManager::writeAtomically(ns::Sandbox::documentsPath() + "/image001.png",
                                                 *ui::ImagePNGRepresentation(photo)));
    // The first tile holds a third-level floor, which must be dropped. The others cover an image
    // that exists nowhere, one in documents, and a relative path that climbs out of the folder.
    writeBoard(floor("defaultbackground.png", "",
                     floor("contact-placeholder.png", "<title>second</title>",
                           floor("contact-placeholder.png", "<title>third</title>")) +
                         floor("nosuch.png", "<title>missing</title>") +
                         floor("image001.png", "<title>from documents</title>") +
                         floor("../resources/heart.png", "<title>outside</title>")));
    auto board = loadBoard();
    ASSERT_TRUE(board->mainTouchImageView());
    auto& children = board->mainTouchImageView()->children();
    // Four tiles: the third-level floor counts neither here nor under the first tile.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->title(), "second");
    EXPECT_TRUE(children[0]->children().empty());
    EXPECT_EQ(children[2]->title(), "from documents");
    EXPECT_TRUE(children[2]->image());
    // A tile whose image is missing, or named by a path, shows the placeholder and keeps its name.
    auto placeholder = ui::Image::imageNamed("contact-placeholder.png");
    EXPECT_EQ(children[1]->title(), "missing");
    EXPECT_EQ(children[1]->image(), placeholder);
    EXPECT_EQ(children[3]->title(), "outside");
    EXPECT_EQ(children[3]->image(), placeholder);
    std::string text = boardText();
    // The dropped floor is gone from the saved file too, not just from the view.
    EXPECT_EQ(text.find("third"), std::string::npos);
    // The unresolved image names are saved exactly as they were read, even though the placeholder
    // is shown.
    EXPECT_NE(text.find("<background>nosuch.png</background>"), std::string::npos);
    EXPECT_NE(text.find("<background>../resources/heart.png</background>"), std::string::npos);
}

TEST_F(BoardFileTest, TileOfARemovedContactBecomesTheDefaultTile)
{
    // An address book with one card, so there is exactly one record id.
    ASSERT_TRUE(ns::FileManager::writeAtomically(
        ab::AddressBook::defaultPath(), std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Anna;;;\r\n"
                                                    "FN:Anna Smith\r\nTEL;TYPE=CELL:0612\r\nEND:VCARD\r\n")));
    auto book = ab::AddressBook::create();
    ASSERT_TRUE(book);
    ASSERT_EQ(book->count(), 1u);
    int kept = book->allPeople()[0]->recordID();
    // The book holds only one person, so kept + 100 is an id the book does not have.
    int gone = kept + 100;
    std::string contact = "<type>tel</type><parameters>tel:0612</parameters><badge string=\"mobile\"/>"
                          "<center x=\"160\" y=\"85\"/><size width=\"90\" height=\"120\"/>"
                          "<transform a=\"1\" b=\"0\" c=\"0\" d=\"1\" tx=\"0\" ty=\"0\"/>";
    // Three tiles: one whose contact exists, one whose contact does not, and one with id 0.
    writeBoard(floor("defaultbackground.png", "",
                     floor("contact-withoutphoto.png",
                           "<title>Anna</title><id>" + std::to_string(kept) + "</id>" + contact) +
                         floor("contact-withoutphoto.png",
                               "<title>Bob</title><id>" + std::to_string(gone) + "</id>" + contact) +
                         floor("contact-withoutphoto.png", "<title>Nobody</title><id>0</id>" + contact)));
    // The capture starts before the load, because the reset is reported while the board is read.
    ns::LogCapture log;
    auto board = loadBoard();
    // Only Bob's tile, whose id is missing from the book, is reset. Id 0 is not looked up, so
    // Nobody's tile keeps its type "tel".
    EXPECT_TRUE(log.contains("effacer Bob"));
    EXPECT_FALSE(log.contains("effacer Anna"));
    EXPECT_FALSE(log.contains("effacer Nobody"));
    auto& children = board->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->id(), kept);
    EXPECT_EQ(children[0]->title(), "Anna");
    // A reset tile is given id 0, empty title and badge, type "unknown" and the placeholder image.
    auto reset = children[1];
    EXPECT_EQ(reset->id(), 0);
    EXPECT_EQ(reset->title(), "");
    EXPECT_EQ(reset->badgeString(), "");
    EXPECT_EQ(reset->type(), "unknown");
    EXPECT_EQ(reset->imageName(), "contact-placeholder.png");
    // Reset, it still moves in edit mode, as every tile on the board does.
    EXPECT_TRUE(reset->movable());
    // The geometry survives the reset: size width 90 with the identity transform still gives a
    // frame 90 wide.
    EXPECT_EQ(reset->frame().size.width, 90);
    EXPECT_EQ(children[2]->title(), "Nobody");
    EXPECT_EQ(children[2]->type(), "tel");
}

TEST_F(BoardFileTest, ABadgeColourThatIsNotFourNumbersCountsAsAbsent)
{
    // The cases: empty, two numbers, three numbers, letters, a non-number in third place, and four
    // empty fields.
    const char* colours[] = {"", "1,0.8", "1,0.8,0.039216", "a,b,c,d", "1,0.8,x,1", ",,,"};
    for (const char* colour : colours) {
        SCOPED_TRACE(colour);
        // Every case writes the same single tile, differing only in its colour attribute.
        writeBoard(floor(
            "defaultbackground.png", "",
            floor("contact-placeholder.png", std::string("<badge string=\"b\" color=\"") + colour + "\"/>")));
        auto board = loadBoard();
        ASSERT_EQ(board->mainTouchImageView()->children().size(), 1u);
        // Each of these reads as no colour.
        EXPECT_FALSE(board->mainTouchImageView()->children()[0]->badgeColor());
        // The colour attribute is dropped on saving, and the badge string is kept.
        EXPECT_NE(boardText().find("<badge string=\"b\"></badge>"), std::string::npos);
    }
}

TEST_F(BoardFileTest, ATileWithoutColourRoundTrips)
{
    writeBoard(
        floor("defaultbackground.png", "", floor("contact-placeholder.png", "<badge string=\"home\"/>")));
    // The first load writes the file in the board's own form, with empty elements closed by end
    // tags. The second load must then give the same bytes.
    loadBoard();
    std::string first = boardText();
    EXPECT_NE(first.find("<badge string=\"home\"></badge>"), std::string::npos);
    auto board = loadBoard();
    EXPECT_FALSE(board->mainTouchImageView()->children()[0]->badgeColor());
    EXPECT_EQ(boardText(), first);
}

TEST_F(BoardFileTest, NextImageNameGoesPast999)
{
    auto board = loadBoard();
    std::string folder = ns::Sandbox::documentsPath() + "/";
    // An empty documents folder gives the first name, image001.png.
    EXPECT_EQ(board->NextImageAvailable(), "image001.png");
    // Fills every three-digit name from image001.png to image999.png. The files only need to
    // exist, so each holds one byte.
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "image%03d.png", n);
        std::ofstream(folder + name) << "x";
    }
    // Once all three-digit names are taken, the number grows to four digits instead of wrapping
    // back to 001.
    EXPECT_EQ(board->NextImageAvailable(), "image1000.png");
    std::ofstream(folder + "image1000.png") << "x";
    EXPECT_EQ(board->NextImageAvailable(), "image1001.png");
}

TEST_F(BoardFileTest, APhotoThatCannotBeWrittenAddsNoTile)
{
    auto board = loadBoard();
    std::size_t tiles = board->mainTouchImageView()->children().size();
    // A plain file where the documents folder was: nothing can be written into it.
    std::string documents = ns::Sandbox::documentsPath();
    ASSERT_TRUE(ns::FileManager::removeItemAtPath(documents));
    std::ofstream(documents) << "x";
    ns::LogCapture log;
    // Adding a contact with a photo has to write the photo into the documents folder first. Here
    // that write fails.
    board->peopleListViewController(nullptr, ui::Image::imageNamed("contact-withoutphoto.png"), 0, "Anna",
                                    "06 12", "1");
    EXPECT_TRUE(log.contains("could not be written"));
    // The failed write is logged and no tile is added.
    EXPECT_EQ(board->mainTouchImageView()->children().size(), tiles);
    // Removes the plain file created above.
    std::remove(documents.c_str());
}

namespace {

std::string lines(const ns::LogCapture& log)
{
    // Prints every captured log line, so a failed expectation shows the whole log.
    return ::testing::PrintToString(log.lines());
}

std::string readBytes(const std::string& path)
{
    // Opened in binary mode, so the bytes come back exactly as stored.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Writes exactly the bytes given, empty ones included, without checking the result. This lets
    // a test leave damaged or empty content in place.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Cards end their lines with CRLF. Anna's card has five lines, which the "not UTF-8" case below
// relies on.
const std::string AnnaCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Anna;;;\r\nTEL;TYPE=CELL:0612\r\nEND:VCARD\r\n";
const std::string BobCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Jones;Bob;;;\r\nTEL;TYPE=CELL:0613\r\nEND:VCARD\r\n";

// A contact tile as the board writes it.
std::string contactTile(const std::string& title, int id)
{
    // Gives a tel tile its title, id, centre, size and identity transform.
    return floor("contact-withoutphoto.png",
                 "<type>tel</type><title>" + title + "</title><id>" + std::to_string(id) +
                     "</id><center x=\"160\" y=\"85\"/><size width=\"90\" height=\"90\"/>"
                     "<transform a=\"1\" b=\"0\" c=\"0\" d=\"1\" tx=\"0\" ty=\"0\"/>");
}

} // namespace

TEST_F(BoardFileTest, ContactsAreResetOnlyAgainstAnAddressBookReadWhole)
{
    std::string contacts = ab::AddressBook::defaultPath();
    ASSERT_TRUE(ns::FileManager::writeAtomically(contacts, AnnaCard + BobCard));
    auto book = ab::AddressBook::create();
    // A well-formed book with two cards is read whole, which is the state in which tiles are
    // checked.
    ASSERT_TRUE(book && book->count() == 2u && book->isReadWhole());
    int anna = book->allPeople()[0]->recordID();
    int bob = book->allPeople()[1]->recordID();
    std::string board =
        floor("defaultbackground.png", "", contactTile("Anna", anna) + contactTile("Bob", bob));

    struct Row
    {
        const char* name;
        std::optional<std::string> contacts; // nothing: no file at all
        const char* reason;
    };
    // Each row damages or removes the address book so that Bob cannot be found. No tile may be
    // reset against a book read only in part.
    const Row rows[] = {
        {"empty file", std::string(), "the file is empty"},
        {"only blank lines", std::string("\r\n\r\n"), "the file is empty"},
        {"cut inside the second card", AnnaCard + BobCard.substr(0, 40), "has no END"},
        {"a card without its end", AnnaCard.substr(0, AnnaCard.size() - 11) + BobCard, "has no END"},
        {"cut inside a BEGIN line", AnnaCard + "BEGIN:VCA", "is not part of a contact card"},
        {"not UTF-8", AnnaCard + "\xff\xfe" + BobCard, "line 6 is not part of a contact card"},
        {"no file", std::nullopt, "there is no address book file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A row without contents removes the file, for the no-file case.
        if (row.contacts)
            writeBytes(contacts, *row.contacts);
        else
            ns::FileManager::removeItemAtPath(contacts);
        // The board is written again for each row, because each load saves it.
        writeBoard(board);
        ns::LogCapture log;
        auto loaded = loadBoard();
        EXPECT_FALSE(log.contains("effacer")) << lines(log);
        // Besides the reset being skipped, the log must say that the check was skipped and why.
        EXPECT_TRUE(log.contains("the tiles' contacts are not checked")) << lines(log);
        EXPECT_TRUE(log.contains(row.reason)) << lines(log);
        auto& children = loaded->mainTouchImageView()->children();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0]->id(), anna);
        EXPECT_EQ(children[1]->id(), bob);
        EXPECT_EQ(children[1]->title(), "Bob");
        std::string saved = boardText();
        // The untouched id and title must also reach the saved file, not just the tiles in memory.
        EXPECT_NE(saved.find("<id>" + std::to_string(bob) + "</id>"), std::string::npos);
        EXPECT_NE(saved.find("<title>Bob</title>"), std::string::npos);
    }

    // Repaired, and without Bob: now his tile is reset.
    ASSERT_TRUE(ns::FileManager::writeAtomically(contacts, AnnaCard));
    writeBoard(board);
    ns::LogCapture log;
    auto loaded = loadBoard();
    EXPECT_TRUE(log.contains("effacer Bob")) << lines(log);
    EXPECT_EQ(loaded->mainTouchImageView()->children()[0]->id(), anna);
    EXPECT_EQ(loaded->mainTouchImageView()->children()[1]->id(), 0);
}

TEST_F(BoardFileTest, TilesWithoutTheirImageStayWithThePlaceholderAndTheirName)
{
    struct Row
    {
        const char* name;
        const char* image;
        const char* logged;
        // When set, the pipe is created at this path before the load, and afterwards it must still
        // be a pipe in the same place.
        const char* pipe = nullptr; // made at this path in the documents folder, and never moved
    };
    // Each row names an image that cannot be used: a missing file, a path, an empty name, the
    // folder itself or the folder above.
    const Row rows[] = {
        {"missing file", "image042.png", "was not found"},
        {"path upwards", "../x.png", "is a path"},
        {"absolute path", "/etc/x.png", "is a path"},
        {"path to a real image", "../../resources/heart.png", "is a path"},
        {"no name", "", "was not found"},
        // Looked up, each would be what is not a file the device made, and be set aside: the folder itself,
        // the home, a pipe.
        {"the folder", ".", "is a path"},
        {"the folder above", "..", "is a path"},
        {"a path to a pipe inside the folder", "sub/pipe", "is a path", "sub/pipe"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The pipe path lies under the documents folder; rows without a pipe leave it empty.
        std::string pipe = row.pipe ? ns::Sandbox::documentsPath() + "/" + row.pipe : std::string();
        if (row.pipe) {
            // The sub folder is created first, with the flag set to true, so that mkfifo has a
            // folder to put the pipe in.
            ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(ns::Sandbox::documentsPath() + "/sub", true));
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        }
        writeBoard(
            floor("defaultbackground.png", "",
                  floor(row.image, "<title>kept</title><id>0</id><size width=\"90\" height=\"90\"/>")));
        ns::LogCapture log;
        auto board = loadBoard();
        EXPECT_TRUE(log.contains(row.logged)) << lines(log);
        // The log line names the tile by its title as well as by the image problem.
        EXPECT_TRUE(log.contains("kept")) << lines(log);
        // None of these may be treated as a board that cannot be read, and nothing may be moved
        // aside.
        EXPECT_FALSE(log.contains("could not be read")) << lines(log);
        EXPECT_FALSE(log.contains("set aside")) << lines(log);
        if (row.pipe) {
            // The pipe must be left in place, never read and never renamed, with nothing else
            // added next to it.
            EXPECT_TRUE(std::filesystem::is_fifo(pipe));
            EXPECT_EQ(ns::FileManager::contentsOfDirectoryAtPath(ns::Sandbox::documentsPath() + "/sub"),
                      std::vector<std::string>{"pipe"});
        }
        auto& children = board->mainTouchImageView()->children();
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->title(), "kept");
        // The tile keeps the image name it had, path or not, and shows the placeholder.
        EXPECT_EQ(children[0]->imageName(), row.image);
        EXPECT_EQ(children[0]->image(), ui::Image::imageNamed("contact-placeholder.png"));
        // The name goes back to the file exactly as it was read.
        EXPECT_NE(boardText().find(std::string("<background>") + row.image + "</background>"),
                  std::string::npos);
        EXPECT_NE(boardText().find("<title>kept</title>"), std::string::npos);
    }
}

TEST_F(BoardFileTest, AMissingBackgroundImageFallsBackToTheDefaultAndTheBoardSaves)
{
    // The background names an image that exists neither among the resources nor in documents.
    writeBoard(floor("mine.png", "<type>background</type><size width=\"320\" height=\"460\"/>",
                     floor("contact-placeholder.png", "<title>one</title>")));
    ns::LogCapture log;
    auto board = loadBoard();
    // The log quotes the missing name.
    EXPECT_TRUE(log.contains("\"mine.png\"")) << lines(log);
    auto background = board->mainTouchImageView();
    ASSERT_TRUE(background);
    // The default background is shown, but the name from the file is kept.
    EXPECT_EQ(background->image(), ui::Image::imageNamed("defaultbackground.png"));
    EXPECT_EQ(background->imageName(), "mine.png");
    ASSERT_EQ(background->children().size(), 1u);

    // An edit reaches the file.
    background->children()[0]->setTitle(std::string("edited"));
    // An explicit save after an edit must still write the file even though the background image
    // was replaced.
    board->saveXML(nullptr);
    EXPECT_NE(boardText().find("<title>edited</title>"), std::string::npos);
    // The saved file still names mine.png as the background, not the image shown in its place.
    EXPECT_EQ(boardText().rfind("<floor>\n  <background>mine.png</background>", 0), 0u);
}

TEST_F(BoardFileTest, AnUnusableFileIsSetAsideUnderANewNameSaysWhyAndTheDefaultBoardIsSaved)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> logged;
    };
    // Each row holds bytes that cannot be loaded as a board, with log fragments that must name the
    // reason.
    const Row rows[] = {
        {"another root", "<board><floor/></board>", {"its root element is \"board\", not \"floor\""}},
        {"not UTF-8",
         "<floor>\n  <title>caf\xe9</title>\n</floor>",
         {"not UTF-8 text", "byte 0xe9 at line 2, column 13"}},
        {"unclosed element", "<floor>\n  <title>x</titl>\n</floor>", {"line 2, column", "mismatch"}},
        {"empty", "", {"it is empty"}},
        {"document type",
         "<!DOCTYPE floor [<!ENTITY t \"x\">]><floor><title>&t;</title></floor>",
         {"declares a document type"}},
        {"text, not XML", "hello", {"line 1, column 1"}},
        {"an element of too many attributes",
         "<floor>\n  <center" + attributes(65) + "/>\n</floor>",
         {"line 2, column 3: an element carries 65 attributes, far beyond any board (at most 64)"}},
        {"cut off in its middle",
         floor("defaultbackground.png", "<type>background</type>",
               contactTile("Anna", 0) + contactTile("Bob", 0))
             .substr(0, 300),
         {"line 1, column"}},
        // Unlike a raw one, which is left out, a reference to it is a mistake of the XML itself.
        {"a character reference XML cannot hold",
         floor("defaultbackground.png", "", floor("contact-placeholder.png", "<title>A&#1;B</title>")),
         {"line 1, column", "xmlParseCharRef"}},
    };
    std::string documents = ns::Sandbox::documentsPath();
    // n numbers the rows, because earlier set-aside files are kept. Row 1 takes
    // main.xml.unreadable, and row n after it takes main.xml.unreadable.n, so row 2 gives
    // main.xml.unreadable.2.
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        writeBytes(VelmoViewController::boardFilePath(), row.bytes);
        // Cleared for each row, so that the load's own alert is the only one counted.
        ui::AlertView::clearShownAlerts();
        ns::LogCapture log;
        auto board = loadBoard();
        std::string aside = n == 1 ? "main.xml.unreadable" : "main.xml.unreadable." + std::to_string(n);
        for (const auto& text : row.logged)
            EXPECT_TRUE(log.contains(text)) << lines(log);
        // Told on screen: the board would otherwise vanish with only a log line.
        auto alerts = ui::AlertView::shownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "Board Not Read");
        EXPECT_EQ(alerts[0]->message(), "The saved board could not be read. It was kept as " + aside +
                                            ", and the default board is shown.");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Close");
        EXPECT_TRUE(log.contains("it was kept as " + aside)) << lines(log);
        // No missing value is printed as "(null)" in the messages.
        EXPECT_FALSE(log.contains("(null)")) << lines(log);
        // The set-aside file holds the original bytes unchanged.
        EXPECT_EQ(readBytes(documents + "/" + aside), row.bytes);
        ASSERT_TRUE(board->mainTouchImageView());
        // The default board, with its nine tiles, replaces the one that could not be read and is
        // saved in its place.
        EXPECT_EQ(board->mainTouchImageView()->children().size(), 9u);
        EXPECT_EQ(boardText().rfind("<floor>\n  <background>defaultbackground.png</background>", 0), 0u);
    }
    // Every earlier one is still there, each with its own bytes.
    EXPECT_EQ(readBytes(documents + "/main.xml.unreadable"), rows[0].bytes);
    EXPECT_EQ(readBytes(documents + "/main.xml.unreadable.2"), rows[1].bytes);
}

// A main.xml that is no file of its own is kept aside as it stands, never read through nor replaced: a link
// that leads nowhere was taken for no file and written over, a pipe kept the start waiting for a writer,
// a link to a device was read without end, and a link to a file was read through.
TEST_F(BoardFileTest, WhatIsNoBoardFileIsSetAsideAsItStandsNeverReadThroughNorReplaced)
{
    std::string documents = ns::Sandbox::documentsPath();
    std::string path = VelmoViewController::boardFilePath();
    namespace fs = std::filesystem;
    struct Row
    {
        const char* name;
        std::function<void()> make;
        // The type expected at main.xml.unreadable afterwards. It is checked with symlink_status,
        // so a link must still be a link and not the thing it points to.
        fs::file_type kept;
        const char* said;
    };
    // Each row puts something that is not a regular file at main.xml: a dangling link, a link to
    // itself, a pipe, a link to a device, or a link to a real board.
    const Row rows[] = {
        {"a link to nothing", [&] { fs::create_symlink(documents + "/board.xml", path); },
         fs::file_type::symlink, "it is a link, which is never followed"},
        {"a link to itself", [&] { fs::create_symlink("main.xml", path); }, fs::file_type::symlink,
         "it is a link, which is never followed"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, fs::file_type::fifo,
         "it is not a file but a device, a pipe or a socket"},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", path); }, fs::file_type::symlink,
         "it is a link, which is never followed"},
        {"a link to a board file elsewhere", [&] { fs::create_symlink(documents + "/elsewhere.xml", path); },
         fs::file_type::symlink, "it is a link, which is never followed"},
    };
    // A board the link leads to, which is neither read through the link nor written over.
    const std::string elsewhere = floor("contact-placeholder.png", "");
    // The target of the last row's link, checked at the end to be unchanged.
    ASSERT_TRUE(ns::FileManager::writeAtomically(documents + "/elsewhere.xml", elsewhere));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left at main.xml and at the set-aside name.
        ns::FileManager::removeItemAtPath(path);
        ns::FileManager::removeItemAtPath(documents + "/main.xml.unreadable");
        row.make();
        // The load runs in a bounded child process, so a pipe that waits for a writer or a device
        // read without end ends the child and does not hang the test. The lambda checks the
        // default board and both log lines.
        auto outcome = testkit::BoundedChild::run(
            [&] {
                ns::LogCapture log;
                auto board = loadBoard();
                return board->mainTouchImageView()->children().size() == 9 && log.contains(row.said) &&
                       log.contains("it was kept as main.xml.unreadable");
            },
            {10, std::size_t(1) << 30, 20});
        EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        // Moved aside as it stood: a link is renamed as a link and a pipe as a pipe.
        EXPECT_EQ(fs::symlink_status(documents + "/main.xml.unreadable").type(), row.kept);
        // Looked at before it is read here: a pipe would keep this test waiting.
        bool file = fs::symlink_status(path).type() == fs::file_type::regular;
        EXPECT_TRUE(file);
        if (file) {
            EXPECT_EQ(boardText().rfind("<floor>\n  <background>defaultbackground.png</background>", 0), 0u);
        }
    }
    // The link's target was never written through.
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(documents + "/elsewhere.xml"), elsewhere);
}

// A file that can be neither read nor set aside (here the set-aside name makes a path too long for the
// system, while the board's own name and a save's temporary file do not) stays as it is: the default board
// shows, the user is told, and no save replaces the file.
TEST_F(BoardFileTest, AnUnreadableFileThatCannotBeSetAsideIsNeverSavedOverAndTheUserIsTold)
{
    // A deep home whose Documents path is 4077 bytes long, as checked below. At that length the
    // board's own name and a save's temporary file still fit, and only the set-aside name is too
    // long.
    ns::Sandbox::setHome(home.deepPath(4077 - std::string("/Documents").size()));
    std::string documents = ns::Sandbox::documentsPath();
    ASSERT_EQ(documents.size(), 4077u);
    // Shows that an ordinary save into this folder still works, so the failure below comes only
    // from the set-aside name.
    ASSERT_TRUE(ns::FileManager::writeAtomically(documents + "/other.xml", std::string("a save works here")));
    // Broken XML that has to be set aside.
    writeBoard("<floor><oops>");
    ui::AlertView::clearShownAlerts();
    ns::LogCapture log;
    auto board = loadBoard();
    ASSERT_EQ(board->mainTouchImageView()->children().size(), 9u);
    EXPECT_TRUE(log.contains("it could not be set aside either")) << lines(log);
    auto alerts = ui::AlertView::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Board Not Read");
    // The alert warns that nothing done on this board is saved.
    EXPECT_NE(alerts[0]->message()->find("nothing done on it is saved"), std::string::npos);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Close");

    // An edit followed by two explicit saves must leave the unreadable file untouched and show no
    // second alert.
    board->mainTouchImageView()->children()[0]->setTitle(std::string("edited"));
    board->saveXML(nullptr);
    board->saveXML(nullptr);
    EXPECT_EQ(boardText(), "<floor><oops>");
    EXPECT_EQ(ui::AlertView::shownAlerts().size(), 1u);
    // Nor does the next start.
    loadBoard();
    EXPECT_EQ(boardText(), "<floor><oops>");
    EXPECT_EQ(ui::AlertView::shownAlerts().size(), 2u);
    // Restores the fixture's home before the fixture removes it.
    ns::Sandbox::setHome(home.path());
}

namespace {

// Holds the process to a file size (writes past it fail, without the signal that would end the process)
// for as long as it lives.
class FileSizeLimit
{
public:
    // Keeps the old limits and handler for the destructor. With SIGXFSZ ignored, a write past the
    // limit fails with an error instead of ending the process. Only the soft limit is lowered, and
    // the hard maximum stays as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, m_before.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Restores the limit and then the handler, the reverse of the constructor.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    // Not copyable, since a copy would restore the limits a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Starts zeroed, so a failed getrlimit leaves a defined value.
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace

// A save that does not go through is told, with its own reason and remedy: once, and again after a save
// went through, as every change since would otherwise be lost at the next start without a word.
TEST_F(BoardFileTest, ASaveThatDoesNotGoThroughIsToldOnceUntilASaveDoes)
{
    struct Row
    {
        const char* name;
        // Set on the first tile, this value makes the save fail in the way the row names.
        std::string parameters; // of a tile, making the board one that is not saved
        rlim_t fileSizeLimit;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    };
    // Each row triggers a different failure: a board too large to be read back, bytes that are not
    // valid UTF-8, and a write refused by the size limit. Each must get its own message, and not
    // the others'.
    const Row rows[] = {
        {"too large to be read back",
         std::string(BoardFile::MaxFileSize, 'p'),
         RLIM_INFINITY,
         {"The board is too large to be saved", "remove some tiles"},
         {"in a form that can be read back", "the system allows"}},
        {"not in a form that can be read back",
         "tel:\xff",
         RLIM_INFINITY,
         {"The board could not be saved in a form that can be read back at the next start"},
         {"too large", "the system allows"}},
        {"refused at the write",
         std::string(1 << 20, 'p'),
         512 * 1024,
         {"The board could not be saved: the file would be larger than the system allows.",
          "main.xml keeps the board as it was last saved"},
         {"too large", "remove some tiles", "in a form that can be read back"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh default board.
        ns::FileManager::removeItemAtPath(VelmoViewController::boardFilePath());
        ui::AlertView::clearShownAlerts();
        auto board = loadBoard();
        std::string saved = boardText();
        auto tile = board->mainTouchImageView()->children()[0];
        // The limit holds only for this row's scope.
        FileSizeLimit limit(row.fileSizeLimit);
        // Two failed saves in a row must show only one alert, and main.xml keeps its last good
        // bytes.
        for (int i = 0; i < 2; ++i) {
            tile->setParameters(row.parameters);
            board->saveXML(nullptr);
            EXPECT_EQ(boardText(), saved);
        }
        auto alerts = ui::AlertView::shownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "Board Not Saved");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Close");
        for (const auto& text : row.said)
            EXPECT_NE(alerts[0]->message().value_or("").find(text), std::string::npos)
                << *alerts[0]->message();
        for (const auto& text : row.notSaid)
            EXPECT_EQ(alerts[0]->message().value_or("").find(text), std::string::npos)
                << *alerts[0]->message();

        // A save goes through, then another does not: told again.
        tile->setParameters(std::string("tel:1"));
        board->saveXML(nullptr);
        EXPECT_NE(boardText().find("<parameters>tel:1</parameters>"), std::string::npos);
        EXPECT_EQ(ui::AlertView::shownAlerts().size(), 1u);
        saved = boardText();
        // The same failure after a successful save shows a second alert, with the same message as
        // the first.
        tile->setParameters(row.parameters);
        board->saveXML(nullptr);
        EXPECT_EQ(boardText(), saved);
        alerts = ui::AlertView::shownAlerts();
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1]->title(), "Board Not Saved");
        EXPECT_EQ(alerts[1]->message(), alerts[0]->message());
    }
}

TEST_F(BoardFileTest, NotANumberAndInfiniteGeometryReadAsAbsent)
{
    // 1e39 is beyond the largest float, so, read as a float, it becomes infinite like the rest.
    const char* values[] = {"nan", "NaN", "inf", "-inf", "infinity", "1e39", "-1e39"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        std::string v = value;
        // Places the bad value in x, width, a and tx. Their partners y, height, d and ty stay
        // valid, to show that only the bad values are dropped.
        writeBoard(floor("defaultbackground.png", "",
                         floor("contact-placeholder.png",
                               "<center x=\"" + v + "\" y=\"85\"/><size width=\"" + v +
                                   "\" height=\"90\"/>"
                                   "<transform a=\"" +
                                   v + "\" b=\"0\" c=\"0\" d=\"1\" tx=\"" + v + "\" ty=\"4\"/>")));
        auto board = loadBoard();
        auto tile = board->mainTouchImageView()->children()[0];
        // x reads as 0 while y keeps 85, so each attribute is judged by itself.
        EXPECT_EQ(tile->center(), cg::makePoint(0, 85));
        EXPECT_EQ(tile->origSize(), cg::makeRect(0, 0, 0, 90));
        // a and tx become 0, and d = 1 and ty = 4 are kept.
        EXPECT_EQ(tile->originalTransform(), (cg::AffineTransform{0, 0, 0, 1, 0, 4}));
        std::string text = boardText();
        // Nothing not-a-number or infinite is written back.
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
        EXPECT_NE(text.find("<center x=\"0.000000\" y=\"85.000000\"></center>"), std::string::npos);
    }
}

TEST_F(BoardFileTest, ATitleIsBounded)
{
    std::string title;
    // Builds a title of at least three times the limit, counted in bytes. Every seventh piece is a
    // four-byte UTF-8 sequence that takes two UTF-16 units, so a cut can land inside such a pair.
    for (std::size_t i = 0; title.size() < 3 * TouchImageView::MaxTitleLength; ++i)
        title += i % 7 ? "a" : "\xf0\x9f\x98\x80"; // some characters take two UTF-16 units
    writeBoard(
        floor("defaultbackground.png", "", floor("contact-placeholder.png", "<title>" + title + "</title>")));
    ns::LogCapture log;
    auto board = loadBoard();
    // The log reports the cut and how much is kept.
    EXPECT_TRUE(log.contains("it keeps the first 1000")) << lines(log);
    auto kept = board->mainTouchImageView()->children()[0]->title();
    ASSERT_TRUE(kept);
    // The kept title has at most MaxTitleLength UTF-16 units. It may be one short, when the cut
    // would otherwise split a pair.
    EXPECT_LE(ns::utf16Length(*kept), TouchImageView::MaxTitleLength);
    EXPECT_GE(ns::utf16Length(*kept), TouchImageView::MaxTitleLength - 1);
    // The kept title is a prefix of the original.
    EXPECT_EQ(kept->compare(0, kept->size(), title, 0, kept->size()), 0);
    EXPECT_TRUE(ns::isValidUtf8(*kept));
}

// A character that no XML document holds (a contact's control character, say) made the saved board one that
// the next start refused whole: it is left out of the file, every other character is kept, and a file that
// an earlier version saved with one reads as the board it was.
TEST_F(BoardFileTest, ACharacterXMLCannotHoldNeverReachesTheFileAndOneSavedEarlierIsLeftOut)
{
    struct Row
    {
        const char* name;
        std::string character;
    } rows[] = {
        {"U+0001", "\x01"}, {"backspace", "\x08"},      {"vertical tab", "\x0b"},   {"escape", "\x1b"},
        {"U+001F", "\x1f"}, {"U+FFFE", "\xef\xbf\xbe"}, {"U+FFFF", "\xef\xbf\xbf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string c = row.character;
        auto board = loadBoard();
        auto tile = board->mainTouchImageView()->children()[0];
        // The tab and the two-byte character are allowed in XML and must survive next to the one
        // that is not.
        tile->setTitle("Bell" + c + "X Ann\t\xc3\xa9");
        tile->setParameters("tel:+46" + c + "70");
        tile->setBadgeString("mo" + c + "bile");
        board->saveXML(nullptr);
        std::string saved = boardText();
        // The character is left out on saving, so the file loads without being set aside.
        EXPECT_EQ(saved.find(c), std::string::npos);

        ns::LogCapture log;
        auto again = loadBoard()->mainTouchImageView()->children()[0];
        EXPECT_FALSE(log.contains("could not be read")) << lines(log);
        EXPECT_EQ(again->title(), "Bell"
                                  "X Ann\t\xc3\xa9");
        EXPECT_EQ(again->parameters(), "tel:+4670");
        EXPECT_EQ(again->badgeString(), "mobile");
        EXPECT_EQ(boardText(), saved);

        // As an earlier version saved it: the characters as they were.
        std::string earlier = saved;
        // Puts the character back into the title and the badge, making a file that holds two
        // characters XML cannot hold.
        earlier.replace(earlier.find("BellX"), 5, "Bell" + c + "X");
        earlier.replace(earlier.find("mobile"), 6, "mo" + c + "bile");
        writeBoard(earlier);
        log.clear();
        again = loadBoard()->mainTouchImageView()->children()[0];
        // Reading that file drops both characters and counts them in the log, instead of refusing
        // the whole board.
        EXPECT_TRUE(log.contains("main.xml holds 2 characters that XML cannot hold; they are left out"))
            << lines(log);
        EXPECT_EQ(again->title(), "Bell"
                                  "X Ann\t\xc3\xa9");
        EXPECT_EQ(again->badgeString(), "mobile");
        // The next save writes the same bytes as the clean board.
        EXPECT_EQ(boardText(), saved);
        EXPECT_FALSE(ns::FileManager::itemExistsAtPath(VelmoViewController::boardFilePath() + ".unreadable"));
        // The next row starts again from the default board.
        ASSERT_TRUE(ns::FileManager::removeItemAtPath(VelmoViewController::boardFilePath()));
    }
}

// The hostile files run in a child process that the kernel holds to a time and a memory bound; the parent
// then looks at what the child left on disk.
TEST_F(BoardFileTest, HostileFilesLoadWithinATimeAndMemoryBound)
{
    // 54 KiB referenced 1000 times expands to 55,296,000 bytes in each of the two titles.
    std::string entity(54 * 1024, 'x');
    std::string references;
    for (int i = 0; i < 1000; ++i)
        references += "&e;";
    std::string bigTitle(7 * 1000 * 1000, 't');
    // The parser checks each attribute of an element against those before it: 200,000 took minutes.
    std::string crowded = "<center" + attributes(200000) + "/>";
    // The same 200,000 attributes given through an ATTLIST declaration, as defaults in the
    // document type.
    std::string defaults;
    for (int i = 0; i < 200000; ++i)
        defaults += " a" + std::to_string(i) + " CDATA \"0\"";
    // Replaces the markup characters with the sequences given, so the attributes appear only if
    // the file is read as the UTF-7 its declaration names.
    std::string utf7 = crowded;
    for (auto [from, to] : {std::pair{"<", "+ADw-"}, {">", "+AD4-"}, {"=", "+AD0-"}, {"\"", "+ACI-"}})
        utf7 = ns::replaceAll(utf7, from, to);
    struct Row
    {
        const char* name;
        std::string bytes;
        // When empty, the row expects the file to be set aside and the default board saved.
        // Otherwise it gives text the saved board must contain.
        std::string saved; // a part of the board saved after; none: the file was set aside
    };
    // The saved form of a title cut to MaxTitleLength characters, which the last row expects.
    const std::string title = "<title>" + std::string(TouchImageView::MaxTitleLength, 't') + "</title>";
    const Row rows[] = {
        {"an entity referenced a thousand times",
         "<!DOCTYPE floor [<!ENTITY e \"" + entity + "\">]>" +
             floor("defaultbackground.png", "<title>" + references + "</title>",
                   floor("contact-placeholder.png", "<title>" + references + "</title>")),
         ""},
        {"a file far beyond any board", floor("defaultbackground.png", std::string(9 << 20, ' ')), ""},
        {"an element of 200,000 attributes", floor("defaultbackground.png", crowded), ""},
        {"a document type giving an element 200,000 attributes",
         "<!DOCTYPE floor [<!ATTLIST center" + defaults + ">]>" + floor("defaultbackground.png", "<center/>"),
         ""},
        // Read as the UTF-8 it is, all of it is text: the background tile, with nothing of the text.
        {"200,000 attributes in the UTF-7 its declaration names",
         "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + floor("defaultbackground.png", utf7),
         "<floor>\n  <background>defaultbackground.png</background>\n  <type></type>"},
        {"a title of seven megabytes",
         floor("defaultbackground.png", "",
               floor("contact-placeholder.png", "<title>" + bigTitle + "</title>")),
         title},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string documents = ns::Sandbox::documentsPath();
        // Removes the previous row's set-aside file, so each row checks only its own.
        ns::FileManager::removeItemAtPath(documents + "/main.xml.unreadable");
        writeBytes(VelmoViewController::boardFilePath(), row.bytes);
        // Runs the load, layout and tile layout in a bounded child process. Any blow-up in time or
        // memory ends the child, and the parent then reads what it left on disk.
        auto outcome = testkit::BoundedChild::run(
            [this] {
                ns::LogCapture quiet;
                auto board = loadBoard();
                // Laid out and drawn as on screen, the titles included.
                board->view()->setFrame(cg::makeRect(0, 0, 320, 480));
                board->view()->layoutIfNeeded();
                for (auto& tile : board->mainTouchImageView()->children())
                    tile->layoutIfNeeded();
                return board->mainTouchImageView() != nullptr;
            },
            {20, std::size_t(1) << 30});
        ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        std::string saved = readBytes(VelmoViewController::boardFilePath());
        // Whatever happened, the board saved afterwards is under 64 KiB.
        EXPECT_LT(saved.size(), 64u * 1024);
        if (row.saved.empty()) {
            // A file that was refused is set aside byte for byte, and the default board takes its
            // place.
            EXPECT_EQ(readBytes(documents + "/main.xml.unreadable"), row.bytes);
            EXPECT_EQ(saved.rfind("<floor>\n  <background>defaultbackground.png</background>", 0), 0u);
        } else {
            // A file that was accepted is not set aside, and its saved board contains the expected
            // part.
            EXPECT_FALSE(ns::FileManager::fileExistsAtPath(documents + "/main.xml.unreadable"));
            EXPECT_NE(saved.find(row.saved), std::string::npos) << saved.substr(0, 200);
        }
    }
}
