/*
 * Shared helpers for tests of the library: a texture with chosen properties, a device that writes
 * down texture-unit calls, a log recorder and a fixture. The fixture puts the device in place
 * before starting the library, so a test can run library code and then compare the recorded
 * strings.
 */
#pragma once

#include "External/glimmer/Library/BindableTexture.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A texture with settable properties.
class TestTexture : public Glimmer::BindableTexture
{
public:
    TestTexture(TextureID id, TextureDimension dimension, int width = 64, int height = 32)
        : m_ID(id), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
    }
    TextureID GetTextureID() const override { return m_ID; }
    TextureDimension GetDimension() const override { return m_Dimension; }
    Vector2f GetUVScale() const override { return m_UVScale; }
    // Derived from the current size: the default 64 by 32 gives 1/64 and 1/32. Neither side may be
    // 0.
    Vector2f GetTexelSize() const override { return Vector2f(1.0F / float(m_Width), 1.0F / float(m_Height)); }
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    float GetMipBias() const override { return m_MipBias; }

    // Public so that a test can change a property after construction; the getters read the fields
    // on each call.
    TextureID m_ID;
    TextureDimension m_Dimension;
    int m_Width;
    int m_Height;
    Vector2f m_UVScale{1.0F, 1.0F};
    float m_MipBias = 0.0F;
};

// A null device that also records the unit of each texture-unit call.
class UnitRecordingDevice : public GfxDeviceNull
{
public:
    void SetTexture(int unit, TextureID texture, TextureDimension dimension) override
    {
        m_UnitCalls.push_back(Format("SetTexture %d %d %d", unit, texture, int(dimension)));
    }
    // The dimension and the matrix are left out of the record, so a test can't see them here.
    void SetTextureTransform(int unit, TextureDimension, int texGen, bool identity, const float*) override
    {
        m_UnitCalls.push_back(Format("SetTextureTransform %d %d %d", unit, texGen, int(identity)));
    }
    void SetTextureBias(int unit, float bias) override
    {
        m_UnitCalls.push_back(Format("SetTextureBias %d %g", unit, double(bias)));
    }

    // Entries in call order, for example "SetTexture 0 5 2" for unit 0, texture 5 and dimension
    // value 2.
    std::vector<std::string> m_UnitCalls;
};

// Records "<file>:<line>: <message>" of every log entry while it exists.
class LogLines
{
public:
    LogLines()
    {
        // The list outlives the object, so entries of an earlier LogLines are dropped before
        // recording starts.
        Lines().clear();
        SetLogPreprocessCallback(Record);
    }
    // Sets no callback instead of restoring an earlier one, so two objects must not overlap.
    ~LogLines() { SetLogPreprocessCallback(nullptr); }
    const std::vector<std::string>& Get() const { return Lines(); }

private:
    // Static because Record is a plain callback without an object to store into.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Record(std::string& message, std::string&, std::string&, int, std::string& file, int& line, int, int)
    {
        Lines().push_back(Format("%s:%d: %s", file.c_str(), line, message.c_str()));
    }
};

// Installs a recording device and starts the library; tears both down.
class GlimmerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the device that was active before, for TearDown to put back.
        m_Previous = SetGfxDevice(&m_Device);
        Glimmer::InitializeGlimmer();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the library shuts down while m_Device is still installed.
        Glimmer::CleanupGlimmer();
        SetGfxDevice(m_Previous);
    }

    UnitRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
};
