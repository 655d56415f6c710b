/*
 * Keeps the motion state at file level, so every MotionManager object sees the same values. A
 * sample stays until the next injection replaces it, and injecting an empty optional clears it.
 */
#include "PlatformDependent/iPhonePlayer/MotionManager.h"

namespace
{
bool gGyroAvailable = false;
std::optional<MotionVector> gGyroData;
std::optional<DeviceMotionSample> gDeviceMotion;
} // namespace

bool MotionManager::IsGyroAvailable() const
{
    return gGyroAvailable;
}

// The reference is to the shared value, so a later injection shows through it.
const std::optional<MotionVector>& MotionManager::GetGyroData() const
{
    return gGyroData;
}

const std::optional<DeviceMotionSample>& MotionManager::GetDeviceMotion() const
{
    return gDeviceMotion;
}

void MotionManager::SetGyroAvailableForTests(bool available)
{
    gGyroAvailable = available;
}

void MotionManager::InjectGyroData(const std::optional<MotionVector>& sample)
{
    gGyroData = sample;
}

void MotionManager::InjectDeviceMotion(const std::optional<DeviceMotionSample>& sample)
{
    gDeviceMotion = sample;
}
