/*
 * Wraps a libxml2 document as a DDXMLDocument. It parses text, data or a read callback with fixed
 * parser options, builds a new document around a root element, and reads or changes the document's
 * root, version and standalone flag. Each parse sets up the thread, reads with libxml2, decodes
 * namespace URIs, then wraps the result through nodeWithDocPrimitive. nodeWithDocPrimitive refuses
 * anything that is not a document node. Parsed and new documents free their libxml2 tree when the
 * wrapper is deallocated.
 */
#include "ddxml/DDXMLDocument.h"

#include "ddxml/DDXMLElement.h"
#include "ddxml/DDXMLRecord.h"
#include "ddxml/DDXMLTree.h"

#include "foundation/Exception.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <climits>

using ddxml::chars;
using ddxml::text;

namespace {

// Never the network, never an external DTD or entity, entity references left as references (libxml2
// bounds what checking them may expand), no blank text between elements, and names owned by the nodes
// rather than by a dictionary of the document, so that a detached subtree outlives it.
constexpr int SafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NODICT;
// initWithReadIO strips these bits from the caller's options because they would expand entities,
// load DTDs or included files, lift parser limits or ignore the declared encoding.
constexpr int UnsafeParseOptions = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                                   XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE | XML_PARSE_HUGE |
                                   XML_PARSE_IGNORE_ENC;

} // namespace

ns::Ref<DDXMLDocument> DDXMLDocument::nodeWithDocPrimitive(xmlDocPtr doc, bool freeOnDealloc)
{
    // A null pointer or a node of another kind, such as an element, gives nothing rather than a
    // wrongly typed wrapper.
    if (!doc || doc->type != XML_DOCUMENT_NODE)
        return nullptr;
    return ns::make<DDXMLDocument>(DDXMLRecord::forPrimitive(doc), freeOnDealloc);
}

ns::Ref<DDXMLDocument> DDXMLDocument::initWithDocPrimitive(xmlDocPtr doc, bool freeOnDealloc)
{
    return nodeWithDocPrimitive(doc, freeOnDealloc);
}

// The generic node constructors stop with an assertion, so a document can only be built from a
// document pointer whose type has been checked.
ns::Ref<DDXMLNode> DDXMLDocument::nodeWithPrimitive(void*, bool)
{
    ns::assertionFailed(__FILE__, __LINE__, "Use nodeWithDocPrimitive:freeOnDealloc:");
}

ns::Ref<DDXMLNode> DDXMLDocument::initWithPrimitive(void*, bool)
{
    ns::assertionFailed(__FILE__, __LINE__, "Use initWithDocPrimitive:freeOnDealloc:");
}

ns::Ref<DDXMLDocument> DDXMLDocument::parseBytes(const char* bytes, std::size_t length, Encoding encoding,
                                                 ns::Ref<ns::Error>* error)
{
    DDXMLRecord::setUpThread();
    // Empty input fails with code 0 before libxml2 is called.
    if (!bytes || length == 0) {
        ns::setError(error, ns::Error::make(DDXMLErrorDomain, 0));
        return nullptr;
    }
    xmlDocPtr doc = nullptr;
    // xmlReadMemory takes an int length. Longer input is not read, so doc stays null and the call
    // fails with code 1.
    if (length <= static_cast<std::size_t>(INT_MAX)) {
        bool utf8 = encoding == Encoding::Utf8;
        // For UTF-8 the encoding is named and XML_PARSE_IGNORE_ENC makes libxml2 disregard the
        // declaration. For Declared, a null encoding lets libxml2 detect it from the declaration
        // or the first bytes.
        doc = xmlReadMemory(bytes, static_cast<int>(length), nullptr, utf8 ? "UTF-8" : nullptr,
                            SafeParseOptions | (utf8 ? XML_PARSE_IGNORE_ENC : 0));
    }
    if (!doc) {
        ns::setError(error, ns::Error::make(DDXMLErrorDomain, 1));
        return nullptr;
    }
    ddxml::decodeParsedNamespaceURIs(doc);
    return nodeWithDocPrimitive(doc, true);
}

ns::Ref<DDXMLDocument> DDXMLDocument::initWithXMLString(const std::string& text, unsigned,
                                                        ns::Ref<ns::Error>* error)
{
    // A string's bytes are UTF-8 already. Decoded as its declaration says, text could turn into mark-up
    // that no look at the bytes sees (in UTF-7, "+ADw-" is "<").
    return parseBytes(text.data(), text.size(), Encoding::Utf8, error);
}

ns::Ref<DDXMLDocument> DDXMLDocument::initWithData(const ns::Ref<ns::Data>& data, unsigned,
                                                   ns::Ref<ns::Error>* error)
{
    // A null data object takes the empty-input path and fails with code 0.
    if (!data)
        return parseBytes(nullptr, 0, Encoding::Declared, error);
    return parseBytes(reinterpret_cast<const char*>(data->data()), data->length(), Encoding::Declared, error);
}

ns::Ref<DDXMLDocument> DDXMLDocument::initWithReadIO(xmlInputReadCallback read, xmlInputCloseCallback close,
                                                     void* context, unsigned options,
                                                     ns::Ref<ns::Error>* error)
{
    DDXMLRecord::setUpThread();
    xmlDocPtr doc = nullptr;
    if (read) {
        // The caller's bits, minus the unsafe ones, plus the safe ones. For example,
        // XML_PARSE_NOENT | XML_PARSE_NOCDATA keeps only NOCDATA, then gains NONET, NOBLANKS and
        // NODICT.
        int safe = (static_cast<int>(options) & ~UnsafeParseOptions) | SafeParseOptions;
        doc = xmlReadIO(read, close, context, nullptr, nullptr, safe);
    } else if (close) {
        close(context);
    }
    if (!doc) {
        ns::setError(error, ns::Error::make(DDXMLErrorDomain, 1));
        return nullptr;
    }
    ddxml::decodeParsedNamespaceURIs(doc);
    return nodeWithDocPrimitive(doc, true);
}

ns::Ref<DDXMLDocument> DDXMLDocument::initWithRootElement(const ns::Ref<DDXMLElement>& element)
{
    DDXMLRecord::setUpThread();
    auto document = nodeWithDocPrimitive(xmlNewDoc(chars("1.0")), true);
    // If xmlNewDoc fails, nothing is wrapped and nothing is returned.
    if (document && element)
        document->setRootElement(element);
    return document;
}

ns::Ref<DDXMLElement> DDXMLDocument::rootElement() const
{
    return DDXMLElement::nodeWithElementPrimitive(xmlDocGetRootElement(docPtr()), false);
}

void DDXMLDocument::setRootElement(const ns::Ref<DDXMLNode>& element)
{
    xmlDocPtr doc = docPtr();
    NS_ASSERT(element && !element->hasParent(),
              "Cannot set a root element that has a parent; detach or copy first");
    NS_ASSERT(element->kind() == XML_ELEMENT_NODE, "The root of a document must be an element");
    xmlNodePtr old = xmlDocSetRootElement(doc, element->nodePtr());
    // The tree now belongs to the document, so the element's handle must not free it.
    element->setOwned(false);
    // With no former root, or when the same element is set again, there is nothing to release.
    if (!old || old == element->nodePtr())
        return;
    if (DDXMLRecord::isHeld(old)) {
        // Someone still holds the former root: it becomes theirs, as after a detach.
        ddxml::makeSelfContained(old, doc);
        DDXMLRecord::forPrimitive(old)->setOwned(true);
        return;
    }
    xmlFreeNode(old);
}

std::optional<std::string> DDXMLDocument::version() const
{
    return text(docPtr()->version);
}

void DDXMLDocument::setVersion(const std::optional<std::string>& version)
{
    xmlDocPtr doc = docPtr();
    // The copy uses libxml2's allocator because the document later frees the version with xmlFree.
    xmlChar* copy = version ? xmlStrdup(chars(*version)) : nullptr;
    xmlFree(const_cast<xmlChar*>(doc->version));
    doc->version = copy;
}

bool DDXMLDocument::hasDocumentType() const
{
    return docPtr()->intSubset || docPtr()->extSubset;
}

bool DDXMLDocument::isStandalone() const
{
    // Only the value 1 counts as standalone. libxml2's other values, for no declaration or no
    // standalone attribute, read as false.
    return docPtr()->standalone == 1;
}

void DDXMLDocument::setStandalone(bool standalone)
{
    docPtr()->standalone = standalone ? 1 : 0;
}

ns::Ref<ns::Data> DDXMLDocument::XMLDataWithOptions(unsigned options) const
{
    // Serializes to a string first, then wraps that string's bytes as data.
    return ns::Data::withString(XMLStringWithOptions(options));
}
