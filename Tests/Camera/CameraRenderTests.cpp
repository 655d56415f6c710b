/*
 * Drives whole camera frames through a render manager on a recording device and checks what was
 * recorded, rather than any pixels. Most frame tests place cameras and renderers, empty the shared
 * log with TakeLog, run Frame, then filter the returned lines with Only and compare them. Hooks
 * let a test act in the middle of a frame, for example disabling or destroying a camera from its
 * own message. The later fixtures swap in their own time or quality manager during SetUp and put
 * the earlier one back in TearDown. Hooks and capability flags are global state, so their order
 * relative to Frame and to other tests matters.
 */
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Camera/CameraRenderTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <cmath>
#include <numbers>

#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// The log message of a refused immediate destroy. ImmediateDestroyDuringTheRenderLoopIsRefused
// counts its occurrences, so the wording has to match the runtime's exactly.
const char kGuardText[] = "Destroying object immediately is not permitted during physics trigger and contact "
                          "callbacks. You must use Destroy instead.";
const char kOnePassSkyShader[] = "Shader \"Sky1\" { SubShader { Pass { } } }";

// Every line gets a newline, the last one too, so a golden file must end with one. An empty log
// gives an empty string.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The lines holding needle, in order.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& needle)
{
    // The match is a plain substring search, so callers pick needles that cannot hit other lines.
    // "Eye " with its trailing space selects what the camera named Eye logged. Repeated lines are
    // all kept, which lets tests count by size.
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.find(needle) != std::string::npos)
            found.push_back(line);
    return found;
}

// Gives the first probe among the object's components, in component order. The probe serves both
// as the receiver of messages and as the component that recording image effects are attached to.
VisibilityProbe& ProbeOf(Orvex::GameObject& gameObject)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
        if (gameObject.GetComponentClassIDAtIndex(index) == kVisibilityProbeClassID)
            return static_cast<VisibilityProbe&>(gameObject.GetComponentAtIndex(index));
    ADD_FAILURE() << "no probe";
    return static_cast<VisibilityProbe&>(gameObject.GetComponentAtIndex(0));
}

// Kept at namespace scope because Camera::s_GetRenderSettingsSkybox is a plain function pointer:
// the lambda stored there cannot capture, so it has to find the material here.
Orvex::Material* gSkybox = nullptr;

// Adds the device capabilities for the forward path to the shared camera fixture, with image
// effects and a skybox as opt-in extras. Tests that need those call EnableImageEffects or
// UseSkybox themselves before the first Frame.
class CameraFrameTest : public CameraRenderTest
{
protected:
    // Forward path on a programmable device.
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderCaps = 20;
        caps.flagProgrammable = true;
        // The pointer outlives a single test, so a material made by an earlier one must not remain
        // in it.
        gSkybox = nullptr;
    }
    // Render textures of any size: image effects can run.
    void EnableImageEffects()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotSupport = 2;
        // Only the two default formats, normal and HDR, are switched on here; a test that asks for
        // another format has to enable it as well.
        caps.supportsRenderTextureFormat[GetGfxDevice().GetDefaultRTFormat()] = true;
        caps.supportsRenderTextureFormat[GetGfxDevice().GetDefaultHDRRTFormat()] = true;
    }
    void UseSkybox()
    {
        // The material's ID goes into m_Objects with the fixture's other objects. The getter reads
        // gSkybox when it is called, so a second UseSkybox in the same test replaces the material
        // the camera sees.
        gSkybox = Orvex::Material::CreateMaterial(MakeShader(kOnePassSkyShader), 0);
        m_Objects.push_back(gSkybox->GetInstanceID());
        Camera::s_GetRenderSettingsSkybox = [] { return gSkybox; };
    }
    // Off-screen cameras go first, then the on-screen ones. A test that must look at the scene
    // between the two halves calls the manager directly instead.
    void Frame()
    {
        m_Manager->RenderOffscreenCameras();
        m_Manager->RenderCameras();
    }
};

// One camera looking down +z at a renderer with queues 2000 and 3000 that
// wants OnWillRenderObject and one at queue 2500 behind it; a one-pass
// skybox; the forward path.
TEST_F(CameraFrameTest, OneCameraFrameMatchesTheGoldenText)
{
    Camera* eye = MakeCamera("Eye");
    eye->SetClearFlags(Camera::kSkybox);
    eye->SetRenderingPathSetting(Camera::kRenderingPathForward);
    TestRenderer* nearRenderer = PlaceWithQueues("Near", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000});
    PlaceWithQueues("Far", Vector3f(0.0F, 0.0F, 10.0F), {2500});
    // Only the near renderer asks for the message, so the golden text holds OnWillRenderObject for
    // one of the two renderers.
    ProbeOf(nearRenderer->GetGameObject()).SetWantsWillRenderObject(true);
    Renderer::UpdateAllRenderers();
    UseSkybox();

    // TakeLog returns the log and empties it. Calling it here drops whatever the setup recorded,
    // so the comparison covers the frame alone.
    TakeLog();
    Frame();
    const std::string actual = Join(TakeLog());

    std::ifstream file(TestsSourceFolder() + "/Camera/Data" + "/OneCameraFrame.txt");
    std::stringstream expected;
    // If the file cannot be opened the stream stays empty, and the whole recorded log then shows
    // up as the difference.
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

// The off-screen camera comes first although its depth, 5, is the highest. Among the on-screen
// ones depth 0 precedes depth 1, and First and Third, both at depth 1, keep the order in which
// they were made.
TEST_F(CameraFrameTest, CamerasRenderOffscreenFirstThenByDepth)
{
    MakeCamera("First", 1.0F);
    MakeCamera("Second", 0.0F);
    MakeCamera("Third", 1.0F);
    Camera* offscreen = MakeCamera("Offscreen", 5.0F);
    offscreen->SetTargetTexture(PPtr<RenderTexture>(MakeRenderTexture(32, 32)));
    offscreen->AfterLoad(kAfterLoadDefault);
    TakeLog();
    Frame();
    EXPECT_EQ(Only(TakeLog(), "OnPreRender"), (std::vector<std::string>{"Offscreen OnPreRender", "Second OnPreRender",
                                                                        "First OnPreRender", "Third OnPreRender"}));
}

// Late has depth 1 and Main depth 0, so Late is enabled before its turn would come. It is still
// left out of the first frame, which shows that enabling a camera during the loop does not add it
// to the cameras being drawn.
TEST_F(CameraFrameTest, ACameraEnabledInOnPostRenderDrawsFromTheNextFrame)
{
    MakeCamera("Main");
    Camera* late = MakeCamera("Late", 1.0F);
    late->SetEnabled(false);
    VisibilityHook() = [late](VisibilityProbe& probe, const std::string& message)
    {
        if (message == "OnPostRender" && std::string(probe.GetName()) == "Main")
            late->SetEnabled(true);
    };
    TakeLog();
    Frame();
    EXPECT_EQ(Only(TakeLog(), "OnPreRender"), (std::vector<std::string>{"Main OnPreRender"}));
    Frame();
    EXPECT_EQ(Only(TakeLog(), "OnPreRender"), (std::vector<std::string>{"Main OnPreRender", "Late OnPreRender"}));
}

// The first camera disables itself in OnPreCull; a removal waits in the
// scene. The second camera's OnPreCull sees that the first camera's end of
// camera render has applied it.
TEST_F(CameraFrameTest, ACameraDisabledInOnPreCullIsNotRenderedButItsSceneRenderEnds)
{
    Camera* first = MakeCamera("First", 0.0F);
    MakeCamera("Second", 1.0F);
    TestRenderer* removed = PlaceWithQueues("Removed", Vector3f(0.0F, 0.0F, 5.0F), {2000});
    Renderer::UpdateAllRenderers();
    // Disabling the renderer while the scene is locked queues the removal instead of carrying it
    // out. Unlocking does not apply the queue, which the assertion below relies on: one removal
    // must still be waiting when the frame starts.
    Scene().LockAddRemove(true);
    removed->SetEnabled(false);
    Scene().LockAddRemove(false);
    ASSERT_EQ(Scene().GetPendingRemovals().size(), 1U);

    std::vector<size_t> pendingSeen;
    VisibilityHook() = [&](VisibilityProbe& probe, const std::string& message)
    {
        if (message != "OnPreCull")
            return;
        // The count is taken before First is disabled, so each entry shows the scene as that
        // camera found it. The expected {1, 0} means First saw the waiting removal and Second saw
        // it gone.
        pendingSeen.push_back(Scene().GetPendingRemovals().size());
        if (std::string(probe.GetName()) == "First")
            first->SetEnabled(false);
    };
    TakeLog();
    Frame();
    // First got OnPreCull but no OnPreRender: disabling itself there stops the rest of its own
    // render without affecting Second.
    EXPECT_EQ(Only(TakeLog(), "OnPreRender"), (std::vector<std::string>{"Second OnPreRender"}));
    EXPECT_EQ(pendingSeen, (std::vector<size_t>{1, 0}));
}

// Without an on-screen camera nothing but the end of the camera loop
// applies a removal asked during an off-screen camera's callbacks.
TEST_F(CameraFrameTest, ARemovalDuringAnOffscreenCameraIsAppliedAfterTheOnscreenLoop)
{
    Camera* offscreen = MakeCamera("Offscreen");
    offscreen->SetTargetTexture(PPtr<RenderTexture>(MakeRenderTexture(32, 32)));
    offscreen->AfterLoad(kAfterLoadDefault);
    TestRenderer* removed = PlaceWithQueues("Removed", Vector3f(0.0F, 0.0F, 5.0F), {2000});
    // The renderer disables itself from OnWillRenderObject, so it must ask for that message;
    // otherwise nothing would be removed during the off-screen render.
    ProbeOf(removed->GetGameObject()).SetWantsWillRenderObject(true);
    Renderer::UpdateAllRenderers();
    ASSERT_EQ(Scene().GetRendererNodeCount(), 1);
    VisibilityHook() = [removed](VisibilityProbe&, const std::string& message)
    {
        if (message == "OnWillRenderObject")
            removed->SetEnabled(false);
    };
    // The two halves of a frame run separately so that the scene can be inspected in between.
    // After the off-screen half the removal is still queued, and RenderCameras applies it even
    // though it has no camera to draw.
    m_Manager->RenderOffscreenCameras();
    EXPECT_EQ(Scene().GetPendingRemovals().size(), 1U);
    m_Manager->RenderCameras();
    EXPECT_TRUE(Scene().GetPendingRemovals().empty());
    EXPECT_EQ(Scene().GetRendererNodeCount(), 0);
    // Once the removal is applied the renderer's own handle is invalid too, so it no longer refers
    // to a scene node that is gone.
    EXPECT_EQ(removed->GetSceneHandle(), kInvalidSceneHandle);
}

TEST_F(CameraFrameTest, AnExplicitReplacementShaderSkipsMessagesAndTheAfterDrawSteps)
{
    Camera* camera = MakeCamera("Eye");
    EnableImageEffects();
    // Static, so that the lambdas below can append to it without capturing. It would keep its
    // contents if the test ran again in the same process, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    RenderLoopHooks& hooks = GetRenderLoopHooks();
    hooks.replacement = [](Camera&, VisibleNodes& nodes, Shader*, const std::string& tag)
    { calls.push_back("replacement " + std::to_string(nodes.size()) + " '" + tag + "'"); };
    // Both effects belong to the same probe and differ only in their stage: true runs after the
    // opaque objects, false at the end of the render.
    camera->AddImageFilter(MakeRecordingFilter(ProbeOf(camera->GetGameObject()), true));
    camera->AddImageFilter(MakeRecordingFilter(ProbeOf(camera->GetGameObject()), false));
    // The component cannot tell the two effects apart, so the source texture does. The run is
    // recorded before this hook is called, so entry 0 exists even for the first effect; the final
    // effect is recognised by a source different from that one.
    EffectHook() = [](Orvex::Component&, RenderTexture* source, RenderTexture*)
    { calls.push_back(source == EffectRuns()[0].source ? "effects after opaque" : "effects final"); };
    Shader* replacement = MakeShader(kOnePassSkyShader);

    // Render is called directly here instead of through Frame, so culling is done by hand first.
    // Both Render calls below follow this one Cull.
    camera->Cull();
    TakeLog();
    camera->Render(Camera::kRenderFlagSetRenderTarget, replacement, "RenderType");
    EXPECT_TRUE(Only(TakeLog(), "Eye ").empty());
    // The scene has no renderers, hence 0 nodes. The tag reaches the hook unchanged, and neither
    // effect has run.
    EXPECT_EQ(calls, (std::vector<std::string>{"replacement 0 'RenderType'"}));

    // The camera's own replacement shader still sends the messages.
    calls.clear();
    camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(Only(TakeLog(), "Eye "), (std::vector<std::string>{"Eye OnPreRender", "Eye OnPostRender"}));
    // With a null shader the replacement hook is not entered at all: the list holds just the two
    // effects, in stage order.
    EXPECT_EQ(calls, (std::vector<std::string>{"effects after opaque", "effects final"}));
}

// OnPostRender arrives after the camera has drawn, so the single clear and both forward passes,
// opaque and transparent, are complete. Only the final image effect is left to be skipped.
TEST_F(CameraFrameTest, ACameraDisabledInItsOwnOnPostRenderFinishesItsDrawAndSkipsTheRest)
{
    Camera* camera = MakeCamera("Eye");
    EnableImageEffects();
    VisibilityProbe& probe = ProbeOf(camera->GetGameObject());
    camera->AddImageFilter(MakeRecordingFilter(probe, true));
    camera->AddImageFilter(MakeRecordingFilter(probe, false));
    VisibilityHook() = [camera](VisibilityProbe&, const std::string& message)
    {
        if (message == "OnPostRender")
            camera->SetEnabled(false);
    };
    TakeLog();
    Frame();
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(Only(log, "Clear").size(), 1U);
    EXPECT_EQ(Only(log, "forward").size(), 2U);
    // Only the after-opaque effect ran; the two targets still went back.
    ASSERT_EQ(EffectRuns().size(), 1U);
    // The effect began with its source still the device's active render texture.
    EXPECT_EQ(EffectRuns()[0].source, EffectRuns()[0].active);
    // Leaving the render early must still return the temporary targets to the pool and empty the
    // image filters' first target; otherwise they would stay taken after the frame.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    EXPECT_EQ(camera->GetRenderLoop().GetImageFilters().GetFirstTarget(), nullptr);
}

// The guard from OnPreRender to the end of the render loop: an immediate
// destroy of a visible renderer from OnPreRender or from an after-opaque
// image effect is refused and the renderer is drawn; the guard is put back
// as it was (1 here), not cleared.
TEST_F(CameraFrameTest, ImmediateDestroyDuringTheRenderLoopIsRefused)
{
    Camera* camera = MakeCamera("Eye");
    EnableImageEffects();
    const ImageFilter effect = MakeRecordingFilter(ProbeOf(camera->GetGameObject()), true);
    camera->AddImageFilter(effect);
    TestRenderer* target = PlaceWithQueues("Target", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000});
    Renderer::UpdateAllRenderers();
    static TestRenderer* sTarget = nullptr;
    sTarget = target;
    VisibilityHook() = [](VisibilityProbe&, const std::string& message)
    {
        if (message == "OnPreRender")
            DestroyObjectImmediate(sTarget, false);
    };
    EffectHook() = [](Orvex::Component&, RenderTexture*, RenderTexture*) { DestroyObjectImmediate(sTarget, false); };
    // The flag is true before the frame so that restoring the old value can be told from simply
    // clearing it. Had it been false, both would look the same afterwards.
    SetInsidePhysicsCallbacks(true);
    LogCapture log;
    TakeLog();
    Frame();
    // One refusal comes from OnPreRender and one from the after-opaque effect.
    EXPECT_EQ(log.Count(kGuardText), 2);
    // Queue 2000 is drawn in the opaque pass and 3000 in the transparent one. The second line
    // matters most, because that pass follows the effect that tried to destroy the renderer.
    EXPECT_EQ(Only(TakeLog(), "forward"),
              (std::vector<std::string>{"forward opaque: Target(2000)", "forward transparent: Target(3000)"}));
    EXPECT_TRUE(IsInsidePhysicsCallbacks());

    // Unguarded, the delayed path is not needed: the destroy goes through.
    SetInsidePhysicsCallbacks(false);
    // The effect and both hooks use sTarget, which will point to a destroyed object after the next
    // steps, so they are removed first.
    camera->RemoveImageFilter(effect.component, effect.callback);
    EffectHook() = nullptr;
    VisibilityHook() = nullptr;
    // The ID is read while the object still exists; after the destroy the pointer may not be used,
    // and the lookup by ID is the only way to ask about it.
    const InstanceID targetID = target->GetInstanceID();
    DestroyObjectImmediate(target, false);
    EXPECT_EQ(Object::LookupInstanceID(targetID), nullptr);
}

TEST_F(CameraFrameTest, ClearFlagsChooseTheClearMask)
{
    Camera* camera = MakeCamera("Eye");
    camera->SetBackgroundColor(ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F));
    // Each expected line holds the mask, the background colour, the depth and the stencil value.
    // Masks 7 and 6 differ by bit 1, which is dropped for kDepthOnly and for kSkybox when a skybox
    // material exists. Without a material kSkybox clears like kSolidColor, and a material makes no
    // difference to kSolidColor. A null expectation means no clear at all.
    const struct
    {
        UInt32 flags;
        bool skybox;
        const char* clear;
    } cases[] = {
        {Camera::kSkybox, true, "Clear 6 (0.25, 0.5, 0.75, 1) 1 0"},
        {Camera::kSkybox, false, "Clear 7 (0.25, 0.5, 0.75, 1) 1 0"},
        {Camera::kSolidColor, true, "Clear 7 (0.25, 0.5, 0.75, 1) 1 0"},
        {Camera::kDepthOnly, false, "Clear 6 (0.25, 0.5, 0.75, 1) 1 0"},
        {Camera::kDontClear, false, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.flags);
        camera->SetClearFlags(row.flags);
        // Reset for every row, because the getter from an earlier row would otherwise remain: the
        // second row needs kSkybox with no material.
        Camera::s_GetRenderSettingsSkybox = nullptr;
        if (row.skybox)
            UseSkybox();
        TakeLog();
        Frame();
        const std::vector<std::string> clears = Only(TakeLog(), "Clear");
        if (row.clear == nullptr)
            EXPECT_TRUE(clears.empty());
        else
            EXPECT_EQ(clears, (std::vector<std::string>{row.clear}));
    }
}

// Built-in parameters ---------------------------------------------------------------

Vector4f CameraBuiltinVector(const char* name)
{
    // Stays at -1 when the name is unknown. That records a failure and yields a default vector, so
    // the remaining parameters are still checked.
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParamName(name, &index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinParamValues().vectors[index] : Vector4f();
}

// Reads the matrices held in the device's builtin values. _Reflection is not looked up this way;
// its test finds it in Glimmer's global properties.
Matrix4x4f BuiltinMatrix(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinOtherMatrixParamName(name, &index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinParamValues().matrices[index] : Matrix4x4f();
}

void ExpectCameraVector(const Vector4f& actual, const Vector4f& expected, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

// Uses an absolute tolerance, unlike the vector check. A quarter turn leaves tiny rounding
// residues where the exact element is 0, and a comparison relative to the value's size would
// reject them.
void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* name)
{
    SCOPED_TRACE(name);
    for (int element = 0; element < 16; ++element)
        EXPECT_NEAR(actual[element], expected[element], 1e-5F) << element;
}

// Runs with a time manager of its own, advanced to a known moment, so that time-based parameters
// have exact expected values. The previous manager is kept for TearDown.
class BuiltinParamsTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_PreviousTime = GetGameManagerIfExists(ManagerContext::kTimeManager);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kTimeManager, m_Time);
        m_Time->ResetTime();
        // Default steps of 0.02 s scaled by 50, 50 and 25 after the first
        // update, which a reset skips: 2.5 s, the last step 0.5 s.
        for (float scale : {50.0F, 50.0F, 50.0F, 25.0F})
        {
            m_Time->SetTimeScale(scale);
            m_Time->UseDefaultStepOnce();
            m_Time->Update();
        }
        // This affects later updates only: the last step stays 0.5 s, so its inverse is 2.
        m_Time->SetTimeScale(1.0F);
        Glimmer::InitializeGlimmer();
    }
    void TearDown() override
    {
        SetActiveColorSpace(kGammaColorSpace);
        m_Device.SetInvertProjectionMatrix(false);
        // The earlier manager goes back before m_Time is destroyed, so the context never refers to
        // a destroyed manager.
        SetGameManager(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        CameraRenderTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
    GameManager* m_PreviousTime = nullptr;
};

// A camera at (1, 2, 3) turned 90 degrees about y, near 0.3 and far 1000,
// over the 64 x 48 window, 2.5 s after the level loaded.
TEST_F(BuiltinParamsTest, ExactValuesAtAKnownPoseAndTime)
{
    Camera* camera = MakeCamera("Eye");
    Transform& transform = GetTransform(camera->GetGameObject());
    transform.SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), std::numbers::pi_v<float> / 2.0F));
    // The scale of 2 is there to be ignored: a matrix that included it would differ from the
    // NoScale matrices expected below.
    transform.SetLocalScale(Vector3f(2.0F, 2.0F, 2.0F));

    // Checks the arithmetic of SetUp first: 1 + 1 + 0.5 = 2.5 s. If it were off, every time-based
    // row below would fail for a reason unrelated to the camera.
    ASSERT_EQ(m_Time->GetTimeSinceLevelLoad(), 2.5);
    ASSERT_EQ(m_Time->GetInvDeltaTime(), 2.0F);
    const float t = 2.5F;
    const float pi = std::numbers::pi_v<float>;
    // The near plane is a float, so its float value is widened here instead of writing 0.3 as a
    // double. The exact comparisons of _ZBufferParams depend on this. The ratio is about 3333.33,
    // which gives roughly -3332.33, 3333.33, -3.332 and 3.333.
    const double ratio = 1000.0 / double(0.3F);
    // At t = 2.5, _Time is (0.125, 2.5, 5, 7.5). _PiTime holds t, 2t, 3t and 4t, each reduced to
    // below pi: 2.5 stays, 5 - pi is about 1.858, 7.5 - 2 pi about 1.217 and 10 - 3 pi about
    // 0.575.
    const struct
    {
        const char* name;
        Vector4f expected;
    } gamma[] = {
        {"_WorldSpaceCameraPos", Vector4f(1.0F, 2.0F, 3.0F, 0.0F)},
        {"_Time", Vector4f(t / 20.0F, t, 2.0F * t, 3.0F * t)},
        {"_SinTime", Vector4f(std::sin(t / 8.0F), std::sin(t / 4.0F), std::sin(t / 2.0F), std::sin(t))},
        {"_CosTime", Vector4f(std::cos(t / 8.0F), std::cos(t / 4.0F), std::cos(t / 2.0F), std::cos(t))},
        {"_PiTime", Vector4f(2.5F, 5.0F - pi, 7.5F - 2.0F * pi, 10.0F - 3.0F * pi)},
        {"_ProjectionParams", Vector4f(1.0F, 0.3F, 1000.0F, 0.001F)},
        {"_ScreenParams", Vector4f(64.0F, 48.0F, 1.0F + 1.0F / 64.0F, 1.0F + 1.0F / 48.0F)},
        {"orvex_ColorSpaceGrey", Vector4f(0.5F, 0.5F, 0.5F, 0.5F)},
    };
    camera->SetupBuiltinShaderParams();
    for (const auto& row : gamma)
        ExpectCameraVector(CameraBuiltinVector(row.name), row.expected, row.name);

    // The divisions in double precision, exactly.
    const Vector4f zBuffer = CameraBuiltinVector("_ZBufferParams");
    EXPECT_EQ(zBuffer.x, float(1.0 - ratio));
    EXPECT_EQ(zBuffer.y, float(ratio));
    EXPECT_EQ(zBuffer.z, float((1.0 - ratio) / 1000.0));
    EXPECT_EQ(zBuffer.w, float(ratio / 1000.0));

    // Matrices without the Transform's scale.
    ExpectMatrix(BuiltinMatrix("_WorldToCamera"), transform.GetWorldToLocalMatrixNoScale(), "_WorldToCamera");
    ExpectMatrix(BuiltinMatrix("_CameraToWorld"), transform.GetLocalToWorldMatrixNoScale(), "_CameraToWorld");
    // The expected reflection is the camera's unscaled local-to-world matrix times a flip of y.
    // The flip is the right-hand factor, so it acts in the camera's own space, before the pose.
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1.0F, -1.0F, 1.0F));
    Matrix4x4f reflection;
    const Matrix4x4f localToWorld = transform.GetLocalToWorldMatrixNoScale();
    MultiplyMatrices4x4(&localToWorld, &mirror, &reflection);
    const Matrix4x4f* stored = Glimmer::GetGlobalProperties()->FindMatrix(FastPropertyName("_Reflection"));
    ASSERT_NE(stored, nullptr);
    ExpectMatrix(*stored, reflection, "_Reflection");

    // The device's projection inversion and the linear colour space.
    m_Device.SetInvertProjectionMatrix(true);
    // Inversion and colour space are changed together because they affect different parameters:
    // the first flips only the sign in _ProjectionParams.x, the second only the grey.
    SetActiveColorSpace(kLinearColorSpace);
    camera->SetupBuiltinShaderParams();
    ExpectCameraVector(CameraBuiltinVector("_ProjectionParams"), Vector4f(-1.0F, 0.3F, 1000.0F, 0.001F), "inverted");
    // Only the three colour channels are converted; the fourth component stays 0.5.
    const float grey = GammaToLinearSpace(0.5F);
    ExpectCameraVector(CameraBuiltinVector("orvex_ColorSpaceGrey"), Vector4f(grey, grey, grey, 0.5F), "linear grey");

    // The velocity of a render: the move times the inverse delta time.
    camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    // The first render supplies the position to measure from. Moving x from 1 to 2 with an inverse
    // delta of 2 gives a velocity of 2; time is not advanced between the renders.
    transform.SetPosition(Vector3f(2.0F, 2.0F, 3.0F));
    camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_FLOAT_EQ(camera->GetVelocity().x, 2.0F);
}

// Depth textures ------------------------------------------------------------------

class DepthTextureTest : public CameraFrameTest
{
protected:
    // Builds on the forward-path fixture: every render-texture format is allowed, a quality
    // manager of its own controls soft particles, and two hooks record replacement renders and
    // global texture assignments.
    void SetUp() override
    {
        CameraFrameTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasDepthTextures = true;
        caps.npotSupport = 1;
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        m_PreviousQuality = GetGameManagerIfExists(ManagerContext::kQualitySettings);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(kClassIDQualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->Reset();
        SetGameManager(ManagerContext::kQualitySettings, m_Quality);
        RenderTextureSeams& seams = GetRenderTextureSeams();
        m_PreviousSetGlobal = seams.setGlobalTexture;
        // The list is static and shared by the tests of this fixture, so entries of an earlier
        // test are dropped here.
        sGlobals.clear();
        // The setter is a plain function pointer, so the lambda writes to a static list. It stands
        // in for the usual setter and records whether a texture was given: "set" for one, "none"
        // for null.
        seams.setGlobalTexture = [](const char* name, Texture* texture)
        { sGlobals.push_back(std::string(name) + (texture != nullptr ? " set" : " none")); };
        static std::vector<std::string>* replacements = &sReplacements;
        replacements->clear();
        GetRenderLoopHooks().replacement = [](Camera&, VisibleNodes&, Shader* shader, const std::string& tag)
        { sReplacements.push_back(shader->GetShaderName() + " " + tag); };
    }
    void TearDown() override
    {
        GetRenderTextureSeams().setGlobalTexture = m_PreviousSetGlobal;
        // Same order as for the time manager: put the old one back, then destroy this one.
        SetGameManager(ManagerContext::kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        CameraFrameTest::TearDown();
    }
    bool SoftParticlesOn() { return GetGlobalShaderKeywords().IsEnabled(ShaderKeyword::Create("SOFTPARTICLES_ON")); }
    // Writes to the current quality level, so it takes effect from the next Frame on.
    void SetSoftParticles(bool on) { m_Quality->GetCurrentForWriting().softParticles = on; }

    static inline std::vector<std::string> sGlobals;
    static inline std::vector<std::string> sReplacements;
    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
    void (*m_PreviousSetGlobal)(const char*, Texture*) = nullptr;
};

TEST_F(DepthTextureTest, ModeZeroOrMissingCapabilitiesDoNothing)
{
    Camera* camera = MakeCamera("Eye");
    SetSoftParticles(true);
    // Enabled by hand, so that finding it off afterwards proves the frame disabled it; otherwise
    // it might never have been on.
    GetGlobalShaderKeywords().Enable(ShaderKeyword::Create("SOFTPARTICLES_ON"));
    // The shader is available, so a missing shader cannot be the reason why no depth texture is
    // rendered.
    MapShaderName(*MakeShader("Shader \"Hidden/Camera-DepthTexture\" { SubShader { Pass { } } }"),
                  "Hidden/Camera-DepthTexture");
    Frame();
    EXPECT_FALSE(SoftParticlesOn());
    EXPECT_TRUE(sReplacements.empty());

    camera->SetDepthTextureMode(Camera::kDepthTexture);
    // The mode now asks for a depth texture and the capability is what is missing. The temporary
    // buffer counter below confirms that none was requested in either frame.
    GetGraphicsCaps().hasDepthTextures = false;
    Frame();
    EXPECT_FALSE(SoftParticlesOn());
    EXPECT_TRUE(sReplacements.empty());
    EXPECT_EQ(GetRenderBufferManager().GetTempBufferCounter(), 0);
}

TEST_F(DepthTextureTest, ModeOneWithSoftParticlesSetsTheKeywordAndTheGlobalTexture)
{
    Camera* camera = MakeCamera("Eye");
    // Both textures are requested, but only the first has a usable shader. One failing must not
    // prevent the other.
    camera->SetDepthTextureMode(Camera::kDepthTexture | Camera::kDepthNormalsTexture);
    SetSoftParticles(true);
    MapShaderName(*MakeShader("Shader \"Hidden/Camera-DepthTexture\" { SubShader { Pass { } } }"),
                  "Hidden/Camera-DepthTexture");
    // Not parsable: the error shader, which the device does not count as
    // supported; that texture is skipped.
    MapShaderName(*MakeShader("Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Pass { "),
                  "Hidden/Camera-DepthNormalTexture");
    // Capturing starts after the unparsable shader is made, so messages from making it do not
    // count. The later check is that the two frames themselves log nothing.
    LogCapture log;
    Frame();
    EXPECT_TRUE(SoftParticlesOn());
    EXPECT_EQ(sReplacements, (std::vector<std::string>{"Hidden/Camera-DepthTexture RenderType"}));
    // A single entry also shows that the global is not set to null when the texture is released.
    EXPECT_EQ(sGlobals, (std::vector<std::string>{"_CameraDepthTexture set"}));
    // Released after the render, and the slot emptied: a second frame gives
    // back nothing twice.
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    Frame();
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    // The list is not cleared between the frames: one replacement render in each makes two.
    EXPECT_EQ(sReplacements.size(), 2U);
}
} // namespace

namespace
{
// What a grab pass reads of the camera being drawn.
TEST_F(CameraFrameTest, GrabPassesReadTheCurrentCamera)
{
    Glimmer::GrabCameraInfo info;
    m_Manager->SetCurrentCamera(nullptr);
    // With no current camera the query reports false, so a caller must check the result before
    // reading info.
    EXPECT_FALSE(Glimmer::GetGlimmerSeams().getCurrentCamera(info));

    Camera* camera = MakeCamera("Eye");
    // The right half of the target. With a 32 x 32 target texture this gives the pixel rectangle
    // (16, 0, 16, 32), measured on the texture and not on the 64 x 48 window.
    camera->SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    RenderTexture* target = MakeRenderTexture(32, 32);
    camera->SetTargetTexture(PPtr<RenderTexture>(target));
    m_Manager->SetCurrentCamera(camera);
    // Deliberately unlike the camera's own rectangle, to show that screenViewport comes from the
    // manager's current viewport and pixelRect from the camera.
    m_Manager->SetCurrentViewPort(RectInt{1, 2, 3, 4});
    camera->SetCurrentTargetTexture(target);
    ASSERT_TRUE(Glimmer::GetGlimmerSeams().getCurrentCamera(info));
    EXPECT_FALSE(info.hdr);
    EXPECT_EQ(std::vector<float>(info.screenViewport, info.screenViewport + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(info.pixelRect, info.pixelRect + 4), (std::vector<float>{16, 0, 16, 32}));
    for (int element = 0; element < 16; ++element)
        EXPECT_EQ(info.projection[element], camera->GetProjectionMatrix()[element]);
    // The camera's current target and its target texture are the same object here, so both fields
    // must name it.
    EXPECT_EQ(info.intermediate, target);
    EXPECT_EQ(info.target, target);
}
} // namespace

namespace
{
// A camera destroyed at once by its own OnPostRender (the guard covers only
// the render loop) ends its render without touching itself again, and the
// next camera of the frame still draws.
TEST_F(CameraFrameTest, ACameraDestroyedInItsOwnOnPostRenderEndsItsRender)
{
    Camera* doomed = MakeCamera("Doomed", 0.0F);
    MakeCamera("Next", 1.0F);
    // The hook keeps the game object's ID instead of a pointer. The ID can still be looked up
    // after the destroy, where it resolves to null.
    const InstanceID doomedObject = doomed->GetGameObject().GetInstanceID();
    VisibilityHook() = [doomedObject](VisibilityProbe& probe, const std::string& message)
    {
        if (message == "OnPostRender" && std::string(probe.GetName()) == "Doomed")
            DestroyObjectImmediate(Object::IDToPointer(doomedObject), false);
    };
    TakeLog();
    Frame();
    EXPECT_EQ(Object::IDToPointer(doomedObject), nullptr);
    EXPECT_EQ(Only(TakeLog(), "OnPostRender"), (std::vector<std::string>{"Doomed OnPostRender", "Next OnPostRender"}));
    // The culling depth must return to zero even though the camera vanished partway through its
    // render.
    EXPECT_EQ(CullingDepthCounter(), 0);
    // Its entry no longer resolves and is passed over.
    int resolved = 0;
    for (const PPtr<Camera>& entry : m_Manager->GetOnscreenCameras())
        resolved += static_cast<Camera*>(entry) != nullptr ? 1 : 0;
    // Only Next still resolves; Doomed went with its game object.
    EXPECT_EQ(resolved, 1);
}
} // namespace
