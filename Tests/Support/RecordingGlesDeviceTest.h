#pragma once

// An OpenGL ES device over the recording GL layer without a context: calls are
// logged, nothing reaches a driver. SetUpCaps fills the capabilities the
// device is constructed with; the calls of the construction are cleared.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

template <class Device> class RecordingGlesDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGlesRecording(false);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps = GraphicsCaps();
        SetUpCaps(caps);
        m_Device = std::make_unique<Device>();
        SetGfxDevice(m_Device.get());
        Calls().clear();
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        RemoveGlesRecording();
        GetGraphicsCaps() = GraphicsCaps();
    }

    virtual void SetUpCaps(GraphicsCaps& caps) = 0;

    static std::vector<std::string>& Calls() { return GetGlesRecording()->calls; }
    // Recorded calls equal to call.
    static int Count(const std::string& call)
    {
        return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
    }
    // Recorded calls that start with prefix.
    static int CountPrefix(const std::string& prefix)
    {
        return static_cast<int>(std::count_if(Calls().begin(), Calls().end(),
                                              [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    std::unique_ptr<Device> m_Device;
};
