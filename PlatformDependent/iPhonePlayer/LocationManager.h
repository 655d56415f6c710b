#pragma once

// The location manager stand-in: delivers fixes, headings and failures to its
// delegate when a test says so. Nothing happens by itself. Main thread only.

struct LocationFix
{
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
    double timestamp = 0.0; // seconds since 1970
};

struct HeadingReading
{
    double magneticHeading = 0.0;
    double trueHeading = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0; // seconds since 1970
};

// The accuracy constant of a kilometre, in metres.
const double kLocationAccuracyKilometer = 1000.0;

class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void DidUpdateToLocation(const LocationFix& fix) = 0;
    virtual void DidUpdateHeading(const HeadingReading& heading) = 0;
    virtual void DidFailWithError(int code) = 0;
    virtual bool ShouldDisplayHeadingCalibration() = 0;
};

class LocationManager
{
public:
    void SetDelegate(LocationManagerDelegate* delegate) { m_Delegate = delegate; }
    LocationManagerDelegate* GetDelegate() const { return m_Delegate; }

    // Delivery; nothing without a delegate.
    void DeliverFix(const LocationFix& fix);
    void DeliverHeading(const HeadingReading& heading);
    void DeliverFailure(int code);

private:
    LocationManagerDelegate* m_Delegate = nullptr;
};

LocationManager& GetLocationManager();
