/*
 * Saves web addresses to Diigo as bookmarks. The login check lists at most one of the user's
 * bookmarks, with the credentials in the URL. A share posts the configured API key with the item's
 * title and description. A successful reply is read as saved or not by whether it mentions a
 * bookmark.
 */
#include "webservices/sharers/diigo/SHKDiigo.h"

#include "foundation/Dictionary.h"
#include "foundation/URL.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "webservices/sharers/common/SHKServiceSupport.h"

namespace {

constexpr const char* BaseKey = "diigoAPIURL";

std::string apiKey()
{
    // An unset "diigoKey" leaves the key empty in both the check and the share.
    return SHKConfiguration::textValue("diigoKey").value_or("");
}

} // namespace

void SHKDiigo::registerClass()
{
    registerService<SHKDiigo>("SHKDiigo", "Diigo", "Create an account at %@", "http://www.diigo.com");
}

std::optional<std::vector<ns::Ref<SHKFormFieldSettings>>> SHKDiigo::shareFormFieldsForType(SHKShareType type)
{
    return SHKBookmarkShareFormFields(type, item());
}

SHKLoginServiceSharer::ServiceRequest SHKDiigo::loginCheck(const ns::Dictionary& values) const
{
    std::optional<std::string> user = values.stringForKey("username");
    std::string path = "/api/v2/bookmarks?key=";
    path += apiKey();
    path += "&count=1&user=";
    path += SHKEscapeQueryValue(user);
    // A missing username or password becomes an empty string rather than stopping the check.
    return {SHKServiceURLWithCredentials(BaseKey, user.value_or(""),
                                         values.stringForKey("password").value_or(""), path),
            std::nullopt, "GET"};
}

std::optional<std::string> SHKDiigo::loginRefusal(const SHKRequest& request) const
{
    // Only a 401 answer is explained as refused credentials.
    return loginFailure(request, 401);
}

SHKLoginServiceSharer::ServiceRequest SHKDiigo::shareRequest()
{
    std::string body = "key=";
    body += apiKey();
    body += '&';
    // The item's title and description go out under the field names "title" and "desc".
    body += SHKBookmarkQuery(*item(), "title", "desc");
    return {SHKServiceURLWithCredentials(BaseKey, getAuthValueForKey("username").value_or(""),
                                         getAuthValueForKey("password").value_or(""), "/api/v2/bookmarks"),
            std::move(body), "POST"};
}

bool SHKDiigo::shareSaved(SHKRequest& request) const
{
    // An empty reply counts as saved; one with text must speak of the bookmark.
    auto result = request.getResult();
    // A missing or empty reply passes, and so does "1 bookmark added". A reply such as "error"
    // fails, which reports shareFailure.
    return !result || result->empty() || result->find("bookmark") != std::string::npos;
}

std::string SHKDiigo::shareFailure(const SHKRequest&) const
{
    // The request is ignored, so every unsaved share gets the same message naming the sharer.
    std::string failure = SHKLookupLocalizedText("There was an error saving to ");
    failure += sharerTitle();
    return failure;
}
