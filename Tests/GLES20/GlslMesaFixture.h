#pragma once

// The Mesa device fixture with the engine log recorded and the device seams
// restored after each test, for the GLSL program tests.

#include "MesaDeviceFixture.h"

#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Utilities/LogAssert.h"

class GlslMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        m_SavedSeams = GetGfxDeviceSeams();
        Errors().clear();
        SetLogCallback(&RecordLog, true);
    }

    // The seams go back after the device: a test that made a shader started
    // the shader library, whose seam the device's built-in texture
    // environments are destroyed through.
    void TearDown() override
    {
        SetLogCallback(nullptr, true);
        if (GetGlesRecording() != nullptr)
            RemoveGlesRecording();
        MesaDeviceTest::TearDown();
        GetGfxDeviceSeams() = m_SavedSeams;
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

    GfxDeviceSeams m_SavedSeams;
};
