/*
 * Holds one global kit pointer, not owned here; while it is null, lookups return the platform's
 * kit.
 */
#include "Runtime/Camera/OcclusionKit.h"

#include "PlatformDependent/iPhonePlayer/NoOcclusionKit.h"

namespace
{
OcclusionKit* gInstalledKit = nullptr;
}

OcclusionKit& GetOcclusionKit()
{
    return gInstalledKit != nullptr ? *gInstalledKit : GetPlatformOcclusionKit();
}

void SetOcclusionKit(OcclusionKit* kit)
{
    gInstalledKit = kit;
}
