#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <string>
#include <vector>

// A device that draws nothing: for headless runs and for tests, which can
// have every call written into a call log (so that the order of the frame's
// device steps can be checked) and can lose the device on purpose. Checks
// that device frames do not nest and that every EndFrame closes one.
class GfxDeviceNull : public GfxDevice
{
public:
    // Valid, outside a frame, logging nothing.
    GfxDeviceNull();
    ~GfxDeviceNull() override;

    // Each records "GfxDevice::<operation>" in the call log.
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    // Does not recover: the device stays as SetValidState left it.
    bool HandleInvalidState() override;
    void ResetFrameStats() override;
    void InvalidateState() override;
    void FinishRendering() override;

    // Every later call is appended to calls (not owned; it must outlive the
    // logging); null stops logging.
    void SetCallLog(std::vector<std::string>* calls) { m_CallLog = calls; }
    // false loses the device, true gives it back.
    void SetValidState(bool valid) { m_Valid = valid; }
    bool IsInsideFrame() const { return m_InsideFrame; }

private:
    void Record(const char* operation);

    std::vector<std::string>* m_CallLog = nullptr;
    bool m_Valid = true;
    bool m_InsideFrame = false;
};
