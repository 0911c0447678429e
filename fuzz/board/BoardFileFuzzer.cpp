// Random "main.xml" files read into a board's tiles, whose text is then written and read back: a board that
// velmo would save must read back as the same board, or the next start would lose it. The file is written
// plainly, not atomically, and no board screen is built around it: two atomic writes flushed to disk, and a
// whole board screen, took almost all of each run.
#include "board/BoardFile.h"
#include "board/TouchImageView.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "testing/TemporaryHome.h"
#include "uikit/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

void writePlainly(std::string_view bytes)
{
    std::ofstream(BoardFile::path(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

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
    writePlainly(std::string_view(reinterpret_cast<const char*>(data), size));
    auto background = board->read();
    if (!background) { // set aside: cleared, or the folder fills up
        ns::FileManager::removeItemAtPath(BoardFile::path() + ".unreadable");
        return 0;
    }
    // What the writer would save, read back: the same board, written the same again.
    std::string saved = BoardFile::textOfBoard(*background);
    if (BoardFile::problemOfText(saved))
        return 0; // not saved: the file as last saved stays
    writePlainly(saved);
    auto again = board->read();
    if (!again) {
        ns::FileManager::removeItemAtPath(BoardFile::path() + ".unreadable");
        fail("a board that would be saved is not read back", saved);
    }
    if (BoardFile::textOfBoard(*again) != saved)
        fail("a board that would be saved reads back as another board", saved);
    return 0;
}
