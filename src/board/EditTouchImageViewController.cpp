/*
 * A grouped settings table that edits one tile's action. Section 0 chooses a type, and section 1
 * shows either the address field for "http" or a person picker row for "tel". A type choice goes
 * out to a pushed SelectionListViewController and comes back through selectionListViewController.
 * A person choice comes back through peopleListViewController, which stores the photo and makes
 * the tile call the picked number. The typed address is written into the tile's parameters on
 * return, at the end of editing, before a type change and when the view disappears.
 */
#include "board/EditTouchImageViewController.h"

#include "board/ChoiceCell.h"
#include "board/DesignPart.h"
#include "board/KPhoneNumber.h"
#include "board/PeopleListViewController.h"
#include "board/TilePhoto.h"
#include "board/TouchImageView.h"
#include "board/VelmoAppDelegate.h"
#include "board/VelmoViewController.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Sandbox.h"
#include "foundation/String.h"
#include "uikit/Image.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/NavigationItem.h"
#include "uikit/TabBarController.h"
#include "uikit/TabBarItem.h"
#include "uikit/TableView.h"

#include <algorithm>

namespace {

std::string localized(std::string_view key)
{
    return ns::Bundle::main()->localizedString(key, "");
}

// Removes only the plain space character: "555 010 0199" becomes "5550100199", while dashes, tabs
// and brackets stay.
std::string withoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

} // namespace

// The navigation bar's title view is an empty label, shown in place of the title text that the tab
// bar item uses.
EditTouchImageViewController::EditTouchImageViewController()
    : ui::TableViewController(ui::TableViewStyle::Grouped)
{
    setTitle(localized("Settings"));
    setTabBarItem(ui::TabBarItem::create(localized("Settings"), ui::Image::imageNamed("edit.png"), 0));
    auto label = ui::Label::create();
    label->setText(std::string());
    navigationItem()->setTitleView(label);
}

// Gives an empty string both when no tile is set and when the tile has no type. An empty type is
// not "none": the table then shows two sections, with no rows in the second.
std::string EditTouchImageViewController::tileType() const
{
    return m_touchImage ? m_touchImage->type().value_or("") : std::string();
}

// The cells are built once here and handed out by tableViewCellForRowAtIndexPath.
// updateEnabledControls returns early until m_typeCell exists, so it only takes effect after these
// lines.
void EditTouchImageViewController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    // These two lists are parallel. Index 1 shows "Webrequest" and stores the code "http", so a
    // chosen index is turned into a code through m_typeIndex.
    m_typeValue = {localized("None"), localized("Webrequest"), localized("Phone Call")};
    m_typeIndex = {"none", "http", "tel"};
    m_typeCell = ChoiceCell::create(localized("Type"), m_typeValue, 0);
    m_urlCell = KTextFieldCell::create();
    m_urlCell->textLabel()->setText(localized("URL"));
    m_urlCell->setTextFieldCellDelegate(self<EditTouchImageViewController>());
    m_telSel = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::nullopt);
    m_telSel->textLabel()->setText(localized("Select"));
    m_telSel->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    updateEnabledControls();
    DesignPart::makeHeaderForSettingsViewNavigator(*this);
}

// The address is stored before the superclass runs, so the tile already holds it when the view
// goes away.
void EditTouchImageViewController::viewWillDisappear(bool animated)
{
    storeTypedAddress();
    ui::TableViewController::viewWillDisappear(animated);
}

// Selects the choice whose code matches the tile's type. An empty or unknown type matches nothing,
// and the previous selection stays. The field is filled from the tile's parameters only for
// "http".
void EditTouchImageViewController::updateEnabledControls()
{
    if (!m_typeCell)
        return;
    std::string type = tileType();
    for (std::size_t i = 0; i < m_typeIndex.size(); ++i)
        if (m_typeIndex[i] == type)
            m_typeCell->setSelectedIndex(static_cast<int32_t>(i));
    if (type == "http" && m_touchImage)
        m_urlCell->textField()->setText(m_touchImage->parameters().value_or(""));
}

void EditTouchImageViewController::storeTypedAddress()
{
    // Only a web request's address lives in the field; other types keep their parameters.
    if (m_urlCell && m_touchImage && tileType() == "http")
        m_touchImage->setParameters(m_urlCell->textField()->text());
}

// Defers to the board when there is one. Otherwise it looks in Documents for the first missing
// name: with image001.png and image002.png present it gives "image003.png". Past 999 the number
// grows to four digits.
std::string EditTouchImageViewController::NextImageAvailable() const
{
    auto app = VelmoAppDelegate::delegate();
    if (app && app->viewController())
        return app->viewController()->NextImageAvailable();
    std::string folder = ns::Sandbox::documentsPath() + "/";
    for (int n = 1;; ++n) {
        std::string name = ns::format("image%03d.png", n);
        if (!ns::FileManager::fileExistsAtPath(folder + name))
            return name;
    }
}

// Only "none" gives a single section; every other value, including an empty type, gives two.
long EditTouchImageViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return tileType() == "none" ? 1 : 2;
}

// Section 1 has one row for "http" (the address field) or "tel" (the picker row), and none
// otherwise.
long EditTouchImageViewController::tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section)
{
    if (section == 0)
        return 1;
    if (section == 1) {
        std::string type = tileType();
        return type == "http" || type == "tel" ? 1 : 0;
    }
    return 0;
}

// Hands out the prebuilt cells. Any row other than 0, or a type with no parameter row, gets no
// cell.
ns::Ref<ui::TableViewCell>
EditTouchImageViewController::tableViewCellForRowAtIndexPath(ui::TableView&, const ns::IndexPath& indexPath)
{
    if (indexPath.row() != 0)
        return nullptr;
    if (indexPath.section() == 0)
        return m_typeCell;
    if (indexPath.section() == 1) {
        std::string type = tileType();
        if (type == "http")
            return m_urlCell;
        if (type == "tel")
            return m_telSel;
    }
    return nullptr;
}

std::optional<std::string> EditTouchImageViewController::tableViewTitleForHeaderInSection(ui::TableView&,
                                                                                          std::size_t section)
{
    if (section == 0)
        return localized("Type");
    if (section == 1)
        return localized("Parameters");
    return std::nullopt;
}

// Section 1's footer shows the bundle's CFBundleVersion value.
std::optional<std::string> EditTouchImageViewController::tableViewTitleForFooterInSection(ui::TableView&,
                                                                                          std::size_t section)
{
    if (section == 0)
        return std::string();
    if (section == 1) {
        auto version = ns::Bundle::main()->objectForInfoDictionaryKey("CFBundleVersion");
        return ns::format("Norvak v%@", version);
    }
    return std::nullopt;
}

// The type list carries the tapped index path as its reference, which selectionListViewController
// checks for section 0. The people list gets the reference "1" and a selected index of -1, so any
// row it offers counts as a new pick. Without a navigation controller, nothing is pushed.
void EditTouchImageViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                    const ns::IndexPath& indexPath)
{
    auto* navigation = navigationController();
    if (indexPath.section() == 0) {
        auto list = SelectionListViewController::create(ui::TableViewStyle::Grouped);
        list->setSubtitle(localized("Type"));
        list->setItems(m_typeCell->choices());
        list->setSelectedIndex(m_typeCell->selectedIndex());
        list->setDelegate(self<EditTouchImageViewController>());
        list->setReference(ns::IndexPath::forRow(indexPath.row(), indexPath.section()));
        if (navigation)
            navigation->pushViewController(list, true);
    } else if (indexPath.section() == 1 && indexPath.row() == 0 && tileType() == "tel") {
        auto list = PeopleListViewController::create(ui::TableViewStyle::Grouped);
        list->setSelectedIndex(-1);
        list->setDelegate(self<EditTouchImageViewController>());
        list->setReference("1");
        if (navigation)
            navigation->pushViewController(list, true);
    }
}

// Ignores any reference that is not a section 0 index path and any index outside the codes. The
// table is reloaded because the number of sections and rows depends on the new type.
void EditTouchImageViewController::selectionListViewController(SelectionListViewController&,
                                                               int32_t selectedIndex, const ns::Id& reference)
{
    auto path = ns::cast<ns::IndexPath>(reference);
    if (!path || path->section() != 0)
        return;
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= m_typeIndex.size())
        return;
    // An address still being typed belongs to the type it was typed for.
    storeTypedAddress();
    const std::string& code = m_typeIndex[static_cast<std::size_t>(selectedIndex)];
    ns::log("type: %@", code);
    if (m_touchImage)
        m_touchImage->setType(code);
    m_typeCell->setSelectedIndex(selectedIndex);
    updateEnabledControls();
    tableView()->reloadData();
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// Unlike storeTypedAddress, this does not check the type. The field is only offered for "http",
// though.
void EditTouchImageViewController::textFieldCellWillReturn(KTextFieldCell& cell)
{
    if (&cell == m_urlCell.get()) {
        if (m_touchImage)
            m_touchImage->setParameters(cell.textField()->text());
        cell.textField()->resignFirstResponder();
    }
    updateEnabledControls();
}

// The URL cell is the only cell that edits a value kept on the tile.
void EditTouchImageViewController::textFieldCellDidEndEditing(KTextFieldCell& cell)
{
    if (&cell == m_urlCell.get())
        storeTypedAddress();
}

// The photo is written under the next free name first; if that fails, the tile is left as it was.
// The number loses its spaces: "555 0100" becomes "tel:5550100". The list sets pickedEntry only
// for the length of this callback, so the entry can be read here.
void EditTouchImageViewController::peopleListViewController(PeopleListViewController* controller,
                                                            const ns::Ref<ui::Image>& photo, int,
                                                            const std::string&, const std::string& phone,
                                                            const std::string&)
{
    if (!m_touchImage || !photo)
        return;
    std::string name = NextImageAvailable();
    if (!writeTilePhoto(photo, name, TilePhotoFailure::TileUnchanged))
        return;
    m_touchImage->setImage(photo);
    m_touchImage->setImageName(name);
    m_touchImage->setType(std::string("tel"));
    m_touchImage->setParameters(ns::format("tel:%@", withoutSpaces(phone)));
    // The tile now stands for the picked person: name, label and record, as a pick from the board does.
    if (controller && controller->pickedEntry())
        PeopleListViewController::labelTileWithEntry(*m_touchImage, *controller->pickedEntry());
    m_touchImage->layoutSubviews();
}
