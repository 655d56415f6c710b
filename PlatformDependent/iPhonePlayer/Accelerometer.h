#pragma once

// The accelerometer stand-in. A device at rest: while a delegate is set and
// the update interval is above 0, the main run loop delivers a resting sample
// (0, 0, -1 g) every interval, so a registered application sees samples as on
// a phone. Tests switch the resting samples off (a registration that never
// yields a sample) or deliver samples of their own. Main thread only.

#include "PlatformDependent/iPhonePlayer/RunLoop.h"

class AccelerometerDelegate
{
public:
    virtual ~AccelerometerDelegate() = default;
    // One sample in g along the device's axes; timestamp in clock seconds.
    virtual void DidAccelerate(double x, double y, double z, double timestamp) = 0;
};

class Accelerometer
{
public:
    static Accelerometer& Shared();

    // Null removes the delegate and stops the samples.
    void SetDelegate(AccelerometerDelegate* delegate);
    AccelerometerDelegate* GetDelegate() const { return m_Delegate; }
    // Seconds between samples.
    void SetUpdateInterval(double seconds);
    double GetUpdateInterval() const { return m_UpdateInterval; }

    // Whether resting samples come by themselves (true at start).
    void SetDeliversRestingSamples(bool delivers);
    // Hands one sample to the delegate now, if there is one.
    void DeliverSample(double x, double y, double z);

private:
    void Reschedule();

    AccelerometerDelegate* m_Delegate = nullptr;
    double m_UpdateInterval = 0.0;
    bool m_DeliversRestingSamples = true;
    RunLoop::TimerID m_Timer = 0;
};
