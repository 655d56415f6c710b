#pragma once

// The OpenGL ES 2.0 device on Mesa's surfaceless context for the GLSL program
// tests, with the engine log and the console captured.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class GlslMesaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0;
        int height = 0;
        int api = 0;
        ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
        ASSERT_EQ(api, 2);
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
        ::testing::internal::CaptureStdout();
        m_Device.reset(CreateGfxDeviceGLES20());
        ::testing::internal::GetCapturedStdout();
        SetGfxDevice(m_Device.get());
        m_SavedSeams = GetGfxDeviceSeams();
        Errors().clear();
        SetLogCallback(&RecordLog, true);
    }

    void TearDown() override
    {
        SetLogCallback(nullptr, true);
        GetGfxDeviceSeams() = m_SavedSeams;
        if (GetGlesRecording() != nullptr)
            RemoveGlesRecording();
        if (m_Device != nullptr)
        {
            EXPECT_EQ(GetGlesApi().GetError(), static_cast<uint32_t>(GL_NO_ERROR));
        }
        SetGfxDevice(nullptr);
        m_Device.reset();
        DestroyWindowAndContext();
        GetSurfaceHost() = SurfaceHost();
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
    }

    // Messages that reached the engine log, in order.
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }

    static void RecordLog(const char* message, const char*, LogType) { Errors().push_back(message); }

    static bool Logged(const std::string& message)
    {
        for (const std::string& entry : Errors())
            if (entry.find(message) != std::string::npos)
                return true;
        return false;
    }

    static int CurrentProgram()
    {
        int program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }

    // The 64 × 64 corner of the surface, RGBA.
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(64 * 64 * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 64, 64, pixels.data()));
        return pixels;
    }

    std::unique_ptr<GfxDeviceGLES20> m_Device;
    GfxDeviceSeams m_SavedSeams;
};
