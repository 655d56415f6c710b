#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
GfxDevice* gGfxDevice = nullptr;
} // namespace

GfxDevice::~GfxDevice() = default;

GfxDevice& GetGfxDevice()
{
    Assert(gGfxDevice != nullptr);
    return *gGfxDevice;
}

GfxDevice* GetGfxDevicePtr()
{
    return gGfxDevice;
}

GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = gGfxDevice;
    gGfxDevice = device;
    return previous;
}
