#pragma once

// The motion manager stand-in: a device without gyroscope unless a test
// gives it one; samples are whatever the test injects. Main thread only.

#include <optional>

struct MotionVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct DeviceMotionSample
{
    // Attitude quaternion x, y, z, w.
    double attitude[4] = {0.0, 0.0, 0.0, 1.0};
    MotionVector rotationRate;
    MotionVector userAcceleration;
    MotionVector gravity;
};

class MotionManager
{
public:
    bool IsGyroAvailable() const;
    void StartGyroUpdates() { m_GyroUpdates = true; }
    void StopGyroUpdates() { m_GyroUpdates = false; }
    void StartDeviceMotionUpdates() { m_DeviceMotionUpdates = true; }
    void StopDeviceMotionUpdates() { m_DeviceMotionUpdates = false; }
    void StopAccelerometerUpdates() { m_AccelerometerUpdates = false; }
    bool IsGyroActive() const { return m_GyroUpdates; }
    bool IsDeviceMotionActive() const { return m_DeviceMotionUpdates; }
    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroInterval; }
    double GetDeviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }

    // The latest samples; none until injected.
    const std::optional<MotionVector>& GetGyroData() const;
    const std::optional<DeviceMotionSample>& GetDeviceMotion() const;

    // Tests: the device's gyroscope and the samples it delivers.
    static void SetGyroAvailableForTests(bool available);
    static void InjectGyroData(const std::optional<MotionVector>& sample);
    static void InjectDeviceMotion(const std::optional<DeviceMotionSample>& sample);

private:
    bool m_GyroUpdates = false;
    bool m_DeviceMotionUpdates = false;
    bool m_AccelerometerUpdates = true;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
};
