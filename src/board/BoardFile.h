#pragma once

#include "foundation/Object.h"
#include "graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class DDXMLElement;
class TouchImageView;
namespace ns {
class Error;
} // namespace ns

// The board file "main.xml": one "floor" element per tile, the background tile at the root.
class BoardFile : public ns::Object
{
public:
    // Makes an empty tile of the board the file is read into.
    using TileMaker = std::function<ns::Ref<TouchImageView>(cg::Rect frame)>;
    static ns::Ref<BoardFile> create(TileMaker makeTile)
    {
        return ns::Factory<BoardFile>::make(std::move(makeTile));
    }

    static std::string path(); // Documents/main.xml

    static ns::Ref<DDXMLElement> xmlFromTouchImageView(const TouchImageView& tile);
    // A tile whose image cannot be found (or whose image name is a path) shows `fallbackImage` and keeps
    // its stored image name.
    ns::Ref<TouchImageView>
    touchImageViewFromXml(const DDXMLElement& element,
                          const char* fallbackImage = "contact-placeholder.png") const;

    // The background tile with the board's tiles as its children; nothing when there is no file or it
    // cannot be read (it is then set aside under a new name, or, failing that, never written over).
    ns::Ref<TouchImageView> read();
    // The largest board file that is read, far beyond any real board (999 tiles make about half a
    // megabyte); nothing larger is written.
    static constexpr uint64_t MaxFileSize = 8u << 20;

    enum class Written {
        Saved,
        KeptUnreadable, // the unreadable file that could not be set aside stays
        TooLarge,       // written, the board would be larger than MaxFileSize
        Refused,        // written, the board would not be read back for another reason
        Failed,         // the file could not be written
    };
    // The board under `background`, written atomically, unless what would be written is not what the
    // reader reads: the file then stays as it was. A write that failed gives its error.
    Written write(const TouchImageView& background, ns::Ref<ns::Error>* error = nullptr);
    // What `write` writes.
    static std::string textOfBoard(const TouchImageView& background);
    // What makes a board file's text one that is not read, checked before the parse: the reader refuses
    // it, and the writer never writes it, so that a board saved is a board read back.
    static std::optional<std::string> problemOfText(std::string_view text);
    // Whether the last read found a file it could neither read nor set aside, which no write replaces.
    bool keepsUnreadableFile() const { return m_keepUnreadableFile; }
    // The name ("main.xml.unreadable" and on) under which the last read set aside a file it could not read.
    const std::optional<std::string>& setAsideAs() const { return m_setAsideAs; }

    std::string className() const override { return "BoardFile"; }

protected:
    explicit BoardFile(TileMaker makeTile);
    friend ns::Factory<BoardFile>;

private:
    TileMaker m_makeTile;
    // An unreadable board file that could not be set aside is never written over.
    bool m_keepUnreadableFile = false;
    std::optional<std::string> m_setAsideAs;
};
