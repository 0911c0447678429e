/*
 * Checks the login form's values with one request and sends each share with another, turning each
 * answer into a report. authorizationFormValidate sends the check and parks the form as the
 * pending form. authFinished then either saves that form or shows the subclass's refusal, and
 * reports authDidFinish either way. send and sendFinished do the same for a share: shareSaved
 * decides whether a successful reply really finished, and reloginStatus decides when a failure
 * asks for a fresh login. The class answers pair a looked-up title with a login footer formatted
 * around the site.
 */
#include "webservices/sharers/common/SHKLoginServiceSharer.h"

#include "foundation/Dictionary.h"
#include "foundation/URL.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/ui/SHKFormController.h"
#include "webservices/sharers/common/SHKServiceSupport.h"

SHKLoginServiceSharerClass::SHKLoginServiceSharerClass(std::string title, std::string captionFormat,
                                                       std::string site)
    : m_title(std::move(title)), m_captionFormat(std::move(captionFormat)), m_site(std::move(site))
{
}

std::string SHKLoginServiceSharerClass::sharerTitle() const
{
    return SHKLookupLocalizedText(m_title);
}

std::optional<std::string> SHKLoginServiceSharerClass::authorizationFormCaption() const
{
    return SHKFormatLocalizedText(m_captionFormat, m_site);
}

void SHKLoginServiceSharer::authorizationFormValidate(SHKFormController& form)
{
    SHKShowLoggingIn(*this);
    ServiceRequest check = loginCheck(*form.formValues());
    setRequest(SHKRequest::create(std::move(check.url), std::move(check.body), self<SHKLoginServiceSharer>(),
                                  SHKRequestFinishSelector(&SHKLoginServiceSharer::authFinished),
                                  std::move(check.method), true));
    // Kept so that authFinished can save this form once the check's answer arrives.
    setPendingForm(form.self<SHKFormController>());
}

void SHKLoginServiceSharer::authFinished(SHKRequest& request)
{
    SHKHideProgress();
    if (request.success()) {
        auto form = pendingForm();
        // Saved once: the form is done with, and a later Cancel has no check to end.
        setPendingForm(nullptr);
        if (form)
            form->saveForm();
    } else {
        // The form stays open here, so the user can correct the values and validate again.
        SHKShowLoginError(loginRefusal(request));
    }
    // Reported on both roads, after the form was saved or the refusal shown.
    authDidFinish(request.success());
}

std::string SHKLoginServiceSharer::loginFailure(const SHKRequest& request, int refusal) const
{
    if (!request.answered())
        return SHKFormatLocalizedText("%@ could not be reached. Please try again later.", sharerTitle());
    // With refusal 401, a 401 answer blames the credentials, while a 500 answer falls through to
    // the generic error below.
    if (request.statusCode() == refusal)
        return SHKFormatLocalizedText("Sorry, %@ did not accept your credentials. Please try again.",
                                      sharerTitle());
    return SHKFormatLocalizedText("Sorry, %@ encountered an error. Please try again.", sharerTitle());
}

bool SHKLoginServiceSharer::send()
{
    if (!validateItem())
        return false;
    ServiceRequest share = shareRequest();
    setRequest(SHKRequest::create(std::move(share.url), std::move(share.body), self<SHKLoginServiceSharer>(),
                                  SHKRequestFinishSelector(&SHKLoginServiceSharer::sendFinished),
                                  std::move(share.method), true));
    sendDidStart();
    return true;
}

void SHKLoginServiceSharer::sendFinished(SHKRequest& request)
{
    if (request.success()) {
        // A successful reply can still carry a failure, so the subclass inspects its body.
        if (shareSaved(request))
            sendDidFinish();
        else
            sendDidFailWithError(SHK::errorWithDescription(shareFailure(request)));
        return;
    }
    // With the default status 401, a refused share asks for a login and is sent again afterwards
    // rather than failing.
    if (request.statusCode() == reloginStatus()) {
        shouldReloginWithPendingAction(SHKAwaitResend);
        return;
    }
    sendDidFailWithError(SHK::errorWithDescription(shareFailure(request)));
}
