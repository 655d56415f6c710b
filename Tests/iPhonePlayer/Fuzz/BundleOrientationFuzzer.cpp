// Feeds bytes to the bundle's orientation file reader. Whatever it accepts
// names only known orientations; whatever it refuses leaves the keys absent
// and says why.

#include "PlatformDependent/iPhonePlayer/BundleOrientationInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool IsKnown(const std::string& name)
{
    return name == "UIInterfaceOrientationPortrait" || name == "UIInterfaceOrientationPortraitUpsideDown" ||
           name == "UIInterfaceOrientationLandscapeLeft" || name == "UIInterfaceOrientationLandscapeRight";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BundleOrientationInfo info;
    std::string error;
    const bool accepted = ParseBundleOrientationInfo(reinterpret_cast<const char*>(data), size, info, error);
    if (accepted)
    {
        if (!info.interfaceOrientation.empty() && !IsKnown(info.interfaceOrientation))
            std::abort();
        for (const std::string& name : info.supportedOrientations)
            if (!IsKnown(name))
                std::abort();
    }
    else if (error.empty() || !info.interfaceOrientation.empty() || !info.supportedOrientations.empty())
    {
        std::abort();
    }
    return 0;
}
