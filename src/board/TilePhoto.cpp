/*
 * Encodes a picked photo as PNG and writes it atomically under the documents folder. On any
 * failure it logs, shows an alert whose last sentence follows the caller's TilePhotoFailure, and
 * returns false, so the caller adds or changes no tile.
 */
#include "board/TilePhoto.h"

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Sandbox.h"
#include "foundation/WriteFailure.h"
#include "uikit/AlertView.h"
#include "uikit/Image.h"

bool writeTilePhoto(const ns::Ref<ui::Image>& photo, const std::string& name, TilePhotoFailure failure)
{
    // A null photo, or one that yields no PNG, skips the write and falls through to the alert with
    // error still null.
    auto png = photo ? ui::ImagePNGRepresentation(photo) : nullptr;
    ns::Ref<ns::Error> error;
    if (png && ns::FileManager::writeAtomically(ns::Sandbox::documentsPath() + "/" + name, *png, &error))
        return true;
    // A tile naming a photo that is not there would show the placeholder at the next start.
    ns::log("the photo for the tile could not be written: %@", error);
    ui::AlertView::create(std::string("Photo Not Saved"),
                          ns::format("The photo could not be saved: %s. %s", ns::whyNotWritten(error),
                                     failure == TilePhotoFailure::NoTileAdded
                                         ? "No tile was added."
                                         : "The tile was left as it was."),
                          nullptr, std::string("Close"))
        ->show();
    return false;
}
