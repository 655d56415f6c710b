#pragma once

// The interstitial ad's delegate: keeps the last failure and resumes the
// engine when the ad unloads (even when nothing paused it). Main thread only.

#include "Classes/iPhoneADBannerViewDelegate.h"

class iPhoneADInterstitialAdDelegate
{
public:
    const iPhoneADError* GetError() const { return m_Error.get(); }
    void ResetError() { m_Error.reset(); }

    void InterstitialAdDidLoad() { ResetError(); }
    void DidFailWithError(const AdFrameworkError& error) { m_Error = iPhoneADError::From(error); }
    // Always allows the action, never pauses.
    bool ActionShouldBegin(bool willLeaveApplication)
    {
        (void)willLeaveApplication;
        return true;
    }
    void ActionDidFinish() {}
    void InterstitialAdDidUnload();

private:
    std::unique_ptr<iPhoneADError> m_Error;
};
