#pragma once

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/ShaderConversion.h"
#include "External/glimmer/Parser/ParserShader.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The index of a property name.
inline int PropertyIndex(const char* text)
{
    return FastPropertyName(text).index;
}

// A device program that exists and compiled.
class TestDeviceProgram : public GpuProgram
{
public:
    void ReservedOperation() override {}
};

// The recording null device, with a switchable active fragment program and,
// when asked, device programs for every program text.
class ShaderTestDevice : public GfxDeviceNull
{
public:
    bool IsShaderActive(ShaderType type) const override { return type == kShaderFragment && m_FragmentActive; }
    GpuProgram* CreateGpuProgram(Glimmer::GpuProgram* variant, const std::string& text, ShaderErrors& errors) override
    {
        if (!m_MakePrograms)
            return GfxDeviceNull::CreateGpuProgram(variant, text, errors);
        Record("CreateGpuProgram");
        return new TestDeviceProgram();
    }

    bool m_FragmentActive = false;
    bool m_MakePrograms = false;
};

// Installs the device, starts the library and restores the capability
// record afterwards.
class RuntimeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_Previous = SetGfxDevice(&m_Device);
        Glimmer::InitializeGlimmer();
    }
    void TearDown() override
    {
        m_Device.SetCallLog(nullptr);
        Glimmer::GetGlimmerSeams() = Glimmer::GlimmerSeams();
        Glimmer::CleanupGlimmer();
        SetGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // ParseShader and PostLoad; null when nothing was built.
    std::unique_ptr<Glimmer::IntShader> Build(const std::string& text, int apiCode = 4)
    {
        std::unique_ptr<Glimmer::ParserShader> parsed;
        std::unique_ptr<Glimmer::IntShader> shader(
            Glimmer::ParseShader(text.data(), text.size(), parsed, m_Errors, apiCode));
        if (shader != nullptr)
            shader->PostLoad();
        return shader;
    }
    // "<line>:<W|E>:<message>" of every message of the last build.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (const ShaderErrors::Error& error : m_Errors.GetErrors())
            lines.push_back(Format("%d:%s:%s", error.line, error.warning ? "W" : "E", error.message.c_str()));
        return lines;
    }

    ShaderTestDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCaps m_SavedCaps;
    ShaderErrors m_Errors;
};
