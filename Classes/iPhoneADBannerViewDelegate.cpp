/*
 * Reacts to a banner's life: a load clears the stored error and attaches the view, a failure
 * replaces that error, and an opened ad pauses the engine until it finishes.
 */
#include "Classes/iPhoneADBannerViewDelegate.h"

#include "Classes/AppController.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/AdFramework.h"

std::unique_ptr<iPhoneADError> iPhoneADError::From(const AdFrameworkError& error)
{
    auto record = std::make_unique<iPhoneADError>();
    record->code = error.code;
    // Texts are copied only when the framework flags them as present; the code is always copied.
    if (error.hasDescription)
        record->description = error.description;
    if (error.hasFailureReason)
        record->failureReason = error.failureReason;
    return record;
}

void iPhoneADBannerViewDelegate::BannerViewDidLoadAd(AdBannerViewRecord& banner)
{
    ResetError();
    // A banner that already has a parent stays where it is, so repeated loads don't move it to the
    // main view.
    if (banner.GetSuperview() == nullptr && GetShellSeams().getMainView != nullptr)
    {
        if (ViewRecord* view = GetShellSeams().getMainView())
            view->AddSubview(&banner);
    }
}

void iPhoneADBannerViewDelegate::DidFailToReceiveAdWithError(AdBannerViewRecord&, const AdFrameworkError& error)
{
    m_Error = iPhoneADError::From(error);
}

bool iPhoneADBannerViewDelegate::ActionShouldBegin(AdBannerViewRecord&, bool willLeaveApplication)
{
    // An ad that leaves the application doesn't pause here; the action is allowed either way.
    if (!willLeaveApplication)
        ShellPause(true);
    return true;
}

void iPhoneADBannerViewDelegate::ActionDidFinish(AdBannerViewRecord&)
{
    ShellPause(false);
}
