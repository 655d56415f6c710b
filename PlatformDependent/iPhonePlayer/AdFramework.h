#pragma once

// The ad framework stand-in: whether the banner view class exists, which
// content-size identifiers the system has, the banner size of each (a table
// tests set), and banner views. Load, failure, action and unload events are
// the delegates' calls, which tests make. Main thread only.

#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

#include <map>
#include <string>
#include <vector>

extern const char* const kAdSizePortrait;  // "ADBannerContentSizeIdentifierPortrait"
extern const char* const kAdSizeLandscape; // "ADBannerContentSizeIdentifierLandscape"
extern const char* const kAdSize320x50;    // "ADBannerContentSizeIdentifier320x50"
extern const char* const kAdSize480x32;    // "ADBannerContentSizeIdentifier480x32"

struct AdFramework
{
    bool hasBannerViewClass = true;
    std::vector<std::string> identifiers = {kAdSizePortrait, kAdSizeLandscape, kAdSize320x50, kAdSize480x32};
    std::map<std::string, Vector2f> sizes = {{kAdSizePortrait, Vector2f(320.0F, 50.0F)},
                                             {kAdSizeLandscape, Vector2f(480.0F, 32.0F)},
                                             {kAdSize320x50, Vector2f(320.0F, 50.0F)},
                                             {kAdSize480x32, Vector2f(480.0F, 32.0F)}};

    bool HasIdentifier(const std::string& identifier) const;
    // The banner size of an identifier; (0, 0) without the class or for an
    // unknown identifier.
    Vector2f SizeFromIdentifier(const std::string& identifier) const;
};

AdFramework& GetAdFramework();

// A banner view: a view with its current content-size identifier.
class AdBannerViewRecord : public ViewRecord
{
public:
    explicit AdBannerViewRecord(const Rectf& frame) : ViewRecord(frame) {}
    std::string currentContentSizeIdentifier;
};

// An error the ad framework reports; a text may be missing.
struct AdFrameworkError
{
    int code = 0;
    bool hasDescription = false;
    std::string description;
    bool hasFailureReason = false;
    std::string failureReason;
};
