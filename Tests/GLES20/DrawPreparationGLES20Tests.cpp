/*
 * Drives a GfxDeviceGLES20 over a recording GL layer and checks what draw preparation derives from
 * the device state: the fixed-function key, the shared shaders and programs, the built-in values
 * and the immediate-mode draws. A test sets state through the device, then builds a key with Key()
 * or lets BeforeDrawCall or ImmediateEnd do the work, and reads the result from the recorded
 * calls, the device state or the cache counters. The program cache and the call log outlive a
 * single step, so the fixture empties both before each test, and tests clear the log again where
 * they count from a later point.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Tests/GLES20/DeviceFixtures.h"
#include "Tests/Threads/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A gtest ASSERT works only in a function that returns void, so the lookup is checked with
// EXPECT_TRUE; the streamed name tells which built-in was not found.
int VectorIndex(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParamName(name, &index)) << name;
    return index;
}

// Draw preparation and immediate mode over the recording layer, with GLSL
// and dynamic geometry in client memory.
class RecordedDrawTest : public RecordedDeviceTest
{
protected:
    // The capabilities are set after the base fixture has run, so that it cannot replace them.
    // Clearing the log comes last, which drops whatever the earlier steps recorded and lets the
    // counts in the tests start at zero.
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles2.hasGLSL = true;
        caps.gles2.dynamicInClientMemory = true;
        caps.maxTexCoords = 8;
        ClearFixedFunctionPrograms();
        Calls().clear();
    }
    // Emptying the cache makes glDeleteShader calls, so it has to come before the base fixture is
    // taken down.
    void TearDown() override
    {
        ClearFixedFunctionPrograms();
        RecordedDeviceTest::TearDown();
    }

    // Builds a key from the current state without a draw, so no program is made. The fog mode is
    // passed separately because it comes from the device's fog parameters and not from GetState().
    FixedFunctionStateGLES20 Key()
    {
        FixedFunctionStateGLES20 key;
        BuildFixedFunctionState(m_Device->GetState(), m_Device->GetFogParams().mode, key);
        return key;
    }

    // Sets lights 0 to count - 1 to default parameters of one type. DisableLights(count) then
    // switches off the others, so lights left by a longer row of a table do not count in the next
    // one.
    void SetLights(int count, int type)
    {
        for (int light = 0; light < count; ++light)
        {
            VertexLightParams params;
            params.type = type;
            m_Device->SetLight(light, params);
        }
        m_Device->DisableLights(count);
    }

    // Returns a copy, so a value read before another BeforeDrawCall does not change with it.
    Vector4f Builtin(const char* name) { return m_Device->GetBuiltinParamValues().vectors[VectorIndex(name)]; }

    // A running total, so a test that has already drawn compares it before and after.
    int Triangles() { return m_Device->GetFrameStats().triangles; }
};

TEST_F(RecordedDrawTest, KeysFollowLightsAlphaTestColoursAndFog)
{
    struct Case
    {
        const char* what;
        int lights, lightType, alphaTest, colorMaterial;
        bool vertexColors;
        int lightCount, allDirectional, alphaKey, emission, ambientDiffuse, fixedColour;
    };
    // Three point lights give a lightCount of 4 with allDirectional 0, while three directional
    // ones give 3 with allDirectional 1: in these rows an exact count below four is kept only for
    // directional lights. The alpha functions disabled, always and never share key 0 and so add no
    // variant; greater gives 5.
    const Case cases[] = {
        {"three point lights", 3, 2, kFuncDisabled, 0, true, 4, 0, 0, 0, 0, 0},
        {"three directional lights", 3, 1, kFuncDisabled, 0, true, 3, 1, 0, 0, 0, 0},
        {"four spot lights", 4, 0, kFuncDisabled, 0, true, 4, 0, 0, 0, 0, 0},
        {"alpha test always", 1, 1, kFuncAlways, 0, true, 1, 1, 0, 0, 0, 0},
        {"alpha test never", 1, 1, kFuncNever, 0, true, 1, 1, 0, 0, 0, 0},
        {"alpha test greater", 1, 1, kFuncGreater, 0, true, 1, 1, 5, 0, 0, 0},
        {"emission colour material", 1, 1, kFuncDisabled, 1, true, 1, 1, 0, 1, 0, 0},
        {"ambient-diffuse colour material", 1, 1, kFuncDisabled, 2, true, 1, 1, 0, 0, 1, 0},
        {"no vertex colours", 1, 1, kFuncDisabled, 0, false, 1, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the cached state, so that a row does not depend on what the row before it left
        // behind.
        m_Device->InvalidateState();
        m_Device->SetFFLighting(true, false, c.colorMaterial);
        SetLights(c.lights, c.lightType);
        m_Device->SetBlendState(Blend(1, 0, 15, c.alphaTest), 0.5F);
        m_Device->SetVertexColorsPresent(c.vertexColors);
        // Created after the state is set, so only messages from building the key count.
        LogRecorder log;
        const FixedFunctionStateGLES20 key = Key();
        EXPECT_TRUE(log.GetMessages().empty());
        EXPECT_EQ(key.lighting, 1);
        EXPECT_EQ(key.specular, 0);
        EXPECT_EQ(key.lightCount, c.lightCount);
        EXPECT_EQ(key.allDirectional, c.allDirectional);
        EXPECT_EQ(key.alphaTest, c.alphaKey);
        EXPECT_EQ(key.colourMaterialEmission, c.emission);
        EXPECT_EQ(key.colourMaterialAmbientDiffuse, c.ambientDiffuse);
        EXPECT_EQ(key.useFixedColour, c.fixedColour);
        EXPECT_EQ(key.fogMode, 0);
    }

    // Lighting off leaves the lighting fields as they start.
    m_Device->SetFFLighting(false, false, 3);
    LogRecorder log;
    FixedFunctionStateGLES20 key = Key();
    // The last row left one light on and mode 3 is not a supported one, yet lightCount is 0 and
    // nothing is logged. specular reads 1 although false was passed, because that is the value a
    // key starts with.
    EXPECT_EQ(key.lighting, 0);
    EXPECT_EQ(key.lightCount, 0);
    EXPECT_EQ(key.specular, 1);
    EXPECT_TRUE(log.GetMessages().empty());
    // An unknown colour-material mode is logged and sets no flag.
    m_Device->SetFFLighting(true, true, 3);
    key = Key();
    EXPECT_TRUE(log.Contains("Unsupported color material mode"));
    EXPECT_EQ(key.specular, 1);
    EXPECT_EQ(key.colourMaterialEmission + key.colourMaterialAmbientDiffuse, 0);
}

// Two keys that compare false both ways count as the same key. The vertex and fragment orders look
// at fewer fields than the program order, which is what lets different programs share a shader.
TEST_F(RecordedDrawTest, CacheOrdersCompareOnlyTheUnitsInUse)
{
    FixedFunctionStateGLES20 a;
    FixedFunctionStateGLES20 b;
    // With one unit in use only index 0 of the per-unit arrays matters. If the 7 at index 3 were
    // compared, the same state could end up with two programs.
    a.unitCount = b.unitCount = 1;
    b.colourCombiner[3] = 7; // beyond the units in use
    const FixedFunctionProgramOrder program;
    const FixedFunctionVertexShaderOrder vertex;
    const FixedFunctionFragmentShaderOrder fragment;
    EXPECT_FALSE(program(a, b) || program(b, a));

    b.alphaTest = 5; // a fragment-only difference
    EXPECT_TRUE(program(a, b));
    EXPECT_FALSE(vertex(a, b) || vertex(b, a));
    EXPECT_TRUE(fragment(a, b));

    b = a;
    b.lightCount = 4; // a vertex-only difference
    EXPECT_TRUE(vertex(a, b));
    EXPECT_FALSE(fragment(a, b) || fragment(b, a));

    // lighting is compared before alphaTest.
    b = a;
    b.alphaTest = 5;
    // The two fields now pull in opposite ways: by alphaTest a comes first, by lighting b does. A
    // true program(b, a) shows that lighting decides.
    a.lighting = 1;
    EXPECT_TRUE(program(b, a));
}

TEST_F(RecordedDrawTest, ShadersAreSharedAndProgramsMadeOncePerKey)
{
    m_Device->SetBlendState(Blend(1, 0, 15, kFuncDisabled), 0.5F);
    m_Device->BeforeDrawCall(false);
    m_Device->SetBlendState(Blend(1, 0, 15, kFuncGreater), 0.5F);
    m_Device->BeforeDrawCall(false);
    // The two draws differ only in the alpha test, which the vertex order ignores, so one vertex
    // shader (0x8B31) and two fragment shaders (0x8B30) make up the two programs.
    EXPECT_EQ(CountPrefix("glCreateShader(0x8B31)"), 1);
    EXPECT_EQ(CountPrefix("glCreateShader(0x8B30)"), 2);
    EXPECT_EQ(CountPrefix("glCreateProgram"), 2);
    EXPECT_EQ(GetFixedFunctionProgramCount(), 2u);

    // Always tests nothing: the program of the first draw.
    m_Device->SetBlendState(Blend(1, 0, 15, kFuncAlways), 0.5F);
    Calls().clear();
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(CountPrefix("glCreate"), 0);
    EXPECT_EQ(GetFixedFunctionProgramCount(), 2u);

    // Without vertex colours: another program, a new vertex shader.
    m_Device->SetVertexColorsPresent(false);
    m_Device->BeforeDrawCall(false);
    // The log still runs from the clear above, but the draw in between created nothing, so these
    // counts belong to this draw alone.
    EXPECT_EQ(CountPrefix("glCreateShader(0x8B31)"), 1);
    EXPECT_EQ(CountPrefix("glCreateShader(0x8B30)"), 0);
    EXPECT_EQ(GetFixedFunctionProgramCount(), 3u);

    // Clearing deletes every cached shader once.
    Calls().clear();
    ClearFixedFunctionPrograms();
    // Two vertex and two fragment shaders, 2 + 2 = 4, although three programs were built from
    // them.
    EXPECT_EQ(CountPrefix("glDeleteShader"), 4);
    EXPECT_EQ(GetFixedFunctionProgramCount(), 0u);
    EXPECT_EQ(GetFixedFunctionVertexShaderCount() + GetFixedFunctionFragmentShaderCount(), 0u);
}

TEST_F(RecordedDrawTest, FogAlphaAndMaterialBuiltins)
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    // An empty range: 1 / (end - start) would divide by zero, so the checks below expect a factor
    // of zero instead.
    fog.start = 10.0F;
    fog.end = 10.0F;
    fog.density = 0.5F;
    fog.color = ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F);
    m_Device->EnableFog(fog);
    m_Device->SetBlendState(Blend(1, 0, 15, kFuncGreater), 0.25F);
    const float ambient[4] = {0.1F, 0.2F, 0.3F, 0.4F};
    const float diffuse[4] = {0.5F, 0.6F, 0.7F, 0.8F};
    m_Device->SetMaterial(ambient, diffuse, ambient, diffuse, 0.5F);
    m_Device->SetFFLighting(true, false, 0);
    m_Device->BeforeDrawCall(false);

    const Vector4f params = Builtin("_glesFogParams");
    // x and y depend on the density alone, so they are filled in even though the mode is linear.
    EXPECT_FLOAT_EQ(params.x, 0.5F * 1.2011224F);
    EXPECT_FLOAT_EQ(params.y, 0.5F * 1.442695F);
    // The factor k is 0 here and z holds -k. EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign
    // needs a check of its own.
    EXPECT_EQ(params.z, 0.0F);
    EXPECT_TRUE(std::signbit(params.z));
    EXPECT_EQ(params.w, 0.0F);
    EXPECT_EQ(Builtin("_glesFogColor").y, 0.5F);
    EXPECT_EQ(Builtin("_glesAlphaTestReference").w, 0.25F);
    EXPECT_EQ(Builtin("_glesFrontMaterial.diffuse").y, 0.6F);
    // SetMaterial was given an ambient alpha of 0.4 but stores 1. The shininess of 0.5 is scaled
    // by 128, which gives 64.
    EXPECT_EQ(Builtin("_glesFrontMaterial.ambient").w, 1.0F);
    EXPECT_EQ(Builtin("_glesFrontMaterial.shininess").z, 64.0F);
    EXPECT_EQ(Key().fogMode, kFogLinear);

    // A linear range gives (-k, end * k).
    fog.start = 0.0F;
    fog.end = 4.0F;
    m_Device->EnableFog(fog);
    m_Device->BeforeDrawCall(false);
    // With k = 1 / (4 - 0) = 0.25, z is -0.25 and w is 4 * 0.25 = 1.
    EXPECT_EQ(Builtin("_glesFogParams").z, -0.25F);
    EXPECT_EQ(Builtin("_glesFogParams").w, 1.0F);

    // Without fog the built-ins keep their last values.
    m_Device->DisableFog();
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(Builtin("_glesFogParams").z, -0.25F);
    EXPECT_EQ(Builtin("_glesFogColor").y, 0.5F);
    EXPECT_EQ(Key().fogMode, 0);
}

TEST_F(RecordedDrawTest, PendingPropertiesAreEmptiedOnTheFixedFunctionPath)
{
    const MaterialPropertyEntry entries[1] = {{42, 1, 0}};
    const float values[4] = {1.0F, 2.0F, 3.0F, 4.0F};
    MaterialPropertyLists lists;
    lists.entries = entries;
    lists.entryCount = 1;
    lists.values = values;
    lists.valueCount = 4;
    m_Device->SetMaterialProperties(lists);
    // The entries wait in the device state until the next draw. The fixed-function path sends none
    // of them with glUniform4fv but still has to empty both lists, or they would still be waiting
    // at a later draw.
    EXPECT_EQ(m_Device->GetState().propertyEntries.size(), 1u);
    m_Device->BeforeDrawCall(false);
    EXPECT_TRUE(m_Device->GetState().propertyEntries.empty());
    EXPECT_TRUE(m_Device->GetState().propertyValues.empty());
    EXPECT_EQ(CountPrefix("glUniform4fv"), 0);
}

TEST_F(RecordedDrawTest, BatchesFlushAtAPrimitiveBoundaryBeforeTheyOutgrowOneDraw)
{
    struct Case
    {
        GfxPrimitiveType type;
        int flushedAt;
        const char* draw;
    };
    // flushedAt is the vertex whose arrival sends the ones before it. Triangles go out as 2046
    // vertices, 682 whole triangles, because 2044 does not divide by 3. Quads send 2044 vertices,
    // which is 511 quads of 6 indices each, 511 * 6 = 3066. Lines and the strip send 2044 as well.
    const Case cases[] = {
        {kPrimitiveTriangles, 2047, "glDrawArrays(0x0004, 0, 2046)"},
        {kPrimitiveQuads, 2045, "glDrawElements(0x0004, 3066, 0x1403, null)"},
        {kPrimitiveLines, 2045, "glDrawArrays(0x0001, 0, 2044)"},
        {kPrimitiveTriangleStripDeprecated, 2045, "glDrawArrays(0x0005, 0, 2044)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.draw);
        Calls().clear();
        m_Device->ImmediateBegin(c.type);
        // Stops one vertex short of the flush, where nothing may have been drawn yet.
        for (int i = 0; i < c.flushedAt - 1; ++i)
            m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
        EXPECT_EQ(CountPrefix("glDraw"), 0);
        m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
        EXPECT_EQ(CountPrefix("glDraw"), 1);
        EXPECT_EQ(CountPrefix(c.draw), 1);
        // The vertex that caused the flush is not part of that draw. It starts the next batch, for
        // which ImmediateEnd makes the second draw call.
        EXPECT_EQ(m_Device->GetState().immediate.vertices.size(), 1u);
        m_Device->ImmediateEnd();
        EXPECT_EQ(CountPrefix("glDraw"), 2);
    }
}

TEST_F(RecordedDrawTest, ImmediateAttributesCountsAndQuadBuffer)
{
    m_Device->ImmediateColor(1.5F, -0.2F, 0.5F, 1.0F);
    const uint8_t* color = m_Device->GetState().immediate.current.color;
    // Each channel is clamped to 0..1, scaled by 255 and truncated: 0.5 * 255 = 127.5 is stored as
    // 127.
    EXPECT_EQ(color[0], 255);
    EXPECT_EQ(color[1], 0);
    EXPECT_EQ(color[2], 127);
    EXPECT_EQ(color[3], 255);

    // Unit 8 is refused with an error; the vertex is still appended.
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateTexCoordAll(0.25F, 0.5F, 0.75F);
    {
        LogRecorder log;
        m_Device->ImmediateTexCoord(8, 9.0F, 9.0F, 9.0F);
        EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    }
    // Comes after ImmediateTexCoordAll and replaces unit 7 only; unit 0 keeps (0.25, 0.5, 0.75).
    m_Device->ImmediateTexCoord(7, 1.0F, 2.0F, 3.0F);
    for (int i = 0; i < 8; ++i)
        m_Device->ImmediateVertex(static_cast<float>(i), 0.0F, 0.0F);
    // A reference into the vertex list, so it has to be read before ImmediateEnd empties the list.
    const ImmediateVertexGLES20& last = m_Device->GetState().immediate.vertices.back();
    EXPECT_EQ(last.position[0], 7.0F);
    EXPECT_EQ(last.texCoords[0][2], 0.75F);
    EXPECT_EQ(last.texCoords[7][1], 2.0F);
    EXPECT_EQ(last.color[2], 127);
    Calls().clear();
    m_Device->ImmediateEnd();
    // Eight vertices are two quads, hence 2 * 6 = 12 indices. The buffer does not follow that
    // size: its 12288 bytes hold 6144 16-bit indices, enough for 1024 quads, so a full batch of
    // 511 fits as well.
    EXPECT_EQ(CountPrefix("glDrawElements(0x0004, 12, 0x1403, null)"), 1);
    EXPECT_EQ(CountPrefix("glGenBuffers"), 1);
    EXPECT_EQ(CountPrefix("glBufferData(0x8893, 12288, ptr, 0x88E4)"), 1);
    EXPECT_EQ(CountPrefix("glVertexAttribPointer(0x0001, 4, 0x1401, 0x0001, 124, ptr)"), 1);
    EXPECT_EQ(Triangles(), 4);
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 1);
    EXPECT_EQ(m_Device->GetFrameStats().vertices, 8);
    EXPECT_TRUE(m_Device->GetState().immediate.vertices.empty());
    EXPECT_EQ(Calls().back(), "glDisableVertexAttribArray(0x000A)");
    EXPECT_EQ(CountPrefix("glBindBuffer(0x8892, 0x0000)"), 2); // client memory, then unbound

    // The buffer is made once...
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
        m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
    Calls().clear();
    m_Device->ImmediateEnd();
    EXPECT_EQ(CountPrefix("glGenBuffers"), 0);
    // ...and an invalidation deletes it; the next quads draw makes another.
    const uint32_t old = m_Device->GetState().immediate.quadIndexBuffer;
    ASSERT_NE(old, 0u);
    m_Device->InvalidateState();
    EXPECT_EQ(CountPrefix("glDeleteBuffers(1, ptr)"), 1);
    EXPECT_EQ(m_Device->GetState().immediate.quadIndexBuffer, 0u);
    // The invalidation also resets the current colour, whose red was 255.
    EXPECT_EQ(m_Device->GetState().immediate.current.color[0], 0);
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
        m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
    m_Device->ImmediateEnd();
    // The log was last cleared before a draw that reused the buffer, so this one call comes from
    // the draw after the invalidation.
    EXPECT_EQ(CountPrefix("glGenBuffers"), 1);
    EXPECT_NE(m_Device->GetState().immediate.quadIndexBuffer, 0u);

    // Lines count half their vertices as triangles.
    const int before = Triangles();
    m_Device->ImmediateBegin(kPrimitiveLines);
    for (int i = 0; i < 6; ++i)
        m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
    m_Device->ImmediateEnd();
    EXPECT_EQ(Triangles() - before, 3);

    // An empty batch makes no GL call.
    Calls().clear();
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedDrawTest, AReloadForgetsTheQuadBufferWithoutDeletingIt)
{
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
        m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
    m_Device->ImmediateEnd();
    ASSERT_NE(m_Device->GetState().immediate.quadIndexBuffer, 0u);
    Calls().clear();
    m_Device->ReloadResources();
    // InvalidateState deletes the quad buffer, whereas a reload only drops its name. The prefix
    // also covers shaders and programs, so the cache is emptied without GL deletes too.
    EXPECT_EQ(CountPrefix("glDelete"), 0);
    EXPECT_EQ(m_Device->GetState().immediate.quadIndexBuffer, 0u);
    EXPECT_EQ(GetFixedFunctionProgramCount(), 0u);
}
} // namespace
