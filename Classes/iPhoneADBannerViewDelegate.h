#pragma once

// The banner's delegate: keeps the last failure, puts a loaded banner on the
// OpenGL ES view, and pauses the engine while the user is in an ad that does
// not leave the application. Main thread only.

#include <memory>
#include <string>

class AdBannerViewRecord;
struct AdFrameworkError;

// A delegate's last failure; a missing text is empty.
struct iPhoneADError
{
    int code = 0;
    std::string description;
    std::string failureReason;

    static std::unique_ptr<iPhoneADError> From(const AdFrameworkError& error);
};

class iPhoneADBannerViewDelegate
{
public:
    const iPhoneADError* GetError() const { return m_Error.get(); }
    void ResetError() { m_Error.reset(); }

    void BannerViewDidLoadAd(AdBannerViewRecord& banner);
    void DidFailToReceiveAdWithError(AdBannerViewRecord& banner, const AdFrameworkError& error);
    // Always allows the action.
    bool ActionShouldBegin(AdBannerViewRecord& banner, bool willLeaveApplication);
    void ActionDidFinish(AdBannerViewRecord& banner);

private:
    std::unique_ptr<iPhoneADError> m_Error;
};
