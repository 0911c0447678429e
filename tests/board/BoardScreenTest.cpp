/*
 * Drives the board screen end to end through the shared board fixture and checks the result on
 * screen, in the documents folder and in captured logs. The first group covers the default
 * three-by-three board and its save, selection and deletion, edit mode and its X, recovery from an
 * unreadable board file, image naming, contact tiles, the banner, and the feedback and review
 * buttons. A second group, on the same fixture, opens the photo picker through the add-image
 * button and checks the tile and file a picked photo makes. Most tests call showBoard first, and a
 * later showBoard reloads the board from the file saved by the one before.
 */
#include "BoardFixture.h"

#include "board/BoardSettings.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FileManager.h"
#include "foundation/Sandbox.h"
#include "foundation/Version.h"
#include "system/BannerView.h"
#include "system/MailComposeViewController.h"
#include "uikit/BarButtonItem.h"
#include "uikit/Image.h"
#include "uikit/ImagePickerController.h"
#include "uikit/Layer.h"
#include "uikit/Toolbar.h"

#include <functional>

namespace {

using BoardScreen = BoardFixture;

TEST_F(BoardScreen, AFreshHomeShowsTheDefaultBoardAndSavesIt)
{
    showBoard();
    // The tiles come back in order with the background first; the 10 expected are the background
    // plus its nine children.
    auto all = tiles();
    ASSERT_EQ(all.size(), 10u);
    auto background = board->mainTouchImageView();
    ASSERT_EQ(all[0], background);
    EXPECT_EQ(background->type(), "background");
    EXPECT_EQ(background->center(), cg::makePoint(160, 230));
    ASSERT_EQ(background->children().size(), 9u);
    // The three column centres sit 105 points apart, symmetric about the background's centre x of
    // 160.
    const float xs[] = {55, 160, 265};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(r * 3 + c);
            auto& tile = background->children()[static_cast<std::size_t>(r * 3 + c)];
            float h = tile->frame().size.height;
            // Each row starts 53 points down and steps by the tile height plus an 18 point gap;
            // for a tile 90 high, row 0 centres at y 98 and row 1 at 206.
            EXPECT_EQ(tile->center(), cg::makePoint(xs[c], 53 + h / 2 + r * (h + 18)));
            EXPECT_EQ(tile->parent(), background);
            // The top row is left untyped, while the two lower rows are web tiles pointing at the
            // shared store page.
            EXPECT_EQ(tile->type(), r == 0 ? "unknown" : "web");
            if (r > 0) {
                EXPECT_EQ(tile->parameters(), BoardSettings::shared().storePage);
            }
        }
    EXPECT_EQ(background->children()[8]->imageName(), "contact-withoutphoto.png");
    EXPECT_EQ(background->children()[3]->imageName(), "contact-grey-placeholder.png");
    // Showing a fresh home writes the default board to main.xml, which is what lets a later start
    // read it back.
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(ns::Sandbox::documentsPath() + "/main.xml"));
    EXPECT_FALSE(board->editMode());
    EXPECT_TRUE(board->editToolBar()->isHidden());
    EXPECT_FALSE(board->mainToolBar()->isHidden());
}

TEST_F(BoardScreen, SelectionDrawsARedBorderAndOnlyChildrenAreDeletable)
{
    showBoard();
    auto background = board->mainTouchImageView();
    auto tile = background->children()[4];
    // Selecting the background draws its 2 point border but keeps delete disabled, because the
    // background itself may not be removed.
    board->setSelectedTouchImage(background);
    EXPECT_EQ(background->layer()->borderWidth(), 2.0f);
    EXPECT_FALSE(board->deleteButton()->isEnabled());
    board->setSelectedTouchImage(tile);
    // Moving the selection to a child clears the background's border, so only one view carries the
    // border at a time.
    EXPECT_EQ(background->layer()->borderWidth(), 0.0f);
    EXPECT_TRUE(board->deleteButton()->isEnabled());
    board->setSelectedTouchImage(nullptr);
    // Selecting nullptr clears every border and disables delete again.
    EXPECT_EQ(tile->layer()->borderWidth(), 0.0f);
    EXPECT_FALSE(board->deleteButton()->isEnabled());

    // The deletion is done in edit mode; afterwards the removed tile is gone from both the
    // background and the tile list, and nothing stays selected.
    board->editAction(nullptr);
    board->setSelectedTouchImage(tile);
    board->deleteAction(nullptr);
    EXPECT_EQ(background->children().size(), 8u);
    EXPECT_EQ(tiles().size(), 9u);
    EXPECT_FALSE(board->selectedTouchImage());
}

TEST_F(BoardScreen, EditModeMovesAndDeletesDefaultTilesOnTheFirstStartAsAfterARestart)
{
    const char* starts[] = {"first start", "after a restart"};
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        showBoard(); // the first one builds the default board and saves it; the second one reads it back
        board->editAction(nullptr);
        auto background = board->mainTouchImageView();
        ASSERT_EQ(background->children().size(), 9u);
        auto tile = background->children()[0];
        EXPECT_TRUE(tile->movable());
        cg::Point from = tile->center();
        // A drag of 60 points to the right in 6 steps selects the tile and leaves the offset of 60
        // in its original transform.
        driver.drag(from, cg::makePoint(from.x + 60, from.y), 6);
        EXPECT_EQ(board->selectedTouchImage(), tile);
        EXPECT_FLOAT_EQ(tile->originalTransform().tx, 60);
        EXPECT_TRUE(board->deleteButton()->isEnabled());
        // A tile reset to the default one moves as before.
        tile->setDefault();
        EXPECT_TRUE(tile->movable());

        // The background keeps its own rule: a drag of the whole board is put back.
        driver.drag(cg::makePoint(160, 400), cg::makePoint(200, 400), 4);
        EXPECT_EQ(board->selectedTouchImage(), background);
        EXPECT_FALSE(board->deleteButton()->isEnabled());
        EXPECT_TRUE(background->transform().isIdentity());

        // The last child is deleted and the X is pressed, so the second pass checks that the file
        // saved on the first start was left untouched by this unsaved edit.
        board->setSelectedTouchImage(background->children()[8]);
        board->deleteAction(nullptr);
        EXPECT_EQ(background->children().size(), 8u);
        board->cancelAction(nullptr);
    }
}

// The X leaves edit mode and reloads nothing: a tile moved, deleted or added stays on screen, the board file
// keeps the board as it was saved until a save, and a save after the X writes what is on screen.
TEST_F(BoardScreen, TheXLeavesEditModeWithItsEditsOnScreenAndOnlyASaveWritesThem)
{
    // One kind of edit: its label, the action performed in edit mode, the tile count expected on
    // screen afterwards, and a predicate that recognises the edit on the background.
    struct Row
    {
        const char* name;
        std::function<void()> edit;
        std::size_t tilesOnScreen; // the background's included
        std::function<bool(const TouchImageView& background)> edited;
    };
    const Row rows[] = {
        {"a tile moved",
         [&] {
             cg::Point from = board->mainTouchImageView()->children()[0]->center();
             driver.drag(from, cg::makePoint(from.x + 60, from.y), 6);
         },
         10,
         [](const TouchImageView& background) {
             return background.children()[0]->originalTransform().tx == 60;
         }},
        {"a tile deleted",
         [&] {
             board->setSelectedTouchImage(board->mainTouchImageView()->children()[8]);
             board->deleteAction(nullptr);
         },
         9, [](const TouchImageView& background) { return background.children().size() == 8; }},
        {"a tile added",
         [&] {
             // The phone number "06 12" is expected back as "tel:0612", with its space removed.
             board->peopleListViewController(nullptr, ui::Image::imageNamed("contact-withoutphoto.png"), -1,
                                             "Anna", "06 12", "1");
         },
         11,
         [](const TouchImageView& background) {
             return background.children().size() == 10 &&
                    background.children().back()->parameters() == std::optional<std::string>("tel:0612");
         }},
    };
    std::string path = VelmoViewController::boardFilePath();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The board file is removed at the start of each row, so each row begins from a freshly
        // built and saved default board.
        ns::FileManager::removeItemAtPath(path);
        showBoard();
        // The saved text is captured before any edit, so that after the X the file can be compared
        // with it byte for byte.
        std::string saved = ns::FileManager::stringWithContentsOfFile(path).value_or("<none>");
        board->editAction(nullptr);
        row.edit();
        board->cancelAction(nullptr);
        EXPECT_FALSE(board->editMode());
        EXPECT_FALSE(board->mainToolBar()->isHidden());
        EXPECT_TRUE(board->editToolBar()->isHidden());
        EXPECT_FALSE(board->selectedTouchImage());
        // After the X the edit is still on screen: 10 for a move, 9 for a delete, 11 for an add.
        EXPECT_EQ(tiles().size(), row.tilesOnScreen);
        EXPECT_TRUE(row.edited(*board->mainTouchImageView()));
        EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(path), saved);

        // A start without a save shows the board as it was saved.
        showBoard();
        EXPECT_EQ(tiles().size(), 10u);
        // A restart reloads the saved default, so the edit's predicate no longer holds.
        EXPECT_FALSE(row.edited(*board->mainTouchImageView()));

        // A save after the X writes what is on screen, and the next start shows it.
        board->editAction(nullptr);
        row.edit();
        board->cancelAction(nullptr);
        // Edit mode is entered again only to reach the save button; the X that follows closes it
        // without undoing the save.
        board->editAction(nullptr);
        board->saveXML(nullptr);
        board->cancelAction(nullptr);
        EXPECT_TRUE(row.edited(*board->mainTouchImageView()));
        showBoard();
        EXPECT_EQ(tiles().size(), row.tilesOnScreen);
        EXPECT_TRUE(row.edited(*board->mainTouchImageView()));
    }
}

TEST_F(BoardScreen, AnUnreadableBoardFileIsKeptAsideAndTheDefaultBoardShown)
{
    std::string path = ns::Sandbox::documentsPath() + "/main.xml";
    // The file is written with malformed XML, so the board cannot read it.
    ASSERT_TRUE(ns::FileManager::writeAtomically(path, std::string("<floor><oops>")));
    ns::LogCapture log;
    showBoard();
    EXPECT_EQ(tiles().size(), 10u);
    // The unreadable content is moved aside unchanged under a ".unreadable" suffix rather than
    // being discarded.
    EXPECT_EQ(*ns::FileManager::stringWithContentsOfFile(path + ".unreadable"), "<floor><oops>");
    // main.xml exists again because the default board that replaced the unreadable one was saved.
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(path));
    EXPECT_TRUE(log.contains("main.xml.unreadable"));
}

TEST_F(BoardScreen, NextImageNameSkipsEveryNameThatExists)
{
    showBoard();
    std::string documents = ns::Sandbox::documentsPath() + "/";
    // With no images in the documents folder, numbering starts at 001.
    EXPECT_EQ(board->NextImageAvailable(), "image001.png");
    for (const char* name : {"image001.png", "image002.png", "image004.png"})
        ASSERT_TRUE(ns::FileManager::writeAtomically(documents + name, std::string("x")));
    // With 001, 002 and 004 present, the first free name is the gap at 003, not the number after
    // the highest.
    EXPECT_EQ(board->NextImageAvailable(), "image003.png");
    for (int n = 1; n <= 999; ++n)
        ns::FileManager::writeAtomically(documents + ns::format("image%03d.png", n), std::string("x"));
    // Past the three-digit names the numbers go on rather than overwrite another tile's photo.
    EXPECT_EQ(board->NextImageAvailable(), "image1000.png");
}

TEST_F(BoardScreen, APickedContactBecomesATelTileWithoutSpaces)
{
    showBoard();
    auto photo = ui::Image::imageNamed("contact-withoutphoto.png");
    board->peopleListViewController(nullptr, photo, -1, "Anna", "+46 70 123-45 (67)", "1");
    auto background = board->mainTouchImageView();
    ASSERT_EQ(background->children().size(), 10u);
    auto tile = background->children().back();
    EXPECT_EQ(tile->type(), "tel");
    // Only spaces are removed from the number; the plus sign, dash and parentheses are kept, so
    // "+46 70 123-45 (67)" becomes "tel:+4670123-45(67)".
    EXPECT_EQ(tile->parameters(), "tel:+4670123-45(67)");
    // A new contact tile appears at (160, 85) as a 90 by 90 square, and its photo is saved under
    // the first free image name.
    EXPECT_EQ(tile->center(), cg::makePoint(160, 85));
    EXPECT_EQ(tile->frame().size, cg::makeSize(90, 90));
    EXPECT_EQ(tile->imageName(), "image001.png");
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(ns::Sandbox::documentsPath() + "/image001.png"));
    EXPECT_EQ(tiles().back(), tile); // above the toolbars
}

TEST_F(BoardScreen, TheBannerSizeFollowsTheSystemVersion)
{
    // The banner class is registered only for the version rows; once it is unregistered, the board
    // creates no banner view at all.
    ad::registerBannerClass();
    struct Row
    {
        const char* version;
        const char* identifier;
    };
    // The 4.1.2 row expects the fixed 320x50 identifier, while 4.2 and later expect the portrait
    // identifier.
    const Row rows[] = {{"4.1.2", ad::BannerContentSizeIdentifier320x50},
                        {"4.2", ad::BannerContentSizeIdentifierPortrait},
                        {"10.0", ad::BannerContentSizeIdentifierPortrait}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        ui::Device::currentDevice()->setSystemVersion(row.version);
        showBoard();
        auto banner = ns::cast<ad::BannerView>(board->adBannerView());
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->currentContentSizeIdentifier(), row.identifier);
        // The first required identifier matches the current one, so the banner asks only for the
        // size it actually shows.
        EXPECT_EQ(*banner->requiredContentSizeIdentifiers().begin(), row.identifier);
        // The height is 50 for every version, and the banner starts out hidden.
        EXPECT_EQ(board->adBannerHeight(), 50);
        EXPECT_FALSE(board->adBannerViewIsVisible());
    }
    ad::unregisterBannerClass();
    showBoard();
    EXPECT_FALSE(board->adBannerView());
}

TEST_F(BoardScreen, TheFeedbackMailGoesToSupportAndTheHeartOpensTheReviewPage)
{
    showBoard();
    ASSERT_TRUE(driver.press("Compose"));
    // Half a second lets the composer finish being presented before it is inspected.
    driver.advance(0.5); // the composer's presentation
    auto mail = ns::cast<mui::MailComposeViewController>(board->presentedViewController());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->toRecipients(), std::vector<std::string>{BoardSettings::shared().supportAddress});
    EXPECT_EQ(mail->subject(), "Comments about Velmo");
    ns::LogCapture log;
    mail->send();
    EXPECT_TRUE(log.contains("It's away!"));
    // After sending, another half second lets the composer dismiss, leaving nothing presented.
    driver.advance(0.5);
    EXPECT_FALSE(board->presentedViewController());

    ASSERT_TRUE(driver.press("heart"));
    ASSERT_FALSE(opened().empty());
    // The heart button opens a link that starts with the itms-apps scheme; rfind with position 0
    // tests only that prefix.
    EXPECT_EQ(opened().back().rfind("itms-apps://", 0), 0u);
}

} // namespace

namespace {

using PhotoPicker = BoardFixture;

// A photo in the device's library.
std::string putPhoto(const std::string& name)
{
    // The picture is created inside the device's Photos folder, made if missing, as the PNG form
    // of a bundled image, and the helper returns its full path.
    std::string folder = ns::Sandbox::devicePath() + "/Photos";
    EXPECT_TRUE(ns::FileManager::createDirectoryAtPath(folder, true));
    auto png = ui::ImagePNGRepresentation(ui::Image::imageNamed("contact-withoutphoto.png"));
    EXPECT_TRUE(png);
    EXPECT_TRUE(png && ns::FileManager::writeAtomically(folder + "/" + name, *png));
    return folder + "/" + name;
}

ns::Ref<ui::ImagePickerController> openPicker(VelmoViewController& board, ui::TouchDriver& driver)
{
    // The add-image button presents the picker, and the half-second advance lets that presentation
    // finish before the modal is read; callers assert the cast result, since it may be empty.
    board.addImageButtonAction(nullptr);
    driver.advance(0.5); // the presentation's transition
    return ns::cast<ui::ImagePickerController>(board.modalViewController());
}

TEST_F(PhotoPicker, APickedPhotoBecomesATileWithThatPictureAndIsSaved)
{
    putPhoto("beach.png");
    showBoard();
    auto picker = openPicker(*board, driver);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_FALSE(picker->allowsEditing());
    // The board itself is the picker's delegate, which is how a pick reaches the board.
    EXPECT_EQ(picker->pickerDelegate(), std::static_pointer_cast<ui::ImagePickerControllerDelegate>(board));

    ns::LogCapture log;
    // The person taps the photo's row.
    ASSERT_TRUE(driver.press("beach.png"));
    driver.advance(0.5); // the picker's dismissal
    EXPECT_TRUE(log.contains("didFinishPickingMediaWithInfo"));
    EXPECT_EQ(board->modalViewController(), nullptr);
    auto background = board->mainTouchImageView();
    ASSERT_EQ(background->children().size(), 10u);
    auto tile = background->children().back();
    EXPECT_EQ(tiles().back(), tile);
    EXPECT_EQ(tile->parent(), background);
    EXPECT_EQ(tile->viewController(), board);
    // A photo tile carries neither a type nor parameters, unlike a contact tile, which is typed
    // "tel".
    EXPECT_EQ(tile->type(), std::nullopt);
    EXPECT_EQ(tile->parameters(), std::nullopt);
    EXPECT_EQ(tile->center(), cg::makePoint(160, 85));
    auto source = ui::Image::imageNamed("contact-withoutphoto.png");
    cg::Size size = source->size();
    // The width is fixed at 90 and the height keeps the source's proportions; a 200 by 100 source
    // would give a 90 by 45 tile.
    EXPECT_EQ(tile->frame().size, cg::makeSize(90, 90 * size.height / size.width));
    EXPECT_EQ(tile->origSize(), cg::makeRect(0, 0, 90, 90 * size.height / size.width));
    EXPECT_EQ(tile->imageName(), std::optional<std::string>("image001.png"));
    // The picture itself is written, pixel for pixel.
    auto written = ns::FileManager::contentsAtPath(ns::Sandbox::documentsPath() + "/image001.png");
    ASSERT_TRUE(written);
    // The stored file equals the PNG form of the source image, so it is the picture itself and not
    // a re-encoded thumbnail.
    EXPECT_TRUE(written->isEqual(*ui::ImagePNGRepresentation(source)));

    // Saved, the tile comes back at the next start.
    board->saveXML(nullptr);
    showBoard();
    ASSERT_EQ(board->mainTouchImageView()->children().size(), 10u);
    auto back = board->mainTouchImageView()->children().back();
    EXPECT_EQ(back->imageName(), std::optional<std::string>("image001.png"));
    EXPECT_EQ(back->center(), cg::makePoint(160, 85));
    ASSERT_TRUE(back->image());
    EXPECT_EQ(back->image()->size(), size);
}

TEST_F(PhotoPicker, TheSheetIsAFormSheetFromTheLibraryVersionThatHasThem)
{
    struct Case
    {
        double version;
        ui::ModalPresentationStyle style;
    } cases[] = {{478.52, ui::ModalPresentationStyle::FullScreen},
                 {478.61, ui::ModalPresentationStyle::FormSheet},
                 {550.52, ui::ModalPresentationStyle::FormSheet}};
    showBoard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ns::setCoreFoundationVersionNumber(c.version);
        auto picker = openPicker(*board, driver);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->modalPresentationStyle(), c.style);
        // Every case is cancelled, so the board ends with its nine default tiles and no tile is
        // added.
        picker->cancel();
        driver.advance(0.5);
        EXPECT_EQ(board->modalViewController(), nullptr);
    }
    EXPECT_EQ(board->mainTouchImageView()->children().size(), 9u);
}

TEST_F(PhotoPicker, APhotoThatCannotBeWrittenAddsNoTile)
{
    std::string path = putPhoto("beach.png");
    showBoard();
    std::string documents = ns::Sandbox::documentsPath();
    // Replacing the documents folder with a plain file makes every later write into it fail.
    ASSERT_TRUE(ns::FileManager::removeItemAtPath(documents));
    ASSERT_TRUE(ns::FileManager::writeAtomically(documents, std::string("x")));
    auto picker = openPicker(*board, driver);
    ASSERT_TRUE(picker);
    ns::LogCapture log;
    ui::AlertView::clearShownAlerts();
    // The pick itself is accepted; the failure shows up only once the image is written.
    EXPECT_TRUE(picker->pickPhotoAtPath(path));
    driver.advance(0.5);
    EXPECT_TRUE(log.contains("could not be written"));
    auto alerts = ui::AlertView::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Photo Not Saved");
    EXPECT_EQ(alerts[0]->message(),
              "The photo could not be saved: its folder is missing. No tile was added.");
    EXPECT_EQ(board->modalViewController(), nullptr);
    EXPECT_EQ(board->mainTouchImageView()->children().size(), 9u);
    // The plain file left at the documents path is removed at the end of the test.
    ASSERT_TRUE(ns::FileManager::removeItemAtPath(documents));
}

TEST_F(BoardScreen, TheTileScreensTurnTheBoardOverAndTheNewContactListSlidesUp)
{
    showBoard();
    auto tile = board->mainTouchImageView()->children()[0];
    struct Case
    {
        const char* name;
        std::function<void()> open;
        ui::ModalTransitionStyle style;
    } cases[] = {
        {"tile editor", [&] { board->presentTileEditor(tile); }, ui::ModalTransitionStyle::FlipHorizontal},
        {"people list for a tile", [&] { board->presentPeopleList(tile); },
         ui::ModalTransitionStyle::FlipHorizontal},
        {"people list for a new tile", [&] { board->addContactButtonAction(nullptr); },
         ui::ModalTransitionStyle::CoverVertical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(board->modalViewController());
        EXPECT_EQ(board->modalViewController()->modalTransitionStyle(), c.style);
        // The presentation and the dismissal take that transition's time.
        ns::TimeInterval duration = ui::ViewController::transitionDuration(c.style);
        // Advancing to 0.01 seconds short of the duration and then the last 0.01 checks that the
        // transition ends exactly when the style's duration is up.
        driver.advance(duration - 0.01);
        EXPECT_TRUE(board->isInTransition());
        driver.advance(0.01);
        EXPECT_FALSE(board->isInTransition());
        // The same dismissal call is used for all three screens, and its transition takes the same
        // time as the presentation.
        board->dismissSettingsView();
        driver.advance(duration - 0.01);
        EXPECT_TRUE(board->isInTransition());
        driver.advance(0.01);
        EXPECT_FALSE(board->isInTransition());
        EXPECT_EQ(board->modalViewController(), nullptr);
    }
}

} // namespace
