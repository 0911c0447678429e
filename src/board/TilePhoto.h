#pragma once

#include "foundation/Object.h"

#include <string>

namespace ui {
class Image;
} // namespace ui

// What became of the tile when its photo could not be written, for the user.
enum class TilePhotoFailure {
    NoTileAdded,   // a new tile was to show the photo
    TileUnchanged, // a tile on the board was to show it
};

// Writes a picked photo as PNG, atomically, to the tile image file `name` in the documents folder. A photo
// that cannot be written is told to the user, with why and what became of the tile: otherwise the pick
// would do nothing without a word.
bool writeTilePhoto(const ns::Ref<ui::Image>& photo, const std::string& name, TilePhotoFailure failure);
