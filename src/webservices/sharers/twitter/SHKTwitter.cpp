/*
 * Shares to Twitter either through the system tweet sheet, when it is available and configuration
 * does not force otherwise, or through its own OAuth or xAuth sign-in and signed API calls.
 * share() first prepares the item's status; a URL item may wait for a shortener reply before the
 * share resumes, and m_preparedItem stops that happening twice for one item. The status is kept as
 * the item's custom "status" value. Preparation, the edit form and the image upload set it, and
 * validation and sendStatus read it. send() sends account info, an image or a status. An image
 * upload posts the picture, appends the returned address to the status and then posts that. Failed
 * replies go through handleUnsuccessfulTicket, which asks for a new sign-in on authentication
 * errors.
 */
#include "webservices/sharers/twitter/SHKTwitter.h"

#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/Error.h"
#include "foundation/String.h"
#include "foundation/Text.h"
#include "foundation/URL.h"
#include "foundation/UserDefaults.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKFormFieldSettings.h"
#include "sharing/core/SHKItem.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKPlatformAdditions.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/core/SHKXMLResponseParser.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OAParameterAdditions.h"
#include "sharing/oauth/OAServiceTicket.h"
#include "sharing/oauth/OAURLEncoding.h"
#include "sharing/sharers/SHKiOS5Twitter.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKFormController.h"
#include "system/TweetComposeViewController.h"
#include "uikit/AlertView.h"
#include "uikit/Color.h"
#include "uikit/Image.h"
#include "uikit/NavigationBar.h"
#include "uikit/TextView.h"
#include "webservices/jk/JSONDecoder.h"
#include "webservices/sharers/common/SHKServiceSupport.h"

#include <algorithm>

namespace {

constexpr const char* APIKey = "twitterAPIURL";
constexpr const char* ImageHostKey = "twitterImageHostURL";
constexpr const char* ShortenerKey = "bitLyURL";
constexpr const char* VerifyCredentialsPath = "/1/account/verify_credentials.json";
// Separator between the parts of the multipart body in sendImage; it must not appear inside the
// image bytes or the status.
constexpr const char* Boundary = "0xKhTmLbOuNdArY";
// Given to the edit form, and checked in UTF-16 units by validateItemAfterUserEdit.
constexpr std::size_t MaximumStatusLength = 140;
// JPEG size above which sendImage tries again at a lower quality.
constexpr std::size_t MaximumImageBytes = 700000;

ns::Ref<OARequestParameter> parameter(std::string name, std::string value)
{
    return OARequestParameter::requestParameterWithName(std::move(name), std::move(value));
}

std::string bodyText(const ns::Ref<ns::Data>& data)
{
    return data ? std::string(data->view()) : std::string();
}

// The item's own address as the user reads it: escapes removed.
std::string readableAddress(const SHKItem& item)
{
    return item.URL() ? OAURLEncoding::URLDecodedString(item.URL()->absoluteString()) : std::string();
}

std::string trimmedLines(std::string_view text)
{
    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    while (!text.empty() && isBreak(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBreak(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

// MARK: Class

void SHKTwitter::registerClass()
{
    SHKSharerClass::registerSharer<SHKTwitter, SHKTwitterClass>("SHKTwitter");
}

std::string SHKTwitterClass::sharerTitle() const
{
    return SHKLookupLocalizedText("Twitter");
}

std::optional<std::string> SHKTwitterClass::authorizationFormCaption() const
{
    return SHKFormatLocalizedText("Create a free account at %@", "Twitter.com");
}

std::vector<ns::Ref<SHKFormFieldSettings>> SHKTwitterClass::authorizationFormFields() const
{
    std::string account = SHKConfiguration::textValue("twitterUsername").value_or("");
    // Without a configured account the base fields are used; with one, a third "Follow" switch is
    // added, on by default.
    if (account.empty())
        return SHKSharerClass::authorizationFormFields();
    return {
        SHKFormFieldSettings::label(SHKLookupLocalizedText("Username"), "username",
                                    SHKFormFieldTypeTextNoCorrect, std::nullopt),
        SHKFormFieldSettings::label(SHKLookupLocalizedText("Password"), "password", SHKFormFieldTypePassword,
                                    std::nullopt),
        SHKFormFieldSettings::label(SHKFormatLocalizedText("Follow %@", account), "followMe",
                                    SHKFormFieldTypeSwitch, "1"),
    };
}

void SHKTwitterClass::logout() const
{
    // The saved user info is removed before the base logout clears the rest of the sign-in.
    ns::UserDefaults::standard()->removeObjectForKey(SHKTwitterUserInfoKey);
    SHKOAuthSharerClass::logout();
}

SHKTwitter::SHKTwitter()
{
    setConsumerKey(SHKConfiguration::textValue("twitterConsumerKey").value_or(""));
    setSecretKey(SHKConfiguration::textValue("twitterSecret").value_or(""));
    auto callback = SHKConfiguration::textValue("twitterCallbackUrl").value_or("");
    // An empty callback setting means no callback URL is used.
    setAuthorizeCallbackURL(callback.empty() ? nullptr : ns::URL::withString(callback));
    m_xAuth = SHKConfiguration::boolValue("twitterUseXAuth");
    setAuthorizeURL(SHKServiceURL(APIKey, "/oauth/authorize"));
    setRequestURL(SHKServiceURL(APIKey, "/oauth/request_token"));
    setAccessURL(SHKServiceURL(APIKey, "/oauth/access_token"));
}

std::optional<std::string> SHKTwitter::status() const
{
    auto shared = item();
    if (!shared)
        return std::nullopt;
    // Gives nothing when there is no item or no status text has been set.
    auto value = ns::cast<ns::String>(shared->customValueForKey("status"));
    if (!value)
        return std::nullopt;
    return value->str();
}

void SHKTwitter::setStatus(const std::string& status)
{
    if (auto shared = item())
        shared->setCustomValue(ns::String::make(status), "status");
}

// MARK: Choice of path

bool SHKTwitter::twitterFrameworkAvailable() const
{
    // Configuration can force this sharer's own sign-in even when the system framework is present.
    return !SHKConfiguration::boolValue("forcePreIOS5TwitterAccess") &&
           tw::TweetComposeViewController::isAvailable();
}

void SHKTwitter::share()
{
    if (twitterFrameworkAvailable()) {
        SHKiOS5Twitter::shareItem(item());
        // The device signs in for itself: nothing of ours is kept.
        sharerClass().logout();
        return;
    }
    // A share that resumes after the sign-in has its status already: the address is shortened (and a
    // failed shortening told) once a share.
    if (m_preparedItem.lock() != item() && !prepareItem()) {
        keepAlive(); // the shortening reply resumes the share
        return;
    }
    // Marks the item as prepared, so a share resumed after sign-in does not shorten its address
    // again.
    m_preparedItem = item();
    SHKSharer::share();
}

bool SHKTwitter::prepareItem()
{
    auto shared = item();
    if (!shared)
        return true;
    // Image shares take their title and text shares their text as the status; URL shares get the
    // title followed by an address; other types are left as they are.
    switch (shared->shareType()) {
    case SHKShareTypeURL:
        return shortenURL();
    case SHKShareTypeImage:
        setStatus(shared->title().value_or(""));
        return true;
    case SHKShareTypeText:
        setStatus(shared->text().value_or(""));
        return true;
    default:
        return true;
    }
}

bool SHKTwitter::isAuthorized()
{
    // While the system framework is in use, any stored sign-in is cleared and this sharer reports
    // itself not authorized.
    if (twitterFrameworkAvailable()) {
        sharerClass().logout();
        return false;
    }
    return restoreAccessToken();
}

void SHKTwitter::promptAuthorization()
{
    if (twitterFrameworkAvailable())
        return;
    if (xAuth())
        authorizationFormShow();
    else
        SHKOAuthSharer::promptAuthorization();
}

// MARK: xAuth

void SHKTwitter::authorizationFormValidate(SHKFormController& form)
{
    setPendingForm(form.self<SHKFormController>());
    tokenAccess();
}

void SHKTwitter::tokenAccessModifyRequest(OAMutableURLRequest& request)
{
    if (xAuth())
        addXAuthParameters(request);
}

void SHKTwitter::tokenAccessTicketDidFinishWithData(OAServiceTicket& ticket, const ns::Ref<ns::Data>& data)
{
    if (xAuth()) {
        if (!ticket.didSucceed()) {
            xAuthSignInRefused(ticket, data);
            return;
        }
        if (auto form = pendingForm()) {
            // The switch is copied to the item so that send() can follow the account after
            // sign-in; it is cleared when the form has no such field.
            auto follow = form->formValues()->stringForKey("followMe");
            if (auto shared = item())
                shared->setCustomValue(follow ? ns::String::make(*follow) : nullptr, "followMe");
            form->close();
        }
    }
    SHKOAuthSharer::tokenAccessTicketDidFinishWithData(ticket, data);
}

// MARK: The status form

void SHKTwitter::show()
{
    auto shared = item();
    if (!shared)
        return;
    switch (shared->shareType()) {
    case SHKShareTypeURL:
    case SHKShareTypeImage:
    case SHKShareTypeText:
        showTwitterForm();
        break;
    // Account info needs no form: it is sent at once, quietly.
    case SHKShareTypeAccountInfo:
        setQuiet(true);
        tryToSend();
        break;
    default:
        break;
    }
}

void SHKTwitter::showTwitterForm()
{
    auto form = SHKCustomFormControllerLargeTextField::create(self<SHKTwitter>());
    form->setText(status());
    form->setMaxTextLength(MaximumStatusLength);
    form->setImage(item()->image());
    form->setImageTextLength(25);
    navigationBar()->setTintColor(ns::cast<ui::Color>(
        SHKConfiguration::sharedInstance()->configurationValue("barTintForView:", self<SHKTwitter>())));
    pushViewController(form, false);
    SHK::currentHelper()->showViewController(self<SHKTwitter>());
}

void SHKTwitter::sendForm(SHKFormControllerLargeTextField& form)
{
    // The status becomes empty when the form has no text view.
    setStatus(form.textView() ? form.textView()->text() : std::string());
    tryToSend();
}

// MARK: Shortening

bool SHKTwitter::shortenURL()
{
    auto shared = item();
    std::string login = SHKConfiguration::textValue("bitLyLogin").value_or("");
    std::string key = SHKConfiguration::textValue("bitLyKey").value_or("");
    // Without both shortener settings or a connection, the full address goes into the status and
    // true lets the share go on at once.
    if (login.empty() || key.empty() || !SHK::connected()) {
        setStatusWithAddress(readableAddress(*shared));
        return true;
    }
    if (!quiet())
        SHKActivityIndicator::currentIndicator()->displayActivity(
            SHKLookupLocalizedText("Shortening URL..."));
    std::string path = "/v3/shorten?login=";
    path += login;
    path += "&apikey=";
    path += key;
    path += "&longUrl=";
    // The long address is escaped so that its own '?' and '&' stay inside this one parameter.
    path += SHKEscapeURLString(shared->URL());
    path += "&format=txt";
    setRequest(SHKRequest::create(SHKServiceURL(ShortenerKey, path), std::nullopt, self<SHKTwitter>(),
                                  SHKRequestFinishSelector(&SHKTwitter::shortenURLFinished), "GET", true));
    // False tells share() to wait; shortenURLFinished resumes the share.
    return false;
}

bool SHKTwitter::isShortAddress(std::string_view reply)
{
    auto url = ns::URL::withString(reply);
    if (!url || !url->scheme() || !url->host() || url->host()->empty())
        return false;
    std::string scheme = ns::toLowerAscii(*url->scheme());
    return scheme == "http" || scheme == "https";
}

void SHKTwitter::shortenURLFinished(SHKRequest& request)
{
    SHKActivityIndicator::currentIndicator()->hide();
    auto shared = item();
    std::string reply = trimmedLines(request.getResult().value_or(""));
    std::string address;
    // The shortener's answer for an address that is already short, so the original address is
    // posted.
    if (request.success() && reply == "ALREADY_A_BITLY_LINK") {
        address = readableAddress(*shared);
    } else if (request.success() && isShortAddress(reply)) {
        address = reply;
    } else {
        // An error text is no address: the full one is posted instead.
        ui::AlertView::create(SHKLookupLocalizedText("Shorten URL Error"),
                              SHKLookupLocalizedText("We could not shorten the URL."), nullptr,
                              SHKLookupLocalizedText("Continue"))
            ->show();
        address = readableAddress(*shared);
    }
    setStatusWithAddress(address);
    // Marked as prepared before resuming, so share() goes straight on to the base share.
    m_preparedItem = shared;
    SHKSharer::share();
}

void SHKTwitter::setStatusWithAddress(const std::string& address)
{
    auto shared = item();
    std::string status = shared->title().value_or(shared->text().value_or(""));
    status += ' ';
    status += address;
    setStatus(status);
}

// MARK: Validation and sending

bool SHKTwitter::validateItem()
{
    auto shared = item();
    if (!shared)
        return false;
    // Account info needs no status.
    if (shared->shareType() == SHKShareTypeAccountInfo)
        return true;
    return status().has_value();
}

bool SHKTwitter::validateItemAfterUserEdit()
{
    if (!validateItem())
        return false;
    // Counted in UTF-16 units, so a character outside the basic plane counts as two; 140 units
    // pass and 141 fail.
    return ns::utf16Length(status().value_or("")) <= MaximumStatusLength;
}

bool SHKTwitter::send()
{
    auto shared = item();
    // The follow request goes out before validation, and followMe clears the switch, so it is
    // tried once.
    if (xAuth() && shared && shared->customBoolForSwitchKey("followMe"))
        followMe();
    if (!validateItemAfterUserEdit())
        return false;
    // The item is known to be set here, because validateItem fails without one.
    switch (shared->shareType()) {
    case SHKShareTypeAccountInfo:
        sendUserInfo();
        break;
    case SHKShareTypeImage:
        sendImage();
        break;
    default:
        sendStatus();
        break;
    }
    sendDidStart();
    return true;
}

ns::Ref<OAMutableURLRequest> SHKTwitter::apiRequest(std::string_view path, const std::string& method,
                                                    std::optional<std::string> realm)
{
    auto request = std::make_shared<OAMutableURLRequest>(
        SHKServiceURL(APIKey, path), consumer(), accessToken(), std::move(realm), signatureProvider());
    request->setHTTPMethod(method);
    return request;
}

void SHKTwitter::fetch(const ns::Ref<OAMutableURLRequest>& request, OADidFinishSelector finish,
                       OADidFailSelector fail)
{
    OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(request, shared_from_this(), std::move(finish),
                                                              std::move(fail))
        ->start();
}

void SHKTwitter::followMe()
{
    if (auto shared = item())
        shared->setCustomValue(nullptr, "followMe");
    std::string path = "/1/friendships/create/";
    path += OAURLEncoding::URLEncodedString(SHKConfiguration::textValue("twitterUsername").value_or(""));
    path += ".json";
    // Nobody listens to how it went.
    OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(apiRequest(path, "POST"), nullptr, nullptr,
                                                              nullptr)
        ->start();
}

void SHKTwitter::sendUserInfo()
{
    fetch(apiRequest(VerifyCredentialsPath, "GET"),
          OAFinishSelector(&SHKTwitter::sendUserInfoDidFinishWithData),
          OAFailSelector(&SHKTwitter::sendUserInfoDidFailWithError));
}

void SHKTwitter::sendUserInfoDidFinishWithData(OAServiceTicket& ticket, const ns::Ref<ns::Data>& data)
{
    if (!ticket.didSucceed()) {
        handleUnsuccessfulTicket(data);
        return;
    }
    auto info = ns::cast<ns::MutableDictionary>(JSONDecoder::decoder()->mutableObjectWithData(data));
    if (!info) {
        // Nothing that could be kept came back.
        handleUnsuccessfulTicket(data);
        return;
    }
    // Null values become empty strings before the dictionary is stored in user defaults.
    convertNSNullsToEmptyStrings(*info);
    ns::UserDefaults::standard()->setObject(info, SHKTwitterUserInfoKey);
    sendDidFinish();
}

void SHKTwitter::sendUserInfoDidFailWithError(OAServiceTicket&, const ns::Ref<ns::Error>& error)
{
    sendDidFailWithError(error);
}

void SHKTwitter::sendStatus()
{
    auto request = apiRequest("/1/statuses/update.json", "POST");
    OAParameterAdditions::setParameters(*request, {parameter("status", status().value_or(""))});
    fetch(request, OAFinishSelector(&SHKTwitter::sendStatusTicketDidFinishWithData),
          OAFailSelector(&SHKTwitter::sendStatusTicketDidFailWithError));
}

void SHKTwitter::sendStatusTicketDidFinishWithData(OAServiceTicket& ticket, const ns::Ref<ns::Data>& data)
{
    if (ticket.didSucceed())
        sendDidFinish();
    else
        handleUnsuccessfulTicket(data);
}

void SHKTwitter::sendStatusTicketDidFailWithError(OAServiceTicket&, const ns::Ref<ns::Error>& error)
{
    sendDidFailWithError(error);
}

void SHKTwitter::sendImage()
{
    auto shared = item();
    std::string realm = SHKServiceAddress(APIKey, "/");
    // The mere presence of a "profile_update" value chooses the profile picture upload.
    bool profile = shared->customValueForKey("profile_update") != nullptr;
    ns::Ref<OAMutableURLRequest> request;
    if (profile) {
        // The profile picture goes to the service itself, signed as a GET before its body is added.
        request = apiRequest("/1/account/update_profile_image.json", "GET", realm);
        request->prepare();
        request->setHTTPMethod("POST");
    } else {
        // OAuth Echo: the image host checks the user with a signed credentials request made here.
        auto echo = apiRequest(VerifyCredentialsPath, "GET", realm);
        echo->prepare();
        request =
            std::make_shared<OAMutableURLRequest>(SHKServiceURL(ImageHostKey, "/api/2/upload.xml"),
                                                  consumer(), accessToken(), realm, signatureProvider());
        request->setHTTPMethod("POST");
        // OAuth Echo headers: the address of the credentials call, and the signed Authorization
        // header of the echo request.
        request->setValue(SHKServiceAddress(APIKey, VerifyCredentialsPath), "X-Auth-Service-Provider");
        request->setValue(echo->valueForHTTPHeaderField("Authorization").value_or(""),
                          "X-Verify-Credentials-Authorization");
    }

    // Smaller until the host takes it; the last try goes whatever its size.
    ns::Ref<ns::Data> jpeg;
    // Quality drops from 0.9 to 0.1 and stops at the first JPEG of 700000 bytes or less, or when
    // encoding fails; for example, 900000 bytes at 0.9 and 650000 at 0.8 sends the 0.8 one.
    for (int tenths = 9; tenths >= 1; --tenths) {
        jpeg = ui::ImageJPEGRepresentation(shared->image(), float(tenths) / 10.0f);
        if (!jpeg || jpeg->length() <= MaximumImageBytes)
            break;
    }

    std::string contentType = "multipart/form-data; boundary=";
    contentType += Boundary;
    request->setValue(contentType, "Content-Type");
    std::string body = "--";
    body += Boundary;
    body += "\r\n";
    body += profile ? "Content-Disposition: form-data; name=\"image\"; filename=\"upload.jpg\"\r\n"
                    : "Content-Disposition: form-data; name=\"media\"; filename=\"upload.jpg\"\r\n";
    body += "Content-Type: image/jpg\r\n\r\n";
    // If encoding failed, the image part is sent empty.
    if (jpeg)
        body += jpeg->view();
    body += "\r\n";
    // Only the image host upload carries the status, as the "message" part.
    if (!profile) {
        body += "--";
        body += Boundary;
        body += "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n";
        body += status().value_or("");
        body += "\r\n";
    }
    // The closing boundary ends with "--".
    body += "--";
    body += Boundary;
    body += "--\r\n";
    request->setHTTPBody(ns::Data::withString(body));
    fetch(request, OAFinishSelector(&SHKTwitter::sendImageTicketDidFinishWithData),
          OAFailSelector(&SHKTwitter::sendImageTicketDidFailWithError));
}

std::optional<std::string> SHKTwitter::uploadedImageAddress(std::string_view reply)
{
    std::string lower = ns::toLowerAscii(reply);
    std::size_t start = lower.find("<url>");
    if (start == std::string::npos)
        return std::nullopt;
    start += 5;
    // Looked for after the start tag: an end tag before it encloses nothing.
    std::size_t end = lower.find("</url>", start);
    if (end == std::string::npos)
        return std::nullopt;
    return std::string(reply.substr(start, end - start));
}

void SHKTwitter::sendImageTicketDidFinishWithData(OAServiceTicket& ticket, const ns::Ref<ns::Data>& data)
{
    if (!ticket.didSucceed()) {
        // A failed upload is reported without an error object.
        sendDidFailWithError(nullptr);
        return;
    }
    auto address = uploadedImageAddress(bodyText(data));
    if (!address) {
        handleUnsuccessfulTicket(data);
        return;
    }
    // The status is posted with the image address appended, as a second request.
    std::string withImage = status().value_or("");
    withImage += ' ';
    withImage += *address;
    setStatus(withImage);
    sendStatus();
}

void SHKTwitter::sendImageTicketDidFailWithError(OAServiceTicket&, const ns::Ref<ns::Error>& error)
{
    sendDidFailWithError(error);
}

// MARK: Replies

std::string SHKTwitter::errorMessage(std::string_view reply)
{
    // A plain text scan rather than JSON parsing; for example, {"error":"Invalid / used nonce"}
    // gives "Invalid / used nonce", and without a closing quote the rest of the reply is taken.
    constexpr std::string_view mark = "\"error\":\"";
    std::size_t start = reply.find(mark);
    if (start == std::string_view::npos)
        return "Unknown Error";
    start += mark.size();
    std::size_t end = reply.find('"', start);
    return std::string(
        reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void SHKTwitter::handleUnsuccessfulTicket(const ns::Ref<ns::Data>& data)
{
    std::string message = errorMessage(bodyText(data));
    // These two messages mean the token is no longer accepted: the user signs in again and the
    // share is resent.
    if (message == "Invalid / used nonce" || message == "Could not authenticate with OAuth.") {
        shouldReloginWithPendingAction(SHKAwaitResend);
        return;
    }
    // The reply is also read as XML, and a "code" element of 401 is treated the same way.
    auto code = ns::cast<ns::String>(SHKXMLResponseParser::getValueForElement("code", data));
    if (code && code->str() == "401") {
        shouldReloginWithPendingAction(SHKAwaitResend);
        return;
    }
    // Otherwise the share fails with the extracted message, or "Unknown Error" when there was
    // none.
    sendDidFailWithError(ns::Error::withDescription("Twitter", 2, message));
}
