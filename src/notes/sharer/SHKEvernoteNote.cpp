/*
 * Builds the note that a share item becomes: its title, tags, notebook, attributes, resources and
 * ENML mark-up. noteForItem starts from an SHKEvernoteItem's prepared note or from a new one and
 * fills in only what is missing. When the note has no content, contentForItem writes the mark-up
 * and adds the image and file resources. loadPreparedResources then fetches JPEG resources that
 * are known only by address. Each resource's data carries the MD5 of its body, and
 * enMediaTagWithResource names the resource by that same hash, which is how a media tag in the
 * mark-up points to its resource.
 */
#include "notes/sharer/SHKEvernoteNote.h"

#include "notes/calls/EDAMNoteStoreClient.h"
#include "notes/records/EDAMData.h"
#include "notes/records/EDAMNote.h"
#include "notes/records/EDAMNoteAttributes.h"
#include "notes/records/EDAMNotebook.h"
#include "notes/records/EDAMResource.h"
#include "notes/records/EDAMResourceAttributes.h"
#include "notes/sharer/SHKEvernoteItem.h"

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Escaping.h"
#include "foundation/Format.h"
#include "foundation/String.h"
#include "foundation/Text.h"
#include "foundation/URL.h"
#include "foundation/URLConnection.h"
#include "foundation/URLRequest.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKPlatformAdditions.h"
#include "system/Digest.h"
#include "uikit/Image.h"

#include <cmath>
#include <exception>

// Every content built here begins with this header, and contentForItem closes it with
// "</en-note>".
const char* const SHKEvernoteNote::ContentHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\">"
    "<en-note style=\"word-wrap: break-word; -webkit-nbsp-mode: space; -webkit-line-break: "
    "after-white-space;\">";

namespace {

// An absent text and an empty one count the same everywhere below.
bool isEmpty(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

bool isEmpty(const ns::Ref<ns::String>& text)
{
    return !text || text->str().empty();
}

// A data block of the bytes: the body, its length, and its MD5 as the body hash.
ns::Ref<EDAMData> dataWithBody(const ns::Ref<ns::Data>& body)
{
    auto data = ns::make<EDAMData>();
    // The media tag is named by the same hash of the same body, so the tag and its resource match.
    auto digest = cc::md5(body->view());
    data->setBodyHash(ns::Data::make(std::move(digest)));
    data->setSize(static_cast<int32_t>(body->length()));
    data->setBody(body);
    return data;
}

// A resource holding the bytes as its data and its recognition data.
ns::Ref<EDAMResource> resourceWithBody(const ns::Ref<ns::Data>& body, const std::optional<std::string>& mime)
{
    auto resource = ns::make<EDAMResource>();
    auto data = dataWithBody(body);
    resource->setData(data);
    // The same data block also serves as the recognition data.
    resource->setRecognition(data);
    // Without a MIME type the resource gets none.
    resource->setMime(mime ? ns::String::make(*mime) : nullptr);
    return resource;
}

// The mark-up of the item's title, address, text, image and file; resources made for the image and the
// file are added to the list, and the address becomes the attributes' source.
std::string contentForItem(const SHKItem& item, ns::MutableArray& resources, EDAMNoteAttributes& attributes)
{
    std::string content = SHKEvernoteNote::ContentHeader;
    std::string url = item.URL() ? item.URL()->absoluteString() : std::string();
    std::string title = SHKEvernoteNote::escapedForMarkup(item.title().value_or(""));
    // With an address, the title becomes a linked heading followed by the link on its own line;
    // for example, title "A" and address "u" give an h1 link to "u" and then a paragraph linking
    // "u". Without an address, a title alone becomes a plain heading.
    if (!url.empty()) {
        std::string link = SHKEvernoteNote::escapedForMarkup(url);
        if (!title.empty())
            content += "<h1><a href=\"" + link + "\">" + title + "</a></h1>";
        content += "<p><a href=\"" + link + "\">" + link + "</a></p>";
        // The source address is stored unescaped because it is an attribute value, not mark-up.
        attributes.setSourceURL(ns::String::make(url));
    } else if (!title.empty()) {
        content += "<h1>" + title + "</h1>";
    }
    if (!isEmpty(item.text()))
        content +=
            "<p>" + SHKEvernoteNote::escapedForMarkup(SHKPlainTextFromHTML(*item.text(), true)) + "</p>";
    if (item.image()) {
        // The image is re-encoded as a JPEG at quality 0.6; when encoding fails, the image is left
        // out of both the content and the resources.
        if (auto jpeg = ui::ImageJPEGRepresentation(item.image(), 0.6f)) {
            auto resource = resourceWithBody(jpeg, std::string("image/jpeg"));
            resources.addObject(resource);
            cg::Size size = item.image()->size();
            content +=
                "<p>" + SHKEvernoteNote::enMediaTagWithResource(*resource, size.width, size.height) + "</p>";
        }
    }
    if (item.data()) {
        auto resource = resourceWithBody(item.data(), item.mimeType());
        resources.addObject(resource);
        // A file has no known size, so 0 by 0 leaves the size attributes off its tag.
        content += "<p>" + SHKEvernoteNote::enMediaTagWithResource(*resource, 0, 0) + "</p>";
    }
    content += "</en-note>";
    return content;
}

// Resources of a prepared note that name a JPEG image by address only: the image is loaded and placed
// where the note's mark-up shows it as an img tag. One that cannot be loaded stays as it is.
void loadPreparedResources(EDAMNote& note, const ns::MutableArray& resources)
{
    for (std::size_t i = 0; i < resources.count(); ++i) {
        try {
            auto resource = ns::cast<EDAMResource>(resources.objectAtIndex(i));
            // Only resources that have attributes but no data yet are candidates, so one that is
            // already loaded is never fetched again.
            if (!resource || resource->data() || !resource->attributes())
                continue;
            auto source = resource->attributes()->sourceURL();
            if (isEmpty(source) || !resource->mime() || resource->mime()->str() != "image/jpeg")
                continue;
            auto address = ns::URL::withString(source->str());
            if (!address)
                continue;
            // A picture on the web, loaded as a page's picture is: it may be served from another host.
            auto request = ns::MutableURLRequest::requestWithURL(address);
            request->setAllowsRedirectsToOtherOrigins(true);
            // The request is synchronous and blocks the sender's background thread until the reply
            // arrives or fails.
            auto bytes = ns::URLConnection::sendSynchronousRequest(request, nullptr, nullptr);
            // Bytes that do not decode as an image leave the resource as it was.
            auto image = bytes ? ui::Image::imageWithData(bytes) : nullptr;
            if (!image)
                continue;
            auto data = dataWithBody(bytes);
            resource->setData(data);
            resource->setRecognition(data);
            if (auto content = note.content()) {
                std::string text = content->str();
                cg::Size size = image->size();
                std::string tag = "<img src=\"";
                tag += source->str();
                tag += "\" />";
                // Only an img tag written exactly as '<img src="address" />' is replaced; any
                // other spelling stays in the content. The new tag's hash comes from the data set
                // just above.
                text = ns::replaceAll(
                    text, tag, SHKEvernoteNote::enMediaTagWithResource(*resource, size.width, size.height));
                note.setContent(ns::String::make(std::move(text)));
            }
        } catch (const std::exception&) {
            // One resource that cannot be prepared does not stop the others or the note.
        }
    }
}

} // namespace

std::string SHKEvernoteNote::escapedForMarkup(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ns::appendXMLEscaped(out, text, true);
    return out;
}

// Only ASCII white space splits tags: "a  b\tc " gives "a", "b" and "c".
std::vector<std::string> SHKEvernoteNote::tagNames(std::string_view tags)
{
    std::vector<std::string> names;
    std::string current;
    for (char c : tags) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!current.empty())
                names.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        names.push_back(std::move(current));
    return names;
}

std::string SHKEvernoteNote::enMediaTagWithResource(const EDAMResource& resource, float width, float height)
{
    std::string size;
    // %.0f rounds each side: width 320.4 and height 240.6 give 'height="241" width="320" '.
    if (width > 0 && height > 0)
        size = ns::format("height=\"%.0f\" width=\"%.0f\" ", height, width);
    auto data = resource.data();
    auto body = data ? data->body() : nullptr;
    // A resource with no data or body gets the hash of empty bytes.
    std::string hash = md5(body ? *body : ns::Data());
    std::string mime = resource.mime() ? resource.mime()->str() : std::string();
    return "<en-media type=\"" + escapedForMarkup(mime) + "\" " + size + "hash=\"" + hash + "\"/>";
}

ns::Ref<EDAMNotebook>
SHKEvernoteNote::defaultNoteBookFromNoteStore(EDAMNoteStore& noteStore,
                                              const std::optional<std::string>& authenticationToken)
{
    // When the store returns no list, there is no default notebook.
    auto notebooks = noteStore.listNotebooks(authenticationToken);
    if (!notebooks)
        return nullptr;
    for (std::size_t i = 0; i < notebooks->count(); ++i) {
        auto notebook = ns::cast<EDAMNotebook>(notebooks->objectAtIndex(i));
        if (notebook && notebook->defaultNotebook())
            return notebook;
    }
    return nullptr;
}

ns::Ref<EDAMNote> SHKEvernoteNote::noteForItem(const ns::Ref<SHKItem>& item, EDAMNoteStore& noteStore,
                                               const std::optional<std::string>& authenticationToken,
                                               double now)
{
    ns::Ref<EDAMNote> note;
    auto resources = ns::MutableArray::make();
    auto prepared = ns::cast<SHKEvernoteItem>(item);
    // The prepared note's resources are copied, so they are changed only through the copy and are
    // put back onto the note at the end.
    if (prepared && (note = prepared->note())) {
        if (auto own = note->resources())
            resources = own->mutableCopy();
    } else {
        note = ns::make<EDAMNote>();
    }

    auto attributes =
        note->attributesIsSet() && note->attributes() ? note->attributes() : ns::make<EDAMNoteAttributes>();
    // A source address the prepared note already has is kept over the item's.
    if (isEmpty(attributes->sourceURL()) && item->URL())
        attributes->setSourceURL(ns::String::make(item->URL()->absoluteString()));

    if (isEmpty(note->notebookGuid())) {
        // Without a default notebook the service puts the note in its own default.
        if (auto notebook = defaultNoteBookFromNoteStore(noteStore, authenticationToken))
            note->setNotebookGuid(notebook->guid());
    }

    // The item's title wins over a prepared one; "Untitled" is used only when neither has a title.
    if (!isEmpty(item->title()))
        note->setTitle(ns::String::make(*item->title()));
    else if (isEmpty(note->title()))
        note->setTitle(ns::String::make(SHKLookupLocalizedText("Untitled")));

    // Tags come from the item only when the note has none; tags made only of white space leave the
    // note's tags unset.
    if ((!note->tagNames() || note->tagNames()->count() == 0) && !isEmpty(item->tags())) {
        auto names = ns::MutableArray::make();
        for (auto& name : tagNames(*item->tags()))
            names->addObject(ns::String::make(std::move(name)));
        if (names->count() > 0)
            note->setTagNames(names);
    }

    // A prepared note's own content is kept as it is, and then the item's image and file are not
    // added.
    if (isEmpty(note->content()))
        note->setContent(ns::String::make(contentForItem(*item, *resources, *attributes)));

    // This runs after the content is settled, so that img tags in prepared content can be
    // replaced.
    loadPreparedResources(*note, *resources);

    note->setResources(resources);
    note->setAttributes(attributes);
    // Fractions of a second are dropped before converting to milliseconds: now 12.7 gives 12000.
    note->setCreated(static_cast<int64_t>(std::trunc(now)) * 1000);
    return note;
}
