#include "Runtime/Camera/ImageFilters.h"

#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraRenderTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace
{
const char kReleaseError[] = "Attempting to release RenderTexture that were not gotten as a temp buffer";
const char kNoEffectsError[] = "can't use image filters (npot-RT are not supported or RT are disabled completely)";

// What the camera's render target was in each pass of the forward loop.
struct Pass
{
    bool opaque;
    RenderTexture* active;
    RenderTexture* cameraTarget;
};
std::vector<Pass>& Passes()
{
    static std::vector<Pass> passes;
    return passes;
}
Camera* gCamera = nullptr;

// The text of a shader of the default data's built-in resources file.
std::string BuiltinShaderText(int localID)
{
    std::ifstream file(DefaultDataSourceFolder() + "/orvex default resources.json");
    const nlohmann::json description = nlohmann::json::parse(file);
    for (const nlohmann::json& object : description["objects"])
        if (object["id"] == localID && object["class"] == "Shader")
            return object["fields"]["m_Script"];
    ADD_FAILURE() << "no shader " << localID;
    return "";
}

// A camera "Eye" drawing into a 64 x 48 target texture, on a device with
// render textures of any size; the forward loop records its targets.
class ImageEffectsTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotSupport = 2;
        caps.supportsRenderTextureFormat[GetGfxDevice().GetDefaultRTFormat()] = true;
        caps.supportsRenderTextureFormat[GetGfxDevice().GetDefaultHDRRTFormat()] = true;
        // The forward path.
        caps.shaderCaps = 20;
        caps.flagProgrammable = true;
        m_Camera = MakeCamera("Eye");
        m_Target = MakeRenderTexture(64, 48);
        m_Camera->SetTargetTexture(PPtr<RenderTexture>(m_Target));
        gCamera = m_Camera;
        Passes().clear();
        GetRenderLoopHooks().forward = [](RenderLoop&, RenderObjectEntries&, bool opaque, bool) {
            Passes().push_back(Pass{opaque, RenderTexture::GetActive(), gCamera->GetCurrentTargetTexture()});
        };
    }
    void Render()
    {
        m_Camera->Cull();
        m_Camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    }
    // A further component on the camera's game object.
    Orvex::Component& AddComponent() { return *AddVisibilityProbe(m_Camera->GetGameObject()); }
    void AddEffect(bool afterOpaque, bool transformsToLDR = false)
    {
        m_Camera->AddImageFilter(MakeRecordingFilter(AddComponent(), afterOpaque, transformsToLDR));
    }
    static int Taken() { return GetRenderBufferManager().GetTakenCount(); }

    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

TEST_F(ImageEffectsTest, OneFinalEffectReadsTheFirstTargetAndWritesTheCameraTarget)
{
    AddEffect(false);
    LogCapture log;
    Render();
    ASSERT_EQ(EffectRuns().size(), 1U);
    const EffectRun& run = EffectRuns()[0];
    ASSERT_NE(run.source, nullptr);
    EXPECT_NE(run.source, m_Target);
    EXPECT_EQ(run.source->GetDepthFormat(), 2);
    EXPECT_EQ(run.destination, m_Target);
    ASSERT_EQ(Passes().size(), 2U);
    EXPECT_EQ(Passes()[0].active, run.source);
    EXPECT_EQ(Taken(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2);
    EXPECT_EQ(m_Camera->GetCurrentTargetTexture(), m_Target);
    EXPECT_TRUE(log.Empty());
}

// Each effect reads what the one before wrote; the first reads the first
// target, the last writes the camera's target. Every temporary goes back
// once (a second give-back would log), none stays taken.
TEST_F(ImageEffectsTest, ChainsOfFinalEffectsPassTheirTexturesOnAndGiveEveryTemporaryBack)
{
    for (int count : {2, 3, 4})
    {
        SCOPED_TRACE(count);
        for (int index = 0; index < count; ++index)
            AddEffect(false);
        EffectRuns().clear();
        Passes().clear();
        LogCapture log;
        Render();
        const std::vector<EffectRun>& runs = EffectRuns();
        ASSERT_EQ(runs.size(), size_t(count));
        EXPECT_EQ(runs[0].source, Passes()[0].active);
        for (int index = 0; index + 1 < count; ++index)
        {
            ASSERT_NE(runs[index].destination, nullptr);
            EXPECT_NE(runs[index].destination, runs[index].source);
            EXPECT_EQ(runs[index + 1].source, runs[index].destination);
        }
        // From the third effect on, the textures are reused in turn.
        if (count >= 3)
        {
            EXPECT_EQ(runs[1].destination, runs[0].source);
        }
        EXPECT_EQ(runs.back().destination, m_Target);
        EXPECT_EQ(Taken(), 0);
        EXPECT_EQ(log.Count(kReleaseError), 0);
        EXPECT_TRUE(log.Empty());
        for (const ImageFilter& filter :
             std::vector<ImageFilter>(m_Camera->GetRenderLoop().GetImageFilters().GetFinalFilters()))
            m_Camera->RemoveImageFilter(filter.component, filter.callback);
    }
}

TEST_F(ImageEffectsTest, AfterTheFirstLDREffectEveryIntermediateOfAnHDRChainIsLDR)
{
    m_Camera->SetHDR(true);
    // A render decides that the device can do HDR for the next one.
    Render();
    ASSERT_TRUE(m_Camera->GetUsesHDR());
    AddEffect(false, true);
    AddEffect(false);
    AddEffect(false);
    LogCapture log;
    Render();
    const int hdrFormat = GetGfxDevice().GetDefaultHDRRTFormat();
    const int ldrFormat = GetGfxDevice().GetDefaultRTFormat();
    ASSERT_NE(hdrFormat, ldrFormat);
    const std::vector<EffectRun>& runs = EffectRuns();
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[0].source->GetColorFormat(), hdrFormat);
    for (int index : {0, 1})
    {
        EXPECT_EQ(runs[index].destination->GetColorFormat(), ldrFormat);
        EXPECT_EQ(runs[index].destination->GetDepthFormat(), 0);
    }
    EXPECT_EQ(Taken(), 0);
    EXPECT_TRUE(log.Empty());
}

// The after-opaque effect reads the first target and writes the second,
// which the transparent pass then draws into and the final effect reads.
// Drawing into its destination, the effect keeps the scene's depth.
TEST_F(ImageEffectsTest, AfterOpaqueEffectsHandTheTransparentPassTheFinalPhaseSource)
{
    AddEffect(true);
    AddEffect(false);
    static RenderSurfaceHandle depthInEffect;
    static RenderSurfaceHandle firstTargetDepth;
    depthInEffect = firstTargetDepth = RenderSurfaceHandle();
    EffectHook() = [](Orvex::Component&, RenderTexture* source, RenderTexture* destination)
    {
        if (EffectRuns().size() != 1)
            return;
        ImageFilters::SetActiveRenderTarget(destination, 0);
        depthInEffect = GetGfxDevice().GetActiveRenderDepthSurface();
        firstTargetDepth = source->GetDepthSurfaceHandle();
    };
    LogCapture log;
    Render();
    const std::vector<EffectRun>& runs = EffectRuns();
    ASSERT_EQ(runs.size(), 2U);
    ASSERT_EQ(Passes().size(), 2U);
    EXPECT_EQ(runs[0].source, Passes()[0].active);
    EXPECT_NE(runs[0].destination, nullptr);
    EXPECT_EQ(runs[0].destination->GetDepthFormat(), 0);
    EXPECT_EQ(Passes()[1].active, runs[0].destination);
    EXPECT_EQ(Passes()[1].cameraTarget, runs[0].destination);
    EXPECT_EQ(runs[1].source, runs[0].destination);
    EXPECT_EQ(runs[1].destination, m_Target);
    EXPECT_TRUE(firstTargetDepth.IsValid());
    EXPECT_EQ(depthInEffect.object, firstTargetDepth.object);
    EXPECT_FALSE(ImageFilters::IsInsideEffect());
    EXPECT_EQ(Taken(), 0);
    EXPECT_TRUE(log.Empty());
}

TEST_F(ImageEffectsTest, FiltersRunInComponentOrderWhateverTheOrderOfRegistration)
{
    // Components 1 (the probe MakeCamera adds), then 3, 4, 5 after the camera.
    Orvex::GameObject& gameObject = m_Camera->GetGameObject();
    std::vector<Orvex::Component*> components{&gameObject.GetComponentAtIndex(1)};
    for (int index = 0; index < 3; ++index)
        components.push_back(&AddComponent());
    const std::vector<std::vector<int>> orders{{3, 2, 1, 0}, {0, 1, 2, 3}, {2, 0, 3, 1}};
    for (const std::vector<int>& order : orders)
    {
        ImageFilters filters;
        for (int index : order)
            filters.AddImageFilter(MakeRecordingFilter(*components[index], false));
        // An after-opaque filter goes to its own list only.
        filters.AddImageFilter(MakeRecordingFilter(*components[2], true));
        std::vector<Orvex::Component*> final;
        for (const ImageFilter& filter : filters.GetFinalFilters())
            final.push_back(filter.component);
        EXPECT_EQ(final, components);
        ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1U);

        // Removing takes the component's filters out of both lists.
        const ImageFilter removed = MakeRecordingFilter(*components[2], false);
        filters.RemoveImageFilter(removed.component, removed.callback);
        EXPECT_EQ(filters.GetFinalFilters().size(), 3U);
        EXPECT_FALSE(filters.HasAfterOpaqueFilters());
    }

    // Through the camera: the later component registered first runs last.
    m_Camera->AddImageFilter(MakeRecordingFilter(*components[3], false));
    m_Camera->AddImageFilter(MakeRecordingFilter(*components[0], false));
    Render();
    ASSERT_EQ(EffectRuns().size(), 2U);
    EXPECT_EQ(EffectRuns()[0].component, components[0]);
    EXPECT_EQ(EffectRuns()[1].component, components[3]);
}

// Only an after-opaque effect: the final phase copies the picture from the
// second target into the camera's target with the built-in copy shader.
TEST_F(ImageEffectsTest, ForcedWithoutFinalEffectsCopiesWithTheBuiltinCopyShader)
{
    PathNamePersistentManager persistentManager(0, 2);
    const InstanceID copyID = GetBuiltinResourceManager().RegisterResource(66, "Internal-BlitCopy.shader", "Shader");
    ASSERT_NE(copyID, 0);
    auto* copy = static_cast<Shader*>(Object::Produce(kClassIDShader, copyID, kMemBaseObject, kCreateObjectDefault));
    copy->SetScript(BuiltinShaderText(66));
    m_Objects.push_back(copyID);
    ASSERT_TRUE(copy->IsSupported());

    AddEffect(true);
    LogCapture log;
    TakeLog();
    Render();
    const std::vector<std::string> drawn = TakeLog();
    ASSERT_EQ(EffectRuns().size(), 1U);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Immediate quads 4 vertices"), 1);
    EXPECT_EQ(m_Device.immediateVertices, (std::vector<float>{0, 0, 0.1F, 0, 1, 0.1F, 1, 1, 0.1F, 1, 0, 0.1F}));
    EXPECT_EQ(m_Device.immediateTexCoords, (std::vector<float>{0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}));
    EXPECT_EQ(RenderTexture::GetActive(), m_Target);
    EXPECT_EQ(Taken(), 0);
    EXPECT_TRUE(log.Empty());
}

// The first target has depth, the second none; HDR formats follow the
// camera and, for the second target, the after-opaque effects; both are
// sRGB only in the linear colour space without HDR.
TEST_F(ImageEffectsTest, PrepareTakesTargetsInTheFormatsOfTheChain)
{
    m_Manager->SetCurrentCamera(m_Camera);
    m_Manager->SetCurrentViewPort(RectInt{0, 0, 64, 48});
    Orvex::Component& component = AddComponent();
    const int hdrFormat = GetGfxDevice().GetDefaultHDRRTFormat();
    const int ldrFormat = GetGfxDevice().GetDefaultRTFormat();
    const struct
    {
        int colorSpace;
        bool hdr;
        bool afterOpaqueToLDR;
        bool sRGB;
        int firstFormat;
        int secondFormat;
    } cases[] = {
        {kGammaColorSpace, false, false, false, ldrFormat, ldrFormat},
        {kLinearColorSpace, false, false, true, ldrFormat, ldrFormat},
        {kLinearColorSpace, true, false, false, hdrFormat, hdrFormat},
        {kLinearColorSpace, true, true, false, hdrFormat, ldrFormat},
        {kGammaColorSpace, true, true, false, hdrFormat, ldrFormat},
    };
    const int savedSpace = GetActiveColorSpace();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.colorSpace << row.hdr << row.afterOpaqueToLDR);
        SetActiveColorSpace(row.colorSpace);
        ImageFilters filters;
        filters.AddImageFilter(MakeRecordingFilter(component, true, row.afterOpaqueToLDR));
        filters.Prepare(false, row.hdr);
        RenderTexture* first = filters.GetFirstTarget();
        RenderTexture* second = filters.GetSecondTarget();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->GetWidth(), 64);
        EXPECT_EQ(first->GetHeight(), 48);
        EXPECT_NE(first->GetDepthFormat(), 0);
        EXPECT_EQ(second->GetDepthFormat(), 0);
        EXPECT_EQ(first->GetColorFormat(), row.firstFormat);
        EXPECT_EQ(second->GetColorFormat(), row.secondFormat);
        EXPECT_EQ(first->GetSRGBReadWrite(), row.sRGB);
        EXPECT_EQ(second->GetSRGBReadWrite(), row.sRGB);
        EXPECT_EQ(Taken(), 2);
        filters.ReleaseTargets();
        EXPECT_EQ(Taken(), 0);
    }
    SetActiveColorSpace(savedSpace);
    // Neither filters nor forced: nothing is taken.
    ImageFilters empty;
    empty.Prepare(false, false);
    EXPECT_EQ(empty.GetFirstTarget(), nullptr);
    empty.Prepare(true, false);
    EXPECT_NE(empty.GetFirstTarget(), nullptr);
}

// Without render textures of any size the chain logs once per process and
// the camera draws straight into its target.
TEST_F(ImageEffectsTest, WithoutNonPowerOfTwoTexturesTheChainLogsOnceAndStaysOut)
{
    GetGraphicsCaps().npotSupport = 0;
    RenderTexture* target = MakeRenderTexture(64, 64);
    m_Camera->SetTargetTexture(PPtr<RenderTexture>(target));
    AddEffect(true);
    AddEffect(false);
    LogCapture log;
    Render();
    Render();
    EXPECT_EQ(log.Count(kNoEffectsError), 1);
    EXPECT_EQ(log.Entries().size(), 1U);
    EXPECT_TRUE(EffectRuns().empty());
    ASSERT_EQ(Passes().size(), 4U);
    EXPECT_EQ(Passes()[0].active, target);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount() + Taken(), 0);
}

// A camera drawing straight into the back buffer: before each phase its
// pixel rectangle (each value rounded, halves up) is copied into the
// phase's source.
TEST_F(ImageEffectsTest, OnTheBackBufferThePictureIsGrabbedIntoTheSourceFirst)
{
    m_Camera->SetTargetTexture(PPtr<RenderTexture>());
    m_Camera->SetClearFlags(Camera::kDepthOnly);
    // 64 x 48 pixels: x 6.4, y 7.2, 32 x 24.
    m_Camera->SetNormalizedViewportRect(Rectf(0.1F, 0.15F, 0.5F, 0.5F));
    AddEffect(false);
    TakeLog();
    Render();
    ASSERT_EQ(EffectRuns().size(), 1U);
    EXPECT_EQ(Passes()[0].active, nullptr);
    std::vector<std::string> grabs;
    for (const std::string& line : TakeLog())
        if (line.rfind("Grab", 0) == 0)
            grabs.push_back(line);
    EXPECT_EQ(grabs, (std::vector<std::string>{"Grab 6 7 32 24", "Grab 6 7 32 24"}));
    EXPECT_EQ(EffectRuns()[0].destination, nullptr);
    EXPECT_EQ(Taken(), 0);
}

class BlitTest : public CameraRenderTest
{
};

TEST_F(BlitTest, PassesAndFlipsOfTheFullScreenQuad)
{
    const char kTwoPasses[] = "Shader \"Two\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} } "
                              "SubShader { Pass { } Pass { } } }";
    Orvex::Material* material = Orvex::Material::CreateMaterial(MakeShader(kTwoPasses), 0);
    m_Objects.push_back(material->GetInstanceID());
    RenderTexture* upright = MakeRenderTexture(32, 32);
    // A negative height gives a negative texel height.
    RenderTexture* flipped = MakeRenderTexture(32, -32);
    const struct
    {
        RenderTexture* source;
        int pass;
        int quads;
        std::vector<float> texCoords;
        int errors;
    } cases[] = {
        {upright, -1, 2, {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 0},
        {flipped, 1, 1, {0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0}, 0},
        {upright, 2, 0, {}, 1},
        {upright, 5, 0, {}, 1},
        {upright, -2, 0, {}, 1},
    };
    Matrix4x4f before;
    before.SetPerspective(60.0F, 1.0F, 0.3F, 1000.0F);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pass);
        GetGfxDevice().SetProjectionMatrix(before.GetPtr(), false);
        m_Device.immediateTexCoords.clear();
        m_Device.projectionMatrices.clear();
        LogCapture log;
        TakeLog();
        ImageFilters::Blit(row.source, nullptr, material, row.pass, false);
        const std::vector<std::string> drawn = TakeLog();
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Immediate quads 4 vertices"), row.quads);
        EXPECT_EQ(m_Device.immediateTexCoords, row.texCoords);
        EXPECT_EQ(log.Count("Invalid pass number for Graphics.Blit"), row.errors);
        EXPECT_TRUE(CompareApproximately(Matrix4x4f(GetGfxDevice().GetProjectionMatrix()), before));
        if (row.quads == 0)
            continue;
        EXPECT_EQ(material->GetProperties().FindTexEnv(FastPropertyName("_MainTex"))->GetTextureID(),
                  row.source->GetTextureID());
        // The unit square, near -1 and far 100.
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0F, 1.0F, 0.0F, 1.0F, -1.0F, 100.0F);
        ASSERT_FALSE(m_Device.projectionMatrices.empty());
        EXPECT_TRUE(CompareApproximately(m_Device.projectionMatrices[0], ortho));
    }
}
} // namespace
