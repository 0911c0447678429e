/*
 * Registers a bookmark sharer for Pinboard that signs in by putting the username and password into
 * the service address itself. loginCheck tries the post-listing call with the credentials typed
 * into the form. shareRequest sends the add-bookmark call with the stored credentials and a query
 * built from the item. loginRefusal and shareFailure turn failed replies into localized text.
 */
#include "webservices/sharers/pinboard/SHKPinboard.h"

#include "foundation/Dictionary.h"
#include "foundation/URL.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "webservices/sharers/common/SHKServiceSupport.h"

namespace {

// Configuration key for the service's base address, which both requests start from.
constexpr const char* BaseKey = "pinboardAPIURL";

} // namespace

void SHKPinboard::registerClass()
{
    registerService<SHKPinboard>("SHKPinboard", "Pinboard", "Create an account at %@", "http://pinboard.in");
}

std::optional<std::vector<ns::Ref<SHKFormFieldSettings>>>
SHKPinboard::shareFormFieldsForType(SHKShareType type)
{
    return SHKBookmarkShareFormFields(type, item());
}

SHKLoginServiceSharer::ServiceRequest SHKPinboard::loginCheck(const ns::Dictionary& values) const
{
    // Named a POST, but without a body the request goes out as a GET, as the service's read calls are.
    return {SHKServiceURLWithCredentials(BaseKey, values.stringForKey("username").value_or(""),
                                         values.stringForKey("password").value_or(""), "/v1/posts/get"),
            std::nullopt, "POST"};
}

std::optional<std::string> SHKPinboard::loginRefusal(const SHKRequest& request) const
{
    // Only a 401 is read as refused credentials; every other failed reply gets the generic service
    // error.
    if (request.statusCode() == 401)
        return SHKLookupLocalizedText("Invalid email or password.");
    return SHKLookupLocalizedText("The service encountered an error. Please try again later.");
}

SHKLoginServiceSharer::ServiceRequest SHKPinboard::shareRequest()
{
    std::string path = "/v1/posts/add?";
    // The item must be set here, since it is dereferenced; its fields follow the '?' under the
    // query names "description" and "extended".
    path += SHKBookmarkQuery(*item(), "description", "extended");
    // The credentials come from the stored auth values rather than a form, and a missing one
    // becomes an empty string.
    return {SHKServiceURLWithCredentials(BaseKey, getAuthValueForKey("username").value_or(""),
                                         getAuthValueForKey("password").value_or(""), path),
            std::nullopt, "GET"};
}

std::string SHKPinboard::shareFailure(const SHKRequest&) const
{
    return SHKLookupLocalizedText("There was an error saving to Pinboard");
}
