/*
 * Signs in to the note service and creates notes on the sharer's background threads, and turns
 * each outcome into a dictionary of "1"/"0" texts for the main thread. Every call makes new
 * clients, each a Thrift binary protocol over a new HTTP transport, to the addresses the
 * configuration gives at that moment. getAuthenticationResultForUsername checks the protocol
 * version and then authenticates; authorizationResult and sendResult both start with it.
 * sendResult then opens a note store at the user's shard and has SHKEvernoteNote build the note it
 * creates. Exceptions are caught and become results, so a caller gets a dictionary rather than an
 * exception.
 */
#include "notes/sharer/SHKEvernoteCalls.h"

#include "notes/calls/EDAMExceptions.h"
#include "notes/calls/EDAMNoteStoreClient.h"
#include "notes/calls/EDAMUserStoreClient.h"
#include "notes/records/EDAMAuthenticationResult.h"
#include "notes/records/EDAMNote.h"
#include "notes/records/EDAMUser.h"
#include "notes/records/EDAMUserStoreConstants.h"
#include "notes/sharer/SHKEvernoteNote.h"
#include "notes/transport/THTTPClient.h"

#include "foundation/Dictionary.h"
#include "foundation/RunLoop.h"
#include "foundation/String.h"
#include "foundation/URL.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "uikit/AlertView.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TTransportException.h>

#include <exception>

namespace {

// The binary protocol as the service speaks it, strict neither way, over a new transport to the address.
std::shared_ptr<apache::thrift::protocol::TProtocol> protocolTo(const std::string& address)
{
    // In Thrift's binary protocol a limit of 0 means no limit, so neither strings nor containers
    // are capped; with strict reading and writing off, messages without the version header are
    // still taken.
    return std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
        THTTPClient::initWithURL(ns::URL::withString(address)), 0, 0, false, false);
}

std::string setting(const char* key)
{
    // A key the configuration lacks gives an empty text, not a failure here.
    return SHKConfiguration::textValue(key).value_or("");
}

// The send's result as sendFinished reads it; "errorMessage" is set even when it is empty.
ns::Ref<ns::Dictionary> resultDictionary(bool success, const std::string& errorMessage, bool relogin)
{
    auto result = ns::MutableDictionary::make();
    result->setObject(ns::String::make(success ? "1" : "0"), "success");
    result->setObject(ns::String::make(errorMessage), "errorMessage");
    result->setObject(ns::String::make(relogin ? "1" : "0"), "shouldRelogin");
    return result;
}

} // namespace

ns::Ref<EDAMAuthenticationResult>
SHKEvernoteCalls::getAuthenticationResultForUsername(const std::optional<std::string>& username,
                                                     const std::optional<std::string>& password)
{
    // A new client on each call, so a configuration change takes effect on the next sign-in.
    auto userStore = EDAMUserStoreClient::initWithProtocol(protocolTo(setting("evernoteUserStoreURL")));
    if (!userStore->checkVersion(std::string(ClientName), EDAMUserStoreConstants::EDAM_VERSION_MAJOR(),
                                 EDAMUserStoreConstants::EDAM_VERSION_MINOR())) {
        // The alert is UI work, so it goes to the main thread, while this thread returns without a
        // result.
        ns::performOnMainThread(
            [] {
                ui::AlertView::create(SHKLookupLocalizedText("EDMA Error"),
                                      SHKLookupLocalizedText("EDMA Version is too old."), nullptr,
                                      SHKLookupLocalizedText("Close"))
                    ->show();
            },
            false);
        // With no result, authorizationResult reports "success" "0" and "reached" "1", and
        // sendResult reports a failure with no message and no relogin.
        return nullptr;
    }
    return userStore->authenticate(username, password, setting("evernoteConsumerKey"),
                                   setting("evernoteSecret"));
}

ns::Ref<ns::Dictionary> SHKEvernoteCalls::authorizationResult(const std::optional<std::string>& username,
                                                              const std::optional<std::string>& password)
{
    bool success = false;
    bool reached = true;
    try {
        auto result = getAuthenticationResultForUsername(username, password);
        // All four checks must hold: an answer with a user but no token is still a failed sign-in.
        success = result && result->userIsSet() && result->user() && result->authenticationTokenIsSet() &&
                  result->authenticationToken();
    } catch (const apache::thrift::transport::TTransportException&) {
        // No answer, or one that could not be read whole: nothing was said about the credentials.
        reached = false;
    } catch (const std::exception&) {
        // Any other exception, such as the service refusing the credentials, leaves "reached" at
        // "1", so the form's alert blames the credentials rather than the connection.
        success = false;
    }
    auto dictionary = ns::MutableDictionary::make();
    dictionary->setObject(ns::String::make(success ? "1" : "0"), "success");
    dictionary->setObject(ns::String::make(reached ? "1" : "0"), "reached");
    return dictionary;
}

ns::Ref<ns::Dictionary> SHKEvernoteCalls::sendResult(const ns::Ref<SHKItem>& item,
                                                     const std::optional<std::string>& username,
                                                     const std::optional<std::string>& password, double now)
{
    try {
        // The token is not kept between sends, so each send signs in anew.
        auto signIn = getAuthenticationResultForUsername(username, password);
        if (!signIn)
            return resultDictionary(false, "", false);
        auto user = signIn->user();
        std::optional<std::string> token;
        if (auto text = signIn->authenticationToken())
            token = text->str();
        // The shard is appended as it stands: for example, a base ending in "/shard/" and shard
        // "s1" give ".../shard/s1". Without a user or a shard the base alone is used.
        std::string shard = user && user->shardId() ? user->shardId()->str() : std::string();

        auto noteStore =
            EDAMNoteStoreClient::initWithProtocol(protocolTo(setting("evernoteNetStoreURLBase") + shard));
        auto note = SHKEvernoteNote::noteForItem(item, *noteStore, token, now);
        // Success depends only on whether the service answers a note.
        bool created = noteStore->createNote(token, note) != nullptr;
        return resultDictionary(created, "", false);
    } catch (const EDAMUserException& exception) {
        // A missing parameter leaves that part of the message empty.
        std::string parameter = exception.parameter() ? exception.parameter()->str() : std::string();
        std::string message =
            SHKFormatLocalizedText("Evernote Error on %@: %@", parameter, errorLabel(exception.errorCode()));
        // Codes 8 and 9 set "shouldRelogin" so that the sharer asks for the credentials again.
        return resultDictionary(false, message, shouldRelogin(exception.errorCode()));
    } catch (const std::exception&) {
        // Transport failures and every other exception end up here: a failure with no message and
        // no relogin.
        return resultDictionary(false, "", false);
    }
}

// Codes not listed here, such as 1 or 6, get the generic label.
std::string SHKEvernoteCalls::errorLabel(int32_t errorCode)
{
    switch (errorCode) {
    case 2:
        return SHKLookupLocalizedText("Invalid format");
    case 3:
        return SHKLookupLocalizedText("Permission Denied");
    case 4:
        return SHKLookupLocalizedText("Internal Evernote Error");
    case 5:
        return SHKLookupLocalizedText("Data Required");
    case 7:
        return SHKLookupLocalizedText("Quota Reached");
    case 8:
        return SHKLookupLocalizedText("Invalid Auth");
    case 9:
        return SHKLookupLocalizedText("Auth Expired");
    case 10:
        return SHKLookupLocalizedText("Data Conflict");
    default:
        return SHKLookupLocalizedText("Unknown error from Evernote");
    }
}
