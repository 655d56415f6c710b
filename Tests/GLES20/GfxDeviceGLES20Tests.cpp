/*
 * Checks GfxDeviceGLES20 and the capability probe against a recording GL layer that needs no
 * driver. The parameterized table runs short sequences of device calls and compares the complete
 * list of GL calls, so a redundant call fails just as a missing one does. The other tests look at
 * the cached device state, the built-in shader vectors or the capability table. The recording, the
 * capabilities and the extension list are global, so the probe's fixture sets them up and resets
 * them around each test.
 */
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Tests/GLES20/DeviceFixtures.h"
#include "Tests/Support/ScopedStageEnvironments.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One row of the table: a sequence of device calls and the exact GL calls it has to cause, in
// order. The fixture is passed as its base type because RecordedCallsTest takes this struct as its
// parameter and so is declared after it; the rows cast it back.
struct CallCase
{
    // Also becomes the gtest name of the row, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::function<void(RecordedDeviceTest&, GfxDeviceGLES20&)> run;
    std::vector<std::string> expected;
};

// The row lambdas are not members of the fixture, so the using-declarations give them public
// access to the helpers.
class RecordedCallsTest : public RecordedDeviceTest, public ::testing::WithParamInterface<CallCase>
{
public:
    using RecordedDeviceTest::BindDepthOnlyTarget;
    using RecordedDeviceTest::Blend;
    using RecordedDeviceTest::Depth;
    using RecordedDeviceTest::Raster;
};

TEST_P(RecordedCallsTest, SendsOnlyWhatChanged)
{
    // The log has to be empty here. A row whose preparation makes calls clears the log inside its
    // own sequence.
    GetParam().run(*this, *m_Device);
    EXPECT_EQ(Calls(), GetParam().expected);
}

// These fractions are exact in binary, so they appear as 0.25, 0.5 and 0.75 in the recorded text.
const ColorRGBAf kClearColor(0.25F, 0.5F, 0.75F, 1.0F);

// The hexadecimal arguments are GL enum values in the form the recording layer writes them, such
// as 0x0B71 for GL_DEPTH_TEST and 0x0BE2 for GL_BLEND.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RecordedCallsTest,
    ::testing::Values(
        CallCase{"SameDepthStateTwiceSendsOneSet",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     auto* s = static_cast<RecordedCallsTest&>(t).Depth(kFuncLEqual, true);
                     d.SetDepthState(s);
                     d.SetDepthState(s);
                 },
                 {"glDepthFunc(0x0203)", "glEnable(0x0B71)", "glDepthMask(0x0001)"}},
        CallCase{"CompareDisabledAndNeverTurnTheDepthTestOff",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     auto& test = static_cast<RecordedCallsTest&>(t);
                     // The disabled state turns the test off, so never, coming next, has nothing
                     // left to send. Only less sends a function and the enable. The write mask
                     // goes out once, because the three states agree on it.
                     d.SetDepthState(test.Depth(kFuncDisabled, false));
                     d.SetDepthState(test.Depth(kFuncNever, false));
                     d.SetDepthState(test.Depth(kFuncLess, false));
                 },
                 {"glDisable(0x0B71)", "glDepthMask(0x0000)", "glDepthFunc(0x0201)", "glEnable(0x0B71)"}},
        CallCase{"OneZeroOneZeroDisablesBlending",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 { d.SetBlendState(static_cast<RecordedCallsTest&>(t).Blend(kBlendOne, kBlendZero), 0.0F); },
                 {"glColorMask(0x0001, 0x0001, 0x0001, 0x0001)", "glDisable(0x0BE2)"}},
        CallCase{"BlendingOnSendsFactorsEquationsAndEnable",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     // The same state with the same reference is skipped as a whole the second
                     // time, so the mask, factors, equations and enable are each sent once.
                     auto* s = static_cast<RecordedCallsTest&>(t).Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
                     d.SetBlendState(s, 0.0F);
                     d.SetBlendState(s, 0.0F);
                 },
                 {"glColorMask(0x0001, 0x0001, 0x0001, 0x0001)", "glBlendFuncSeparate(0x0302, 0x0303, 0x0302, 0x0303)",
                  "glBlendEquationSeparate(0x8006, 0x8006)", "glEnable(0x0BE2)"}},
        CallCase{"DepthOnlyTargetWritesNoColour",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     // The mask 7 asks for every channel but red, yet the four values go out as 0
                     // because the bound target has no colour.
                     static_cast<RecordedCallsTest&>(t).BindDepthOnlyTarget();
                     d.SetBlendState(static_cast<RecordedCallsTest&>(t).Blend(kBlendOne, kBlendZero, 7), 0.0F);
                 },
                 {"glColorMask(0x0000, 0x0000, 0x0000, 0x0000)", "glDisable(0x0BE2)"}},
        CallCase{"ColourClearOnDepthOnlyTargetClearsNothing",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     // The colour bit is dropped for this target, which leaves no bits. glClear is
                     // still called, with 0, but neither a colour mask nor a clear colour is sent
                     // before it.
                     static_cast<RecordedCallsTest&>(t).BindDepthOnlyTarget();
                     d.Clear(kGfxClearColor, kClearColor, 1.0F, 0);
                 },
                 {"glClear(0x0000)"}},
        CallCase{"ClearThatResetsTheColourMaskLetsTheSameBlendStateReachGL",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     // Mask 7 keeps red off, so the clear has to open the mask before it can write
                     // each channel. The device must then treat the blend state as no longer
                     // applied, or the second SetBlendState would be skipped and red would stay
                     // writable. Only the mask is sent again, since blending is still known to be
                     // off.
                     auto* s = static_cast<RecordedCallsTest&>(t).Blend(kBlendOne, kBlendZero, 7);
                     d.SetBlendState(s, 0.0F);
                     GetGlesRecording()->calls.clear();
                     d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0F, 0);
                     d.SetBlendState(s, 0.0F);
                 },
                 {"glColorMask(0x0001, 0x0001, 0x0001, 0x0001)", "glClearColor(0.25, 0.5, 0.75, 1)",
                  "glDepthMask(0x0001)", "glClearDepthf(1)", "glClear(0x4100)",
                  "glColorMask(0x0000, 0x0001, 0x0001, 0x0001)"}},
        CallCase{"RepeatedRasterStatesMakeNoCall",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     auto& test = static_cast<RecordedCallsTest&>(t);
                     // Raster takes the units before the factor while glPolygonOffset takes the
                     // factor first, so (1, 2.0F) turns into (2, 1). Culling off sends no new
                     // glCullFace, and an offset of zero also disables the polygon offset.
                     d.SetRasterState(test.Raster(kCullBack, 1, 2.0F));
                     d.SetRasterState(test.Raster(kCullBack, 1, 2.0F));
                     d.SetRasterState(test.Raster(kCullOff, 0, 0.0F));
                 },
                 {"glCullFace(0x0405)", "glEnable(0x0B44)", "glPolygonOffset(2, 1)", "glEnable(0x8037)",
                  "glDisable(0x0B44)", "glPolygonOffset(0, 0)", "glDisable(0x8037)"}},
        CallCase{"ViewportAndScissorAreAlwaysSent",
                 [](RecordedDeviceTest&, GfxDeviceGLES20& d)
                 {
                     d.SetViewport(0, 0, 64, 64);
                     d.SetViewport(0, 0, 64, 64);
                     // The rectangle goes out each time, but the scissor switch is cached: two
                     // rectangles share one glEnable, and the second DisableScissor adds nothing.
                     d.SetScissorRect(1, 2, 3, 4);
                     d.SetScissorRect(1, 2, 3, 4);
                     d.DisableScissor();
                     d.DisableScissor();
                 },
                 {"glViewport(0, 0, 64, 64)", "glViewport(0, 0, 64, 64)", "glEnable(0x0C11)", "glScissor(1, 2, 3, 4)",
                  "glScissor(1, 2, 3, 4)", "glDisable(0x0C11)"}},
        CallCase{"TwoSidedStencilUsesTheSeparateCalls",
                 [](RecordedDeviceTest&, GfxDeviceGLES20& d)
                 {
                     // Only the back side is changed. The front keeps its default function 0x0207
                     // and keep operations, while the back gets equal, 0x0202, and replace,
                     // 0x1E01, as its pass operation. The reference 3 is sent for both sides.
                     GfxStencilState state;
                     state.stencilEnable = 1;
                     state.stencilFuncBack = kFuncEqual;
                     state.stencilPassOpBack = kStencilOpReplace;
                     d.SetStencilState(d.CreateStencilState(state), 3);
                 },
                 {"glEnable(0x0B90)", "glStencilFuncSeparate(0x0404, 0x0207, 3, 0x00FF)",
                  "glStencilOpSeparate(0x0404, 0x1E00, 0x1E00, 0x1E00)",
                  "glStencilFuncSeparate(0x0405, 0x0202, 3, 0x00FF)",
                  "glStencilOpSeparate(0x0405, 0x1E00, 0x1E00, 0x1E01)", "glStencilMask(0x00FF)"}},
        CallCase{"TextureOnAHigherUnitRaisesTheUnitsAndIsSkippedTheSecondTime",
                 [](RecordedDeviceTest&, GfxDeviceGLES20& d)
                 {
                     // The count is the highest unit in use plus one, so unit 3 alone makes it 4
                     // even though units 0 to 2 have no texture.
                     d.SetTexture(3, 5, kTexDim2D);
                     EXPECT_EQ(d.GetState().textureCount, 4);
                     d.SetTexture(3, 5, kTexDim2D);
                 },
                 {"glActiveTexture(0x84C3)", "glBindTexture(0x0DE1, 0x0005)"}},
        CallCase{"TrilinearWithoutMipMapsFiltersLinearly",
                 [](RecordedDeviceTest&, GfxDeviceGLES20& d)
                 { d.SetTextureParams(5, kTexDim2D, 2, 1, 32, false, false); },
                 {"glActiveTexture(0x84C0)", "glBindTexture(0x0DE1, 0x0005)", "glTexParameterf(0x0DE1, 0x84FE, 16)",
                  "glTexParameteri(0x0DE1, 0x2802, 33071)", "glTexParameteri(0x0DE1, 0x2803, 33071)",
                  "glTexParameteri(0x0DE1, 0x2800, 9729)", "glTexParameteri(0x0DE1, 0x2801, 9729)"}},
        CallCase{"InvalidationSkipsTheSameDepthStateAndResendsTheSameBlendState",
                 [](RecordedDeviceTest& t, GfxDeviceGLES20& d)
                 {
                     auto& test = static_cast<RecordedCallsTest&>(t);
                     auto* depth = test.Depth(kFuncLess, true);
                     auto* blend = test.Blend(kBlendOne, kBlendZero);
                     d.SetDepthState(depth);
                     d.SetBlendState(blend, 0.0F);
                     d.InvalidateState();
                     // The invalidation sends calls of its own, so the log is cleared after it.
                     // What remains is the work of the two repeated sets.
                     GetGlesRecording()->calls.clear();
                     d.SetDepthState(depth);
                     d.SetBlendState(blend, 0.0F);
                 },
                 {"glColorMask(0x0001, 0x0001, 0x0001, 0x0001)", "glDisable(0x0BE2)"}},
        CallCase{"FrontFaceFollowsTheMirrorAndUserFlags",
                 [](RecordedDeviceTest&, GfxDeviceGLES20& d)
                 {
                     // The two flags cancel each other: the mirror alone gives GL_CCW, 0x0901, and
                     // adding the user mode goes back to GL_CW, 0x0900. Repeating the user mode
                     // changes nothing and sends nothing.
                     d.SetNormalizationBackface(kNormalizationDisabled, true);
                     d.SetUserBackfaceMode(true);
                     d.SetUserBackfaceMode(true);
                 },
                 {"glFrontFace(0x0901)", "glFrontFace(0x0900)"}},
        CallCase{"ProgramsBindOnlyOnChange",
                 [](RecordedDeviceTest&, GfxDeviceGLES20&)
                 {
                     // GLES2UseProgram is a free function, so the row leaves its device argument
                     // unnamed. Program 0 is a change like any other and is sent.
                     GLES2UseProgram(7);
                     GLES2UseProgram(7);
                     GLES2UseProgram(0);
                 },
                 {"glUseProgram(0x0007)", "glUseProgram(0x0000)"}}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST_F(RecordedDeviceTest, InvalidationSendsTheFrontFaceAndResetsTheCaches)
{
    m_Device->SetRasterState(Raster(kCullBack, 0, 0.0F));
    m_Device->InvalidateState();
    ASSERT_FALSE(Calls().empty());
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "glFrontFace(0x0900)"), Calls().end());
    const DeviceStateGLES20& state = m_Device->GetState();
    // The caches are reset to values that ordinary states do not use, such as a culling of -1 or
    // an offset factor of -1000, so the next set differs from them and reaches GL.
    EXPECT_EQ(state.culling, -1);
    EXPECT_EQ(state.offsetFactor, -1000.0F);
    EXPECT_EQ(state.textures[0].bias, 1000000.0F);
    EXPECT_TRUE(state.textures[0].identityMatrix);
    EXPECT_EQ(state.boundProgram, -1);
    EXPECT_TRUE(state.vertexColorsPresent);
    // A raster state is always applied again.
    Calls().clear();
    m_Device->SetRasterState(Raster(kCullBack, 0, 0.0F));
    EXPECT_EQ(Calls().front(), "glCullFace(0x0405)");
}

// A repeated state is skipped when both the state and its reference match the cached ones.
// Invalidation leaves -1 as the cached reference, so a caller that passes -1 still matches, while
// the table row above that passes 0 sees its blend state sent again.
TEST_F(RecordedDeviceTest, BlendOrStencilPassedWithReferenceMinusOneStaySkippedAfterInvalidation)
{
    GfxStencilState stencilState;
    const DeviceStencilState* stencil = m_Device->CreateStencilState(stencilState);
    const DeviceBlendState* blend = Blend(kBlendOne, kBlendZero);
    m_Device->SetStencilState(stencil, -1);
    m_Device->SetBlendState(blend, -1.0F);
    m_Device->InvalidateState();
    Calls().clear();
    m_Device->SetStencilState(stencil, -1);
    m_Device->SetBlendState(blend, -1.0F);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedDeviceTest, PowerVRAlphaTestGreaterAtOrBelowOneHundredthIsNoTest)
{
    struct Case
    {
        bool powerVR;
        float reference;
        int expected;
    };
    // Only the flag and the small reference together turn greater into no test; either one alone
    // keeps it. Neighbouring rows use different references, so no row depends on a set that could
    // be skipped as a repeat.
    const Case cases[] = {{true, 0.005F, kFuncDisabled}, {true, 0.5F, kFuncGreater}, {false, 0.005F, kFuncGreater}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().gles2.isPowerVROrAdreno = c.powerVR;
        m_Device->SetBlendState(Blend(kBlendOne, kBlendZero, 15, kFuncGreater), c.reference);
        EXPECT_EQ(m_Device->GetState().alphaFunc, c.expected) << c.powerVR << " " << c.reference;
    }
}

TEST_F(RecordedDeviceTest, UnitsBeyondTheRecordsChangeNothing)
{
    // Has to be a copy: GetState() refers to the live state, which would change together with the
    // device and make the comparison pass regardless.
    const DeviceStateGLES20 before = m_Device->GetState();
    const float matrix[16] = {2.0F};
#ifdef NDEBUG
    // There are eight unit records, 0 to 7, so 8 is the first index past them. With asserts
    // compiled out, the calls have to return without touching a record or GL.
    m_Device->SetTexture(8, 3, kTexDim2D);
    m_Device->SetTextureBias(8, 1.0F);
    m_Device->SetTextureTransform(8, kTexDim2D, 2, false, matrix);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Device->GetState().textureCount, before.textureCount);
    EXPECT_EQ(m_Device->GetState().texGenPositionMask, before.texGenPositionMask);
#else
    // With asserts on, the same calls end the process, which gtest observes in a child process.
    EXPECT_DEATH(m_Device->SetTexture(8, 3, kTexDim2D), "");
    EXPECT_DEATH(m_Device->SetTextureBias(8, 1.0F), "");
    EXPECT_DEATH(m_Device->SetTextureTransform(8, kTexDim2D, 2, false, matrix), "");
#endif
}

TEST_F(RecordedDeviceTest, TexGenQueriesFollowTheUnitsInUseAndDeletingATextureResetsItsUnits)
{
    // A transform may be set before its unit has a texture. The record keeps the texgen, but the
    // queries report it only once SetTexture has brought the unit into use.
    m_Device->SetTextureTransform(1, kTexDim2D, 3, true, nullptr);
    // Unit 1 is not in use yet.
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen(1));
    m_Device->SetTexture(1, 6, kTexDim2D);
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGen(1));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(1));
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGenAny());
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGenAny());
    Calls().clear();
    m_Device->DeleteTexture(6);
    EXPECT_EQ(Calls(), std::vector<std::string>{"glDeleteTextures(1, ptr)"});
    // GL itself unbinds a deleted texture. If the record still held 6, a new texture with that
    // name would look bound already and its bind would be skipped.
    EXPECT_EQ(m_Device->GetState().textures[1].texture, -1);
    // The unit's record was reset, so binding the same name reaches GL again.
    Calls().clear();
    m_Device->SetTexture(1, 6, kTexDim2D);
    EXPECT_EQ(Calls().back(), "glBindTexture(0x0DE1, 0x0006)");
}

TEST_F(RecordedDeviceTest, CombinersNeedRoomInTheVertexAttributesAndApplyOnlyUnitsThatExist)
{
    // Every stage's environment is one texture (name 7 + stage) found through
    // the sheet seam and applied through the texture-environment seam.
    std::vector<Glimmer::TexEnv> envs(12);
    std::vector<Glimmer::TextureBinding> stages(12);
    for (int stage = 0; stage < 12; ++stage)
    {
        envs[stage].SetTextureInternal(7 + stage, kTexDim2D, nullptr, nullptr);
        stages[stage].texEnvName = stage;
        // The combiner values carry the stage number, so a mixed-up unit shows in the checks:
        // stage 3 has 0x103 and 0x203. The red of the constant colour repeats every four stages as
        // 0, 0.25, 0.5 and 0.75.
        stages[stage].combColor = 0x100u + static_cast<UInt32>(stage);
        stages[stage].combAlpha = 0x200u + static_cast<UInt32>(stage);
        stages[stage].constantColor.SetLiteral(0.25F * static_cast<float>(stage % 4), 0.5F, 0.75F, 1.0F);
    }
    // Thirteen stages are refused and give an invalid handle. The array holds twelve, so the
    // refusal has to come before the stages are read.
    TextureCombinersHandle tooMany = m_Device->CreateTextureCombiners(13, stages.data(), nullptr, false, false);
    EXPECT_FALSE(tooMany.IsValid());
    TextureCombinersHandle twelve = m_Device->CreateTextureCombiners(12, stages.data(), nullptr, false, false);
    ASSERT_TRUE(twelve.IsValid());
    // Gives unit 7 a texgen that the applied environment must replace, which the mask check below
    // relies on.
    m_Device->SetTextureTransform(7, kTexDim2D, 2, true, nullptr);
    Calls().clear();
    {
        // Keeps the environments in place only while the combiners are applied.
        ScopedStageEnvironments environments(envs);
        m_Device->SetTextureCombiners(twelve, nullptr);
    }

    const DeviceStateGLES20& state = m_Device->GetState();
    // Creation accepts twelve stages, but there are eight units, so stages 8 to 11 are not
    // applied.
    EXPECT_EQ(state.textureCount, 8);
    for (int unit = 0; unit < 8; ++unit)
    {
        const TextureUnitStateGLES20& record = state.textures[unit];
        EXPECT_EQ(record.texture, 7 + unit) << unit;
        EXPECT_EQ(record.colorCombiner, 0x100 + unit) << unit;
        EXPECT_EQ(record.alphaCombiner, 0x200 + unit) << unit;
        EXPECT_EQ(record.constantColor[0], 0.25F * static_cast<float>(unit % 4)) << unit;
        EXPECT_EQ(record.constantColor[2], 0.75F) << unit;
        EXPECT_EQ(record.texGen, 0) << unit;
    }
    // The environment's transform replaced unit 7's texgen; unit 0 ends
    // active.
    EXPECT_EQ(state.texGenPositionMask, 0);
    // Stage 0 has the texture name 7, so the bind for unit 0 is the second call in the log.
    EXPECT_EQ(Calls()[1], "glBindTexture(0x0DE1, 0x0007)");
    EXPECT_EQ(Calls().back(), "glActiveTexture(0x84C0)");
    EXPECT_EQ(state.activeTextureUnit, 0);
    m_Device->DeleteTextureCombiners(twelve);
    EXPECT_FALSE(twelve.IsValid());
}

TEST_F(RecordedDeviceTest, LightsBeyondTheCountAreSwitchedOffAndIndicesAboveThreeIgnored)
{
    int colorIndex[4];
    int positionIndex[4];
    for (int light = 0; light < 4; ++light)
    {
        // The slots are found by name, so the test does not depend on how the vectors are laid
        // out.
        ASSERT_TRUE(IsBuiltinVectorParamName(("orvex_LightColor" + std::to_string(light)).c_str(), &colorIndex[light]));
        ASSERT_TRUE(
            IsBuiltinVectorParamName(("orvex_LightPosition" + std::to_string(light)).c_str(), &positionIndex[light]));
    }
    Vector4f* vectors = m_Device->GetBuiltinParamValues().vectors;
    // A colour of 9 marks the slots that are left alone. DisableLights(2) keeps it for light 1,
    // while lights 2 and 3 turn black and get a position with w = 0, which is a direction.
    for (int light = 0; light < 4; ++light)
        vectors[colorIndex[light]] = Vector4f(9.0F, 9.0F, 9.0F, 9.0F);
    m_Device->DisableLights(2);
    EXPECT_EQ(vectors[colorIndex[1]].x, 9.0F);
    for (int light = 2; light < 4; ++light)
    {
        EXPECT_EQ(vectors[colorIndex[light]].x, 0.0F);
        EXPECT_EQ(vectors[positionIndex[light]].z, 1.0F);
        EXPECT_EQ(vectors[positionIndex[light]].w, 0.0F);
    }
    Vector4f before[kShaderVecCount];
    // Compares the whole array, so a stray write to any vector is noticed and not just one to a
    // light. The colour of 5 set below would show up in it.
    std::memcpy(before, m_Device->GetBuiltinParamValues().vectors, sizeof before);
    VertexLightParams light;
    light.color[0] = 5.0F;
    m_Device->SetLight(5, light);
    EXPECT_EQ(std::memcmp(before, m_Device->GetBuiltinParamValues().vectors, sizeof before), 0);
}

TEST_F(RecordedDeviceTest, SpotAttenuationAndPositionsThroughTheViewMatrix)
{
    int atten = 0;
    int position = 0;
    ASSERT_TRUE(IsBuiltinVectorParamName("orvex_LightAtten0", &atten));
    ASSERT_TRUE(IsBuiltinVectorParamName("orvex_LightPosition0", &position));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0F, 2.0F, 3.0F));
    m_Device->SetViewMatrix(view.GetPtr());
    // Points into the device's own array, so the results of the SetLight calls below are seen
    // through it.
    const Vector4f* vectors = m_Device->GetBuiltinParamValues().vectors;

    VertexLightParams spot;
    spot.spotAngle = 60.0F;
    spot.quadAtten = 0.5F;
    // The view adds (1, 2, 3), so the position (1, 0, 0) should arrive with x = 1 + 1 = 2 and y =
    // 0 + 2 = 2.
    spot.position[0] = 1.0F;
    m_Device->SetLight(0, spot);
    // The spot angle is the full cone, so its edge lies at half of it: 60 degrees give cos 30 =
    // 0.8660. The second value uses a quarter of the angle, 1 / (cos 15 - cos 30) = 1 / (0.9659 -
    // 0.8660), about 10.01. Dividing by so small a difference magnifies rounding, hence the wider
    // tolerance for it.
    const float cos30 = std::cos(30.0F * static_cast<float>(M_PI) / 180.0F);
    const float cos15 = std::cos(15.0F * static_cast<float>(M_PI) / 180.0F);
    EXPECT_NEAR(vectors[atten].x, cos30, 1e-6);
    EXPECT_NEAR(vectors[atten].y, 1.0F / (cos15 - cos30), 1e-3);
    EXPECT_EQ(vectors[atten].z, 0.5F);
    // A point light moves with the view's translation.
    EXPECT_EQ(vectors[position].x, 2.0F);
    EXPECT_EQ(vectors[position].y, 2.0F);
    EXPECT_EQ(vectors[position].w, 1.0F);

    VertexLightParams directional;
    directional.type = 1;
    directional.position[2] = 1.0F;
    m_Device->SetLight(0, directional);
    // Directions ignore the translation and point towards the light.
    EXPECT_EQ(vectors[position].z, -1.0F);
    EXPECT_EQ(vectors[position].x, 0.0F);
    EXPECT_EQ(vectors[position].w, 0.0F);
    // No cosine is lower than -1, so a cone limit at that value leaves out no direction.
    EXPECT_EQ(vectors[atten].x, -1.0F);
}

TEST_F(RecordedDeviceTest, SettingTheViewResetsTheWorldAndWorldViewIsViewTimesWorld)
{
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0F, 2.0F, 2.0F));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0F, 0.0F, -5.0F));
    // This world is lost again, because SetViewMatrix puts the identity in its place. Callers
    // therefore have to set the view first and the world after it.
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetViewMatrix(view.GetPtr());
    EXPECT_EQ(std::memcmp(m_Device->GetWorldMatrix(), Matrix4x4f::identity.GetPtr(), sizeof(float) * 16), 0);
    m_Device->SetWorldMatrix(world.GetPtr());
    float worldView[16];
    m_Device->GetWorldViewMatrix(worldView);
    Matrix4x4f expected;
    MultiplyMatrices4x4(&view, &world, &expected);
    EXPECT_EQ(std::memcmp(worldView, expected.GetPtr(), sizeof worldView), 0);
    // The scale is in element 0 and the translation in elements 12 to 14. With the factors swapped
    // the translation would be scaled as well, and element 14 would be -10 instead of -5.
    EXPECT_EQ(worldView[0], 2.0F);
    EXPECT_EQ(worldView[14], -5.0F);
}

TEST_F(RecordedDeviceTest, MaterialAlphasAreOneAndShininessIsClampedAndScaled)
{
    const float colour[4] = {0.1F, 0.2F, 0.3F, 0.4F};
    m_Device->SetMaterial(colour, colour, colour, colour, 2.0F);
    const DeviceStateGLES20& state = m_Device->GetState();
    // The same colour with alpha 0.4 goes in four times, and only diffuse keeps that alpha. The
    // shininess of 2 is clamped to 1 before it is multiplied by 128.
    EXPECT_EQ(state.matAmbient[3], 1.0F);
    EXPECT_EQ(state.matSpecular[3], 1.0F);
    EXPECT_EQ(state.matEmissive[3], 1.0F);
    EXPECT_EQ(state.matDiffuse[3], 0.4F);
    EXPECT_EQ(state.matShininess, 128.0F);
}

// The probe against values the layer answers.
class RecordedProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlesRecording& recording = InstallGlesRecording(false);
        recording.strings[GL_RENDERER] = "PowerVR SGX 543";
        recording.strings[GL_VENDOR] = "Imagination";
        recording.strings[GL_VERSION] = "OpenGL ES 2.0";
        recording.strings[GL_EXTENSIONS] = "GL_OES_depth24 GL_EXT_blend_minmax";
        recording.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 32;
        // The extension list is fetched once and then kept, so it has to be forgotten before the
        // strings set above can take effect.
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
    }
    // The device model, the system version, the extension list and the capabilities are global, so
    // they are put back for the tests that run after this one.
    void TearDown() override
    {
        SetDeviceModel("");
        SetSystemVersion("6.1");
        ResetGLExtensionListForTests();
        RemoveGlesRecording();
        GetGraphicsCaps() = GraphicsCaps();
    }
};

TEST_F(RecordedProbeTest, ColourMaskWorkaroundOnlyOnAnIPad2BeforeFive)
{
    struct Case
    {
        const char* model;
        const char* version;
        bool expected;
    };
    // The workaround needs both the model and a version before 5: the second row fails on the
    // version and the third on the model.
    const Case cases[] = {{"iPad2,1", "4.3.2", true}, {"iPad2,1", "5.0", false}, {"iPhone4,1", "4.3.2", false}};
    for (const Case& c : cases)
    {
        SetDeviceModel(c.model);
        SetSystemVersion(c.version);
        GraphicsCaps caps;
        InitGLES20Caps(caps);
        EXPECT_EQ(caps.gles2.colorMaskWorkaround, c.expected) << c.model << " " << c.version;
        EXPECT_TRUE(caps.gles2.isPowerVR);
        EXPECT_TRUE(caps.gles2.isPowerVROrAdreno);
        // The layer reports 32 combined units, yet the table holds no more than 8.
        EXPECT_EQ(caps.maxTexUnits, 8);
        EXPECT_TRUE(caps.gles2.has24BitDepth);
        // The extension string set in SetUp names no anisotropic filtering, so the level stays at
        // 1, which means no extra samples.
        EXPECT_FALSE(caps.hasAnisoFilter);
        EXPECT_EQ(caps.maxAnisoLevel, 1);
    }
}

TEST_F(RecordedProbeTest, MissingStringsAreUnknownAndAMissingListIsFetchedAgain)
{
    // Without entries the layer has no text to give for the renderer, vendor, version or
    // extensions, so the probe has to print and store a substitute.
    GetGlesRecording()->strings.clear();
    GraphicsCaps caps;
    ::testing::internal::CaptureStdout();
    InitCommonGLCaps(caps);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(caps.rendererString, "<unknown>");
    EXPECT_EQ(caps.driverVersionString, "<unknown>");
    EXPECT_NE(printed.find("Renderer: <unknown>\nVendor:   <unknown>\nVersion:  <unknown>\n"
                           "glGetString(GL_EXTENSIONS) - failure\n"),
              std::string::npos);
    // A failed fetch is not kept as an empty list. The query here finds nothing, and the next one
    // asks GL again and sees the string set in between.
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    GetGlesRecording()->strings[GL_EXTENSIONS] = "GL_OES_depth24";
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));
    // Kept once fetched.
    GetGlesRecording()->strings[GL_EXTENSIONS] = "";
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));
}
} // namespace
