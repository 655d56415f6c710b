/*
 * Answers lookups on one shared, changeable record of banner identifiers and sizes. The identifier
 * list and the size table are independent: removing an identifier from the list does not stop
 * SizeFromIdentifier from finding its size, whereas clearing hasBannerViewClass makes every size
 * (0, 0).
 */
#include "PlatformDependent/iPhonePlayer/AdFramework.h"

#include <algorithm>

const char* const kAdSizePortrait = "ADBannerContentSizeIdentifierPortrait";
const char* const kAdSizeLandscape = "ADBannerContentSizeIdentifierLandscape";
const char* const kAdSize320x50 = "ADBannerContentSizeIdentifier320x50";
const char* const kAdSize480x32 = "ADBannerContentSizeIdentifier480x32";

bool AdFramework::HasIdentifier(const std::string& identifier) const
{
    return std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end();
}

Vector2f AdFramework::SizeFromIdentifier(const std::string& identifier) const
{
    if (!hasBannerViewClass)
        return Vector2f(0.0F, 0.0F);
    auto it = sizes.find(identifier);
    return it != sizes.end() ? it->second : Vector2f(0.0F, 0.0F);
}

AdFramework& GetAdFramework()
{
    static AdFramework framework;
    return framework;
}
