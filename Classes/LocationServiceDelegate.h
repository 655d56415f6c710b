#pragma once

// The latest location fix and compass heading the location manager reported,
// in one process-wide record a script interface would read, and the delegate
// that writes it. Nothing in the engine starts the location manager. Main
// thread only.

#include "PlatformDependent/iPhonePlayer/LocationManager.h"

struct LocationServiceState
{
    // 0 stopped, 2 running (an update arrived), 3 failed.
    int locationStatus = 0;
    int headingStatus = 0;
    float desiredAccuracy = static_cast<float>(kLocationAccuracyKilometer);
    float distanceFilter = 500.0F;
    double locationTimestamp = 0.0;
    float latitude = 0.0F;
    float longitude = 0.0F;
    float altitude = 0.0F;
    float horizontalAccuracy = 0.0F;
    float verticalAccuracy = 0.0F;
    // Degrees 0-360 relative to the screen's orientation.
    float magneticHeading = 0.0F;
    float trueHeading = 0.0F;
    float rawX = 0.0F;
    float rawY = 0.0F;
    float rawZ = 0.0F;
    double headingTimestamp = 0.0;
};

LocationServiceState& GetLocationServiceState();

class LocationServiceDelegate : public LocationManagerDelegate
{
public:
    void DidUpdateToLocation(const LocationFix& fix) override;
    void DidUpdateHeading(const HeadingReading& heading) override;
    void DidFailWithError(int code) override;
    bool ShouldDisplayHeadingCalibration() override { return false; }
};

// The heading relative to a screen orientation (1-4).
float HeadingForScreenOrientation(float heading, int orientation);
