#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include "Runtime/Utilities/LogAssert.h"

GfxDeviceNull::GfxDeviceNull() = default;

GfxDeviceNull::~GfxDeviceNull() = default;

void GfxDeviceNull::Record(const char* operation)
{
    if (m_CallLog != nullptr)
        m_CallLog->push_back(std::string("GfxDevice::") + operation);
}

void GfxDeviceNull::BeginFrame()
{
    Record("BeginFrame");
    if (m_InsideFrame)
        AssertString("GfxDevice::BeginFrame called inside a device frame.");
    m_InsideFrame = true;
}

void GfxDeviceNull::EndFrame()
{
    Record("EndFrame");
    if (!m_InsideFrame)
        AssertString("GfxDevice::EndFrame called without a device frame.");
    m_InsideFrame = false;
}

void GfxDeviceNull::PresentFrame()
{
    Record("PresentFrame");
}

bool GfxDeviceNull::IsValidState()
{
    Record("IsValidState");
    return m_Valid;
}

bool GfxDeviceNull::HandleInvalidState()
{
    Record("HandleInvalidState");
    return m_Valid;
}

void GfxDeviceNull::ResetFrameStats()
{
    Record("ResetFrameStats");
}

void GfxDeviceNull::InvalidateState()
{
    Record("InvalidateState");
}

void GfxDeviceNull::FinishRendering()
{
    Record("FinishRendering");
}
