/*
 * Checks which GL calls the ES 1.1 device makes, by comparing the text of recorded calls instead
 * of pixels. A typical test drives m_Device, inspects Calls(), clears the list and repeats the
 * request to see whether the device's cached state suppresses it. Count matches a complete call
 * with its arguments, CountPrefix just its beginning, and LogCapture collects the messages of
 * refused requests. Some tests change the shared capability table or the engine's hooks first,
 * because the device consults them while it works.
 */
#include "RecordedGLESDeviceFixture.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Support/ScopedStageEnvironments.h"

#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
TEST_F(RecordedGLESDeviceTest, SameBlendStateTwiceIsSilentUntilInvalidated)
{
    const DeviceBlendState* blend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendOne);
    m_Device->SetBlendState(blend, 0.25F);
    // A copy, since the list is cleared before the comparison at the end.
    const std::vector<std::string> first = Calls();
    // The factors are those given for colour, source alpha and one minus source alpha. The
    // separate alpha factors, one and one, do not appear, because this blend function takes a
    // single pair.
    EXPECT_EQ(Count("glBlendFunc(0x0302, 0x0303)"), 1);
    EXPECT_EQ(Count("glEnable(0x0BE2)"), 1);
    Calls().clear();
    m_Device->SetBlendState(blend, 0.25F);
    EXPECT_TRUE(Calls().empty());
    m_Device->InvalidateState();
    // Drops anything the invalidation itself may have recorded, so the comparison covers
    // SetBlendState alone.
    Calls().clear();
    m_Device->SetBlendState(blend, 0.25F);
    EXPECT_EQ(Calls(), first);
}

TEST_F(RecordedGLESDeviceTest, BlendFactorsAndTheirRefusals)
{
    struct Case
    {
        int src, dst;
        const char* message;
        const char* expected;
    };
    // Source colour is refused as a source factor and destination colour as a destination factor;
    // the swapped pair in the last row is accepted. A refused pair turns blending off, as does one
    // and zero, which equals no blending but logs nothing.
    const Case cases[] = {
        {kBlendSrcColor, kBlendZero, "Blend mode not supported by OpenGLES! Check source factor", "glDisable(0x0BE2)"},
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor",
         "glDisable(0x0BE2)"},
        // The destination is checked first.
        {kBlendSrcColor, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor",
         "glDisable(0x0BE2)"},
        {kBlendOne, kBlendZero, nullptr, "glDisable(0x0BE2)"},
        {kBlendDstColor, kBlendSrcColor, nullptr, "glBlendFunc(0x0306, 0x0300)"},
    };
    for (const Case& c : cases)
    {
        // Several rows in succession expect the same glDisable, which the cache would otherwise
        // swallow from the second one on.
        m_Device->InvalidateState();
        Calls().clear();
        LogCapture log;
        m_Device->SetBlendState(Blend(c.src, c.dst, c.src, c.dst), 0.0F);
        EXPECT_EQ(log.Entries().size(), c.message != nullptr ? 1u : 0u) << c.src << " " << c.dst;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.src << " " << c.dst;
        }
        EXPECT_EQ(Count(c.expected), 1) << c.src << " " << c.dst;
        // An accepted pair costs one glBlendFunc and one glEnable, hence 2. For the other rows
        // neither may appear, so the sum is 0.
        EXPECT_EQ(CountPrefix("glBlendFunc") + Count("glEnable(0x0BE2)"),
                  std::string(c.expected).rfind("glBlendFunc", 0) == 0 ? 2 : 0);
    }
}

TEST_F(RecordedGLESDeviceTest, AlphaTestWithThePowerVRTweak)
{
    GetGraphicsCaps().gles1.isPowerVR = true;
    const DeviceBlendState* blend = Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, kFuncGreater);
    // With the flag set, a greater-than test against a reference this close to zero is dropped:
    // the alpha test is switched off and no function is sent.
    m_Device->SetBlendState(blend, 0.005F);
    EXPECT_EQ(Count("glDisable(0x0BC0)"), 1);
    EXPECT_EQ(CountPrefix("glAlphaFunc"), 0);
    Calls().clear();
    // The state object is the same and just the reference differs, so the reference has to take
    // part in the check for unchanged state.
    m_Device->SetBlendState(blend, 0.5F);
    EXPECT_EQ(Count("glAlphaFunc(0x0204, 0.5)"), 1);
    EXPECT_EQ(Count("glEnable(0x0BC0)"), 1);
}

TEST_F(RecordedGLESDeviceTest, DepthFunctionNeverKeepsTheTestOnAndDisabledSwitchesItOff)
{
    GfxDepthState never;
    // Never is a real comparison that rejects every fragment, so the test must stay enabled; with
    // GL_DEPTH_TEST off, everything would pass instead.
    never.depthFunc = kFuncNever;
    m_Device->SetDepthState(m_Device->CreateDepthState(never));
    EXPECT_EQ(Count("glDepthFunc(0x0200)"), 1);
    EXPECT_EQ(Count("glEnable(0x0B71)"), 1);
    GfxDepthState off;
    // Disabled is no comparison at all, so just the switch is touched and no function is sent.
    off.depthFunc = kFuncDisabled;
    Calls().clear();
    m_Device->SetDepthState(m_Device->CreateDepthState(off));
    EXPECT_EQ(Count("glDisable(0x0B71)"), 1);
    EXPECT_EQ(CountPrefix("glDepthFunc"), 0);
}

TEST_F(RecordedGLESDeviceTest, StencilSendsFrontValuesAndWrappingOpsSaturate)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.stencilFuncFront = kFuncEqual;
    // The wrapping operations go out as GL_INCR (0x1E02) and GL_DECR (0x1E03), which stop at the
    // ends of the range instead of wrapping round.
    state.stencilFailOpFront = kStencilOpIncrWrap;
    state.stencilZFailOpFront = kStencilOpDecrWrap;
    state.stencilPassOpFront = kStencilOpReplace;
    const DeviceStencilState* stencil = m_Device->CreateStencilState(state);
    m_Device->SetStencilState(stencil, 3);
    EXPECT_EQ(Count("glStencilFunc(0x0202, 3, 0x00FF)"), 1);
    EXPECT_EQ(Count("glStencilOp(0x1E02, 0x1E03, 0x1E01)"), 1);
    Calls().clear();
    m_Device->SetStencilState(stencil, 3);
    EXPECT_TRUE(Calls().empty());
    // Invalidation forgets the reference: the same state reaches GL again.
    m_Device->InvalidateState();
    Calls().clear();
    m_Device->SetStencilState(stencil, 3);
    EXPECT_EQ(Count("glStencilFunc(0x0202, 3, 0x00FF)"), 1);
}

TEST_F(RecordedGLESDeviceTest, FrontFaceFromMirrorAndUserFlags)
{
    struct Case
    {
        bool mirror, user;
        const char* expected;
    };
    // The two flags cancel each other: equal flags give clockwise (0x0900), differing flags give
    // counter-clockwise (0x0901).
    const Case cases[] = {
        {false, false, "glFrontFace(0x0900)"},
        {true, true, "glFrontFace(0x0900)"},
        {true, false, "glFrontFace(0x0901)"},
        {false, true, "glFrontFace(0x0901)"},
    };
    for (const Case& c : cases)
    {
        m_Device->InvalidateState();
        m_Device->SetUserBackfaceMode(c.user);
        m_Device->SetNormalizationBackface(kNormalizationDisabled, c.mirror);
        ASSERT_FALSE(Calls().empty());
        // Either setter may send a front face of its own, the first with one flag still stale.
        // Searching from the end finds the call made once both flags were in place.
        const auto last = std::find_if(Calls().rbegin(), Calls().rend(),
                                       [](const std::string& call) { return call.rfind("glFrontFace", 0) == 0; });
        ASSERT_NE(last, Calls().rend());
        EXPECT_EQ(*last, c.expected) << c.mirror << c.user;
    }
}

TEST_F(RecordedGLESDeviceTest, FrontFaceChangeKeepsTheLastCullingRasterState)
{
    GfxRasterState state;
    state.cullMode = kCullBack;
    m_Device->SetRasterState(m_Device->CreateRasterState(state));
    Calls().clear();
    m_Device->SetUserBackfaceMode(true);
    EXPECT_EQ(Count("glFrontFace(0x0901)"), 1);
    // The cull mode stays as sent: no cull call.
    EXPECT_EQ(CountPrefix("glCullFace"), 0);
    // Comparing pointers works because creating a raster state with equal contents yields the same
    // device object again.
    EXPECT_EQ(m_Device->GetState().lastRasterState, m_Device->CreateRasterState(state));
}

TEST_F(RecordedGLESDeviceTest, ClearOfColourWithADepthOnlySurfaceBoundClearsNothing)
{
    // Lets a colour surface of format 1 be created. The device treats such a surface as depth
    // only, which the zero clear mask and the zero colour mask below show.
    GetGraphicsCaps().supportsRenderTextureFormat[1] = true;
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(5, 8, 8, 1, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 8, 8, 1, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    Calls().clear();
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0F, 0);
    // The colour bit is removed from the mask but the call is still made, with nothing left to
    // clear.
    EXPECT_EQ(Calls(), std::vector<std::string>{"glClear(0x0000)"});
    m_Device->SetBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero), 0.0F);
    EXPECT_EQ(Count("glColorMask(0x0000, 0x0000, 0x0000, 0x0000)"), 1);
    m_Device->SetRenderTargets(0, nullptr, RenderSurfaceHandle(), -1, 0);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(RecordedGLESDeviceTest, ImmediateModeFlushesAt252)
{
    // A flush at 252 vertices splits no primitive, as 252 divides by both 3 and 4. Of 300
    // vertices, 48 remain for ImmediateEnd.
    for (GfxPrimitiveType type : {kPrimitiveTriangles, kPrimitiveQuads})
    {
        Calls().clear();
        m_Device->ImmediateBegin(type);
        for (int vertex = 0; vertex < 300; ++vertex)
            m_Device->ImmediateVertex(0.0F, 0.0F, 0.0F);
        m_Device->ImmediateEnd();
        if (type == kPrimitiveTriangles)
        {
            EXPECT_EQ(Count("glDrawArrays(0x0004, 0, 252)"), 1);
            EXPECT_EQ(Count("glDrawArrays(0x0004, 0, 48)"), 1);
        }
        else
        {
            // Quads are drawn as indexed triangles with 6 indices for every 4 vertices: 252 / 4 ×
            // 6 = 378 and 48 / 4 × 6 = 72.
            EXPECT_EQ(Count("glDrawElements(0x0004, 378, 0x1403, ptr)"), 1);
            EXPECT_EQ(Count("glDrawElements(0x0004, 72, 0x1403, ptr)"), 1);
        }
        // Each of the two flushes sets the vertex pointer again, with 92 bytes from one vertex to
        // the next.
        EXPECT_EQ(Count("glVertexPointer(3, 0x1406, 92, ptr)"), 2);
    }
    // Two flushes for each of the two primitive types.
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 4);
}

TEST_F(RecordedGLESDeviceTest, ImmediateColourAndTexCoordUnits)
{
    m_Device->ImmediateColor(1.5F, -0.2F, 0.5F, 1.0F);
    const uint8_t* color = m_Device->GetState().immediate.current.color;
    // Components are clamped to 0 to 1 and then truncated to bytes: 1.5 gives 255, -0.2 gives 0,
    // and 0.5 × 255 = 127.5 gives 127.
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 0, 127, 255}));
    LogCapture log;
    // Units count from 0, so 8 is one past the eight that the fixture grants.
    m_Device->ImmediateTexCoord(8, 1.0F, 1.0F, 0.0F);
    EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
}

TEST_F(RecordedGLESDeviceTest, RefusalsLogTheirTexts)
{
    LogCapture log;
    // Any non-null address will do, because the refusal must come before the program is touched;
    // what it points at is the log, not a program.
    Glimmer::GpuProgram* program = reinterpret_cast<Glimmer::GpuProgram*>(&log);
    m_Device->SetShaders(program, nullptr, nullptr);
    // Null programs ask for nothing, so this call must not log; the count below stays at 1.
    m_Device->SetShaders(nullptr, nullptr, nullptr);
    uint8_t pixels[16] = {};
    m_Device->UploadTextureCube(1, pixels, 16, 16, 2, 4, 1);
    m_Device->UploadTexture3D(1, pixels, 16, 2, 2, 1, 4, 1, 0);
    EXPECT_EQ(log.Count("Shaders are not supported by OpenGLES!"), 1);
    EXPECT_EQ(log.Count("Cube textures are not supported by OpenGLES!"), 1);
    EXPECT_EQ(log.Count("3D textures are not supported by OpenGLES!"), 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedGLESDeviceTest, MatricesGoThroughGL)
{
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    m_Device->SetViewMatrix(view);
    // Modelview mode (0x1700) is left current after the view is loaded.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glMatrixMode(0x1700)", "glLoadMatrixf(ptr)"}));
    Calls().clear();
    m_Device->SetProjectionMatrix(view, false);
    // Loading the projection switches to its own mode (0x1701) and back. Other setters rely on
    // finding modelview current.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"glMatrixMode(0x1701)", "glLoadMatrixf(ptr)", "glMatrixMode(0x1700)"}));
    Calls().clear();
    float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    m_Device->SetWorldMatrix(world);
    // No mode call precedes the load, so a setter that left another mode current would send the
    // world matrix to the wrong stack.
    EXPECT_EQ(Calls(), std::vector<std::string>{"glLoadMatrixf(ptr)"});
    // The device returns the world matrix as given: 1, not the 6 that combining it with the view's
    // translation of 5 would give.
    EXPECT_EQ(m_Device->GetWorldMatrix()[12], 1.0F);
}

// Combiner words: argument 1 in bits 0-7, the operation in 8-15, argument 0
// in 16-23, the scale in 24-31.
uint32_t Word(int operation, int source0, int source1, int scale = 1)
{
    // Word(1, 1, 0) gives 0x01010100: scale 1, argument 0 from source 1, operation 1, argument 1
    // from source 0.
    return (static_cast<uint32_t>(scale) << 24) | (static_cast<uint32_t>(source0) << 16) |
           (static_cast<uint32_t>(operation) << 8) | static_cast<uint32_t>(source1);
}

TEST_F(RecordedGLESDeviceTest, Dot3SendsNoAlphaCombiner)
{
    Glimmer::TextureBinding stage;
    // Operation 6 becomes GL_DOT3_RGB (34478). With it in the colour word, neither the alpha
    // operation (0x8572) nor the alpha scale (0x0D1C) is sent.
    stage.combColor = Word(6, 1, 0);
    stage.combAlpha = Word(1, 1, 0);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(Count("glTexEnvi(0x2300, 0x8571, 34478)"), 1);
    EXPECT_EQ(CountPrefix("glTexEnvi(0x2300, 0x8572"), 0);
    EXPECT_EQ(CountPrefix("glTexEnvf(0x2300, 0x0D1C"), 0);
    // A later stage with the same alpha word sends nothing either.
    Glimmer::TextureBinding modulate = stage;
    modulate.combColor = Word(1, 1, 0);
    TextureCombinersHandle second = m_Device->CreateTextureCombiners(1, &modulate, nullptr, false, false);
    Calls().clear();
    m_Device->SetTextureCombiners(second, nullptr);
    EXPECT_EQ(Count("glTexEnvi(0x2300, 0x8571, 8448)"), 1);
    EXPECT_EQ(CountPrefix("glTexEnvi(0x2300, 0x8572"), 0);
    m_Device->DeleteTextureCombiners(combiners);
    m_Device->DeleteTextureCombiners(second);
    // Deleting also resets the caller's handle, so it no longer counts as valid.
    EXPECT_FALSE(combiners.IsValid());
}

TEST_F(RecordedGLESDeviceTest, AlphaOperandsTakeTheirAlphaForms)
{
    Glimmer::TextureBinding stage;
    stage.combColor = Word(1, 1, 0);
    // Operand 2 (one minus colour) on argument 1, operand 0 on argument 0,
    // scale 2.
    stage.combAlpha = (2u << 24) | (1u << 16) | (1u << 8) | (2u << 2);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    m_Device->SetTextureCombiners(combiners, nullptr);
    // The operand sits above the two source bits of each argument, so 2u << 2 means source 0 with
    // operand 2. Operand 0 becomes source alpha (770) and operand 2 one minus source alpha (771),
    // even though the operand codes are named after colour.
    EXPECT_EQ(Count("glTexEnvi(0x2300, 0x8598, 770)"), 1);
    EXPECT_EQ(Count("glTexEnvi(0x2300, 0x8599, 771)"), 1);
    EXPECT_EQ(Count("glTexEnvf(0x2300, 0x0D1C, 2)"), 1);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(RecordedGLESDeviceTest, CombinerCreationRefusals)
{
    Glimmer::TextureBinding stages[3];
    // Three-argument multiply-add (bit 15 with bit 13 set).
    stages[0].combColor = 0x0100A000u | (1u << 16);
    // A refused stage shows as an invalid handle, so there is nothing to delete.
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, stages, nullptr, false, false).IsValid());
    // Interpolation (bit 15 alone) is accepted.
    stages[0].combColor = 0x01008000u | (1u << 16);
    TextureCombinersHandle interpolate = m_Device->CreateTextureCombiners(1, stages, nullptr, false, false);
    EXPECT_TRUE(interpolate.IsValid());
    m_Device->DeleteTextureCombiners(interpolate);
    // Back to a plain stage, so that the number of units is the one remaining reason for a
    // refusal.
    stages[0] = Glimmer::TextureBinding();
    GetGraphicsCaps().maxTexUnits = 2;
    TextureCombinersHandle two = m_Device->CreateTextureCombiners(2, stages, nullptr, false, false);
    EXPECT_TRUE(two.IsValid());
    // Three stages exceed the two units set above, while exactly two are still accepted.
    EXPECT_FALSE(m_Device->CreateTextureCombiners(3, stages, nullptr, false, false).IsValid());
    m_Device->DeleteTextureCombiners(two);
}

TEST_F(RecordedGLESDeviceTest, FewerStagesDisableTheUnitsBeyond)
{
    Glimmer::TextureBinding stages[2];
    TextureCombinersHandle two = m_Device->CreateTextureCombiners(2, stages, nullptr, false, false);
    TextureCombinersHandle one = m_Device->CreateTextureCombiners(1, stages, nullptr, false, false);
    m_Device->SetTexture(1, 7, kTexDim2D);
    // Mode 3 generates coordinates from the vertex position, which is what raises the position
    // requirement checked below.
    m_Device->SetTextureTransform(1, kTexDim2D, 3, true, nullptr);
    m_Device->SetTextureCombiners(two, nullptr);
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGenAny());
    Calls().clear();
    m_Device->SetTextureCombiners(one, nullptr);
    // Unit 1 is selected, its 2D texturing is switched off, and unit 0 is made active again. That
    // order matters, as glDisable acts on the active unit.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"glActiveTexture(0x84C1)", "glDisable(0x0DE1)", "glActiveTexture(0x84C0)"}));
    // Switching the unit off must also drop its position requirement, or draws would keep asking
    // for positions on behalf of an unused unit.
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGenAny());
    EXPECT_FALSE(m_Device->GetState().textures[1].enabled);
    m_Device->DeleteTextureCombiners(two);
    m_Device->DeleteTextureCombiners(one);
}

// Unit 1 serves as the indicator here. The combiners have one stage, so applying them in full
// switches unit 1 off, while a skipped application leaves it as SetTexture enabled it.
TEST_F(RecordedGLESDeviceTest, CombinerReuseSkipsUnchangedPairsOnlyWhileTheVertexLitLoopIsActive)
{
    Glimmer::TextureBinding stage;
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    m_Device->SetTexture(0, 3, kTexDim2D);
    m_Device->SetTextureCombiners(combiners, nullptr);
    m_Device->ForgetCachedCombiners();
    m_Device->SetTextureCombiners(combiners, nullptr);
    // The device asks through this hook whether the loop is active; the flag itself is still down
    // at this point.
    GetGfxDeviceSeams().isVertexLitLoopActive = &IsVertexLitLoopActive;
    // Flag down: the same pair is applied again (unit 1 is switched off).
    m_Device->SetTexture(1, 3, kTexDim2D);
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_FALSE(m_Device->GetState().textures[1].enabled);
    SetVertexLitLoopActive(true);
    m_Device->SetTexture(1, 3, kTexDim2D);
    Calls().clear();
    m_Device->SetTextureCombiners(combiners, nullptr);
    // Skipped: unit 1 stays enabled; only unit 0 is made active again.
    EXPECT_EQ(Calls(), std::vector<std::string>{"glActiveTexture(0x84C0)"});
    EXPECT_TRUE(m_Device->GetState().textures[1].enabled);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(RecordedGLESDeviceTest, SpotLightCutoffAndExponent)
{
    VertexLightParams light;
    // A w of 1 makes the light positional; GL treats w of 0 as a direction.
    light.position[3] = 1.0F;
    light.spotAngle = 60.0F;
    light.quadAtten = 0.5F;
    m_Device->SetLight(1, light);
    EXPECT_EQ(Count("glEnable(0x4001)"), 1);
    // The cutoff is measured from the cone's axis, so GL gets half of the 60 degree angle.
    EXPECT_EQ(Count("glLightf(0x4001, 0x1206, 30)"), 1);
    EXPECT_EQ(Count("glLightf(0x4001, 0x1205, 12)"), 1);
    EXPECT_EQ(Count("glLightf(0x4001, 0x1207, 1)"), 1);
    EXPECT_EQ(Count("glLightf(0x4001, 0x1209, 0.5)"), 1);
    Calls().clear();
    m_Device->SetLight(1, light);
    // The open bracket keeps glLightfv out of the count, so this covers the scalar parameters
    // alone.
    EXPECT_EQ(CountPrefix("glLightf("), 0);
    // A negative angle stands for a light without a cone, sent as 180, GL's value for shining in
    // all directions.
    light.spotAngle = -1.0F;
    m_Device->SetLight(1, light);
    EXPECT_EQ(Count("glLightf(0x4001, 0x1206, 180)"), 1);
    Calls().clear();
    m_Device->DisableLights(0);
    // Just light 1 was enabled, so no other light is touched. Its diffuse colour is sent before
    // the light is switched off.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glLightfv(0x4001, 0x1201, ptr)", "glDisable(0x4001)"}));
}

TEST_F(RecordedGLESDeviceTest, ShininessIsSentClampedAndScaled)
{
    const float color[4] = {0.1F, 0.2F, 0.3F, 0.5F};
    m_Device->SetFFLighting(true, false, 1);
    m_Device->SetMaterial(color, color, color, color, 2.0F);
    // Shininess is clamped to 0 to 1 and multiplied by 128, the largest exponent GL takes: 2 gives
    // 128 and -1 gives 0.
    EXPECT_EQ(Count("glMaterialf(0x0408, 0x1601, 128)"), 1);
    m_Device->SetMaterial(color, color, color, color, -1.0F);
    EXPECT_EQ(Count("glMaterialf(0x0408, 0x1601, 0)"), 1);
    // The cache holds the value as requested, not the clamped one that went to GL.
    EXPECT_EQ(m_Device->GetState().matShininess, -1.0F);
    // Ambient alpha is stored as 1 although 0.5 was passed; diffuse keeps its own.
    EXPECT_EQ(m_Device->GetState().matAmbient[3], 1.0F);
    EXPECT_EQ(m_Device->GetState().matDiffuse[3], 0.5F);
}

TEST_F(RecordedGLESDeviceTest, ColourMaterialModeOtherThanAmbientAndDiffuseIsLoggedAndUsed)
{
    LogCapture log;
    m_Device->SetFFLighting(true, true, 1);
    EXPECT_TRUE(log.Contains("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    // The message does not stop the request: colour material (0x0B57) is enabled together with
    // lighting (0x0B50).
    EXPECT_EQ(Count("glEnable(0x0B57)"), 1);
    EXPECT_EQ(Count("glEnable(0x0B50)"), 1);
}

TEST_F(RecordedGLESDeviceTest, FogModeIsSentOnceAndDisablingTwiceIsSilent)
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 1.0F;
    fog.end = 10.0F;
    m_Device->EnableFog(fog);
    m_Device->EnableFog(fog);
    // Counted over both EnableFog calls, so the second one must have sent neither the mode, 9729
    // for linear, nor the enable.
    EXPECT_EQ(Count("glFogx(0x0B65, 9729)"), 1);
    EXPECT_EQ(Count("glEnable(0x0B60)"), 1);
    m_Device->DisableFog();
    EXPECT_EQ(Count("glDisable(0x0B60)"), 1);
    Calls().clear();
    m_Device->DisableFog();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedGLESDeviceTest, CubeTexGenLogsAtEveryDraw)
{
    m_Device->SetTexture(0, 5, kTexDim2D);
    m_Device->SetTextureTransform(0, kTexDim2D, 4, true, nullptr);
    LogCapture log;
    m_Device->BeforeDrawCall(false);
    m_Device->BeforeDrawCall(false);
    // The message is repeated for each draw, not held back after the first.
    EXPECT_EQ(log.Count("TexGen cube modes are not supported by OpenGLES!"), 2);
    // Modelview has to be current again after the texture matrix work, since SetWorldMatrix loads
    // without selecting a mode.
    EXPECT_EQ(Calls().back(), "glMatrixMode(0x1700)");
}

TEST_F(RecordedGLESDeviceTest, IdentityTextureMatrixIsLoadedOnceUntilItChanges)
{
    m_Device->SetTexture(0, 5, kTexDim2D);
    m_Device->SetTextureTransform(0, kTexDim2D, 0, true, nullptr);
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(Count("glLoadIdentity()"), 1);
    Calls().clear();
    m_Device->BeforeDrawCall(false);
    // An unchanged matrix costs nothing at all, not even the selection of a unit or matrix mode.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedGLESDeviceTest, TextureBiasIsCachedAlsoWithoutTheExtension)
{
    m_Device->SetTextureBias(0, 0.5F);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Device->GetState().textures[0].bias, 0.5F);
    GetGraphicsCaps().hasMipLevelBias = true;
    // The capability is on now, but 0.5 already matches the value cached while it was off, so
    // nothing is sent until the bias changes.
    m_Device->SetTextureBias(0, 0.5F);
    EXPECT_TRUE(Calls().empty());
    m_Device->SetTextureBias(0, 1.0F);
    EXPECT_EQ(Count("glTexEnvf(0x8500, 0x8501, 1)"), 1);
}
TEST_F(RecordedGLESDeviceTest, StageEnvironmentsReachTheirUnitsThroughTheTexEnvSeam)
{
    // Stage s's environment is texture 7 + s, found through the sheet seam
    // and handed over through the texture-environment seam; stage 1 carries
    // a constant colour.
    std::vector<Glimmer::TexEnv> envs(2);
    Glimmer::TextureBinding stages[2];
    for (int stage = 0; stage < 2; ++stage)
    {
        envs[size_t(stage)].SetTextureInternal(7 + stage, kTexDim2D, nullptr, nullptr);
        // The name doubles as the index into envs, so stage 1 finds the environment holding
        // texture 8.
        stages[stage].texEnvName = stage;
    }
    stages[1].hasConstantColor = true;
    stages[1].constantColor.SetLiteral(0.25F, 0.5F, 0.75F, 1.0F);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(2, stages, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    // Gives unit 1 a generation mode beforehand, so that its replacement by the environment can be
    // seen in the checks below.
    m_Device->SetTextureTransform(1, kTexDim2D, 3, true, nullptr);
    Calls().clear();
    {
        // The environments are reachable just within this block, which is why the combiners are
        // applied inside it. The checks afterwards read the device's own record.
        ScopedStageEnvironments environments(envs);
        m_Device->SetTextureCombiners(combiners, nullptr);
    }

    const DeviceStateGLES& state = m_Device->GetState();
    for (int unit = 0; unit < 2; ++unit)
    {
        EXPECT_TRUE(state.textures[unit].enabled) << unit;
        EXPECT_EQ(state.textures[unit].texture, 7 + unit) << unit;
        // The environment's transform (no texgen) replaced unit 1's eye-linear one.
        EXPECT_EQ(state.textures[unit].texGen, 0) << unit;
    }
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGenAny());
    EXPECT_EQ(Count("glBindTexture(0x0DE1, 0x0007)"), 1);
    EXPECT_EQ(Count("glBindTexture(0x0DE1, 0x0008)"), 1);
    // One constant colour is sent in all, because stage 0 does not ask for one.
    EXPECT_EQ(Count("glTexEnvfv(0x2300, 0x2201, ptr)"), 1);
    EXPECT_EQ(Calls().back(), "glActiveTexture(0x84C0)");
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(RecordedGLESDeviceTest, ReloadResourcesRemakesBuffersReloadsTheEngineResourcesAndForgetsTheState)
{
    // The lambdas below capture nothing, so they reach this test's list through a static pointer.
    static std::vector<std::string>* gSteps = nullptr;
    std::vector<std::string> steps;
    gSteps = &steps;
    // The hooks are put back right after the reload, before any check, so later code cannot write
    // through gSteps into a list that is gone.
    const EngineSeams saved = GetEngineSeams();
    GetEngineSeams().reloadAllTextures = [] { gSteps->push_back("textures"); };
    GetEngineSeams().reloadAllShaders = [] { gSteps->push_back("shaders"); };
    GetEngineSeams().releaseAllRenderTextures = [] { gSteps->push_back("render textures"); };
    const DeviceBlendState* blend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero);
    m_Device->SetBlendState(blend, 0.0F);
    // Three vertices of three floats: 9 × 4 = 36 bytes, the size expected in the buffer upload
    // after the reload.
    std::vector<float> positions(9, 0.0F);
    VBO* vbo = m_Device->CreateVBO();
    VertexBufferData data;
    data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(positions.data());
    data.vertexCount = 3;
    vbo->UpdateVertexData(data);
    Calls().clear();

    m_Device->ReloadResources();
    GetEngineSeams() = saved;
    EXPECT_EQ(steps, (std::vector<std::string>{"textures", "shaders", "render textures"}));
    // The buffer has a new name with its 36 bytes of positions.
    EXPECT_EQ(CountPrefix("glGenBuffers(1"), 1);
    EXPECT_EQ(Count("glBufferData(0x8892, 36, ptr, 0x88E4)"), 1);
    // Cached state is forgotten: the same blend state reaches GL again.
    Calls().clear();
    m_Device->SetBlendState(blend, 0.0F);
    EXPECT_EQ(Count("glBlendFunc(0x0302, 0x0303)"), 1);
    m_Device->DeleteVBO(vbo);
}
} // namespace
