// Random "main.xml" files read into a board's tiles, which are then written back as the board file's text.
// The file is written plainly and the board's text is not written at all: two atomic writes flushed to
// disk, and a whole board screen built around the file, took almost all of each run.
#include "board/BoardFile.h"
#include "board/TouchImageView.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "testing/TemporaryHome.h"
#include "uikit/Image.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static testkit::TemporaryHome home;
    static ns::ManualClockScope clock;
    static ns::LogCapture quiet;
    static auto board = [] {
        ui::Image::setResourcePath(VELMO_RESOURCES);
        return BoardFile::create([](cg::Rect frame) { return TouchImageView::create(frame); });
    }();
    quiet.clear();
    std::ofstream(BoardFile::path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (auto background = board->read())
        BoardFile::textOfBoard(*background);
    else // set aside: cleared, or the folder fills up
        ns::FileManager::removeItemAtPath(BoardFile::path() + ".unreadable");
    return 0;
}
