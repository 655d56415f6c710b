/*
 * Copies what the location manager reports into one process-wide record, narrowing the readings to
 * float while timestamps stay double. A successful update marks its own half of the record as
 * running, and an error marks both halves as failed. Headings are first turned to match the
 * screen's orientation.
 */
#include "Classes/LocationServiceDelegate.h"

#include "Runtime/Misc/ScreenManager.h"

#include <cmath>

LocationServiceState& GetLocationServiceState()
{
    static LocationServiceState state;
    return state;
}

float HeadingForScreenOrientation(float heading, int orientation)
{
    float offset = 0.0F;
    if (orientation == 2)
        offset = -180.0F;
    else if (orientation == 3)
        offset = -270.0F;
    else if (orientation == 4)
        offset = -90.0F;
    // Adding 360 before the offset keeps the sum positive for headings from 0 up, since fmod keeps
    // the sign of its input. Heading 10 in orientation 3 gives 10 + 360 - 270 = 100.
    return std::fmod(heading + 360.0F + offset, 360.0F);
}

void LocationServiceDelegate::DidUpdateToLocation(const LocationFix& fix)
{
    LocationServiceState& state = GetLocationServiceState();
    state.locationStatus = 2;
    state.latitude = static_cast<float>(fix.latitude);
    state.longitude = static_cast<float>(fix.longitude);
    state.altitude = static_cast<float>(fix.altitude);
    state.horizontalAccuracy = static_cast<float>(fix.horizontalAccuracy);
    state.verticalAccuracy = static_cast<float>(fix.verticalAccuracy);
    state.locationTimestamp = fix.timestamp;
}

void LocationServiceDelegate::DidUpdateHeading(const HeadingReading& heading)
{
    LocationServiceState& state = GetLocationServiceState();
    state.headingStatus = 2;
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the orientation is 0, which applies no offset.
    const int orientation = screen != nullptr ? screen->GetScreenOrientation() : 0;
    state.magneticHeading = HeadingForScreenOrientation(static_cast<float>(heading.magneticHeading), orientation);
    state.trueHeading = HeadingForScreenOrientation(static_cast<float>(heading.trueHeading), orientation);
    state.rawX = static_cast<float>(heading.x);
    state.rawY = static_cast<float>(heading.y);
    state.rawZ = static_cast<float>(heading.z);
    state.headingTimestamp = heading.timestamp;
}

void LocationServiceDelegate::DidFailWithError(int)
{
    LocationServiceState& state = GetLocationServiceState();
    // Only the statuses change; the last readings and their timestamps stay in the record.
    state.locationStatus = 3;
    state.headingStatus = 3;
}
