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
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace
{
const char kGuardText[] = "Destroying object immediately is not permitted during physics trigger and contact "
                          "callbacks. You must use Destroy instead.";
const char kOnePassSkybox[] = "Shader \"Sky1\" { SubShader { Pass { } } }";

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
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.find(needle) != std::string::npos)
            found.push_back(line);
    return found;
}

VisibilityProbe& ProbeOf(Orvex::GameObject& gameObject)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
        if (gameObject.GetComponentClassIDAtIndex(index) == kVisibilityProbeClassID)
            return static_cast<VisibilityProbe&>(gameObject.GetComponentAtIndex(index));
    ADD_FAILURE() << "no probe";
    return static_cast<VisibilityProbe&>(gameObject.GetComponentAtIndex(0));
}

Orvex::Material* gSkybox = nullptr;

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
        gSkybox = nullptr;
    }
    void UseSkybox()
    {
        gSkybox = Orvex::Material::CreateMaterial(MakeShader(kOnePassSkybox), 0);
        m_Objects.push_back(gSkybox->GetInstanceID());
        Camera::s_GetRenderSettingsSkybox = [] { return gSkybox; };
    }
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
    ProbeOf(nearRenderer->GetGameObject()).SetWantsWillRenderObject(true);
    Renderer::UpdateAllRenderers();
    UseSkybox();

    TakeLog();
    Frame();
    const std::string actual = Join(TakeLog());

    std::ifstream file(std::string(ORVEX_CAMERA_TEST_DATA) + "/OneCameraFrame.txt");
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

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
    EXPECT_EQ(Only(TakeLog(), "OnPreRender"),
              (std::vector<std::string>{"Offscreen OnPreRender", "Second OnPreRender", "First OnPreRender",
                                        "Third OnPreRender"}));
}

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
    Scene().LockAddRemove(true);
    removed->SetEnabled(false);
    Scene().LockAddRemove(false);
    ASSERT_EQ(Scene().GetPendingRemovals().size(), 1U);

    std::vector<size_t> pendingSeen;
    VisibilityHook() = [&](VisibilityProbe& probe, const std::string& message)
    {
        if (message != "OnPreCull")
            return;
        pendingSeen.push_back(Scene().GetPendingRemovals().size());
        if (std::string(probe.GetName()) == "First")
            first->SetEnabled(false);
    };
    TakeLog();
    Frame();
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
    ProbeOf(removed->GetGameObject()).SetWantsWillRenderObject(true);
    Renderer::UpdateAllRenderers();
    ASSERT_EQ(Scene().GetRendererNodeCount(), 1);
    VisibilityHook() = [removed](VisibilityProbe&, const std::string& message)
    {
        if (message == "OnWillRenderObject")
            removed->SetEnabled(false);
    };
    m_Manager->RenderOffscreenCameras();
    EXPECT_EQ(Scene().GetPendingRemovals().size(), 1U);
    m_Manager->RenderCameras();
    EXPECT_TRUE(Scene().GetPendingRemovals().empty());
    EXPECT_EQ(Scene().GetRendererNodeCount(), 0);
    EXPECT_EQ(removed->GetSceneHandle(), kInvalidSceneHandle);
}

TEST_F(CameraFrameTest, AnExplicitReplacementShaderSkipsMessagesAndTheAfterDrawSteps)
{
    Camera* camera = MakeCamera("Eye");
    static std::vector<std::string> calls;
    calls.clear();
    RenderLoopHooks& hooks = GetRenderLoopHooks();
    hooks.replacement = [](Camera&, VisibleNodes& nodes, Shader*, const std::string& tag)
    { calls.push_back("replacement " + std::to_string(nodes.size()) + " '" + tag + "'"); };
    hooks.renderImageEffects = [](RenderLoop&, RenderTexture*, bool afterOpaque)
    { calls.push_back(afterOpaque ? "effects after opaque" : "effects final"); };
    Shader* replacement = MakeShader(kOnePassSkybox);

    camera->Cull();
    TakeLog();
    camera->Render(Camera::kRenderFlagSetRenderTarget, replacement, "RenderType");
    EXPECT_TRUE(Only(TakeLog(), "Eye ").empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"replacement 0 'RenderType'"}));

    // The camera's own replacement shader still sends the messages.
    calls.clear();
    camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(Only(TakeLog(), "Eye "), (std::vector<std::string>{"Eye OnPreRender", "Eye OnPostRender"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"effects after opaque", "effects final"}));
}

TEST_F(CameraFrameTest, ACameraDisabledInItsOwnOnPostRenderFinishesItsDrawAndSkipsTheRest)
{
    Camera* camera = MakeCamera("Eye");
    static std::vector<std::string> effects;
    effects.clear();
    GetRenderLoopHooks().renderImageEffects = [](RenderLoop&, RenderTexture*, bool afterOpaque)
    { effects.push_back(afterOpaque ? "after opaque" : "final"); };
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
    EXPECT_EQ(effects, (std::vector<std::string>{"after opaque"}));
}

// The guard from OnPreRender to the end of the render loop: an immediate
// destroy of a visible renderer from OnPreRender or from an after-opaque
// image effect is refused and the renderer is drawn; the guard is put back
// as it was (1 here), not cleared.
TEST_F(CameraFrameTest, ImmediateDestroyDuringTheRenderLoopIsRefused)
{
    MakeCamera("Eye");
    TestRenderer* target = PlaceWithQueues("Target", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000});
    Renderer::UpdateAllRenderers();
    static TestRenderer* sTarget = nullptr;
    sTarget = target;
    VisibilityHook() = [](VisibilityProbe&, const std::string& message)
    {
        if (message == "OnPreRender")
            DestroyObjectImmediate(sTarget, false);
    };
    GetRenderLoopHooks().renderImageEffects = [](RenderLoop&, RenderTexture*, bool afterOpaque)
    {
        if (afterOpaque)
            DestroyObjectImmediate(sTarget, false);
    };
    SetDisableImmediateDestruction(1);
    LogCapture log;
    TakeLog();
    Frame();
    EXPECT_EQ(log.Count(kGuardText), 2);
    EXPECT_EQ(Only(TakeLog(), "forward"),
              (std::vector<std::string>{"forward opaque: Target(2000)", "forward transparent: Target(3000)"}));
    EXPECT_EQ(IsImmediateDestructionDisabled(), 1);

    // Unguarded, the delayed path is not needed: the destroy goes through.
    SetDisableImmediateDestruction(0);
    GetRenderLoopHooks().renderImageEffects = nullptr;
    VisibilityHook() = nullptr;
    DestroyObjectImmediate(target, false);
    EXPECT_EQ(Object::LookupInstanceID(target->GetInstanceID()), nullptr);
}

TEST_F(CameraFrameTest, ClearFlagsChooseTheClearMask)
{
    Camera* camera = MakeCamera("Eye");
    camera->SetBackgroundColor(ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F));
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
} // namespace
