/*
 * Passes each fix, heading or failure to the current delegate within the caller's own call;
 * nothing is stored, so what arrives without a delegate is lost.
 */
#include "PlatformDependent/iPhonePlayer/LocationManager.h"

void LocationManager::DeliverFix(const LocationFix& fix)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidUpdateToLocation(fix);
}

void LocationManager::DeliverHeading(const HeadingReading& heading)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidUpdateHeading(heading);
}

void LocationManager::DeliverFailure(int code)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidFailWithError(code);
}

LocationManager& GetLocationManager()
{
    static LocationManager manager;
    return manager;
}
