#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/PropertyList.h"

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Reads any bytes as a property list; whatever reads must write well-formed XML, which any XML reader reads
// (libxml2 here, strictly, not the lenient property-list library), and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ns::Ref<ns::Error> error;
    ns::Id value = ns::PropertyList::propertyListWithData(bytes, &error);
    if (!value) {
        if (!error)
            std::abort();
        return 0;
    }
    auto xml = ns::PropertyList::dataWithPropertyList(value, &error);
    if (!xml)
        std::abort();
    // No recovery; only the depth limit is lifted, since a property list may nest deeper than libxml2's
    // default allows.
    xmlDocPtr document =
        xmlReadMemory(reinterpret_cast<const char*>(xml->data()), static_cast<int>(xml->length()), nullptr,
                      "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!document)
        std::abort();
    xmlFreeDoc(document);
    ns::Id again = ns::PropertyList::propertyListWithData(*xml, &error);
    if (!again)
        std::abort();
    return 0;
}
