// The forward render loop on a recording device: which passes it draws, in
// which order, when it sets a pass up again, and what it hands to the batch
// collector.

#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraRenderTestSupport.h"
#include "Tests/GfxDevice/TestVBO.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace
{
// These shader sources differ in the LightMode tags of their passes, because the tags decide which
// passes the loop draws. This one gives an object a single pass, so objects that share its
// material can share one set-up.
const char kBase[] = "Shader \"Base\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }";
// The second pass is drawn once per additional light. With no additional light it adds nothing,
// and an object counts as having a single pass.
const char kBaseAdd[] = "Shader \"BaseAdd\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } "
                        "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } } } }";
const char kAlwaysBase[] = "Shader \"AlwaysBase\" { SubShader { Pass { Tags { \"LightMode\" = \"Always\" } } "
                           "Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }";
// Passes without a LightMode tag count as light mode 0, so an object with this shader draws three
// times.
const char kThreeAlways[] = "Shader \"ThreeAlways\" { SubShader { Pass { } Pass { } Pass { } } }";
const char kPrepassOnly[] = "Shader \"Prepass\" { SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } } } }";
// There is no forward pass here. Which of the two passes is drawn depends on whether the object
// has a lightmap.
const char kVertexLit[] = "Shader \"VertexLit\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } "
                          "Pass { Tags { \"LightMode\" = \"VertexLM\" } } } }";

// Records each pass set-up as "pass" (every applied pass sets the depth
// state) and each light switch-off, beside the camera device's own log.
class ForwardRecordingDevice : public CameraRecordingDevice
{
public:
    void SetDepthState(const DeviceDepthState* state) override
    {
        // The base device still gets the call, so its own record stays complete. Counting "pass"
        // lines counts set-ups: two objects drawn under one set-up leave one "pass" followed by
        // one "Batch" line.
        CameraRecordingDevice::SetDepthState(state);
        VisibilityLog().push_back("pass");
    }
};

// Wires the forward loop to a recording device, fresh render and quality settings, and hooks that
// write to one shared log. Set-ups ("pass"), batches ("Batch A B") and single draws ("Render A")
// land in that log in the order they happen, so a test can compare the whole sequence. Everything
// global that SetUp replaces is put back by TearDown.
class ForwardLoopTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        SetGfxDevice(&m_Recorder);
        GetRenderLoopHooks().forward = &RunForwardRenderLoop;
        // Kept so that TearDown can put back whatever manager was registered before, which may be
        // none.
        m_PreviousSettings = GetGameManagerIfExists(ManagerContext::kRenderSettings);
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        SetGameManager(ManagerContext::kRenderSettings, m_Settings);
        m_PreviousQuality = GetGameManagerIfExists(ManagerContext::kQualitySettings);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(kClassIDQualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->Reset();
        SetGameManager(ManagerContext::kQualitySettings, m_Quality);

        // The seams are copied before the first one is replaced, so restoring the copy also undoes
        // seams that a single test installs on top of these.
        m_SavedSeams = GetGfxDeviceSeams();
        // Reports the real renderer type, which lets the collector gather test renderers into
        // batches. A test that returns 0 here instead gets every object drawn one by one.
        GetGfxDeviceSeams().getRendererType = [](Renderer& renderer) { return int(renderer.GetRendererType()); };
        // Stands in for the batch draw: it writes one line naming the renderers in the order they
        // were handed over, such as "Batch A B". The render hook does not run for these objects.
        GetGfxDeviceSeams().drawBatchInstances =
            [](const BatchInstanceData* instances, int count, const ChannelBinding&)
        {
            std::string line = "Batch";
            for (int index = 0; index < count; ++index)
                line += std::string(" ") + instances[index].renderer->GetGameObject().GetName();
            VisibilityLog().push_back(line);
        };
        // The index is looked up once and written through the pointer. A static local needs no
        // capture, so the hook below can use it directly.
        static const int lightColor = []
        {
            int index = -1;
            IsBuiltinVectorParamName("_LightColor0", &index);
            return index;
        }();
        // Adds one colour for each "Render" line, so the entries of m_LightColors line up with the
        // single draws and not with batches. A test that installs its own hook gets neither the
        // lines nor the colours.
        TestRenderer::s_RenderHook = [this](TestRenderer& renderer, int)
        {
            VisibilityLog().push_back(std::string("Render ") + renderer.GetGameObject().GetName());
            m_LightColors.push_back(GetGfxDevice().GetBuiltinParamValues().vectors[lightColor]);
        };
        m_Camera = MakeCamera("Eye");
    }

    void TearDown() override
    {
        // The hook is static and may hold this fixture or a test's locals, so it is cleared before
        // anything else is taken down.
        TestRenderer::s_RenderHook = nullptr;
        GetGfxDeviceSeams() = m_SavedSeams;
        // Lights are looked up by instance ID, so one that is already gone is skipped. They go
        // while the settings, which own the light registry, still exist.
        for (InstanceID id : m_Lights)
            if (Object* object = Object::LookupInstanceID(id))
                DestroyObjectImmediate(object, true);
        // The earlier manager is registered again before this one is destroyed, so the slot does
        // not point at a destroyed object in between. The render settings below follow the same
        // order.
        SetGameManager(ManagerContext::kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        SetGameManager(ManagerContext::kRenderSettings, m_PreviousSettings);
        DestroySingleObject(m_Settings);
        // The recorder is a member and dies with the fixture, so the base fixture's device is put
        // back before the base teardown runs.
        SetGfxDevice(&m_Device);
        CameraRenderTest::TearDown();
    }

    // Gives the renderer exactly one material slot. A test that needs more raises the count
    // afterwards and fills the further slots itself.
    TestRenderer* PlaceWith(const char* name, const Vector3f& position, Orvex::Material* material)
    {
        TestRenderer* renderer = Place(name, position).renderer;
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Orvex::Material>(material), 0);
        return renderer;
    }

    // A negative queue sets no custom queue. The instance ID goes into the base fixture's object
    // list.
    Orvex::Material* Material(Shader* shader, int queue = -1)
    {
        Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
        if (queue >= 0)
            material->SetCustomRenderQueue(queue);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }

    // Type, intensity and range are set before the object is activated, so the light does not
    // become active with its default values. The range of 20 reaches well past the objects in the
    // light tests, which sit about one unit from the point lights.
    Light* AddLight(int type, const Vector3f& position, float intensity)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Light", false);
        m_Lights.push_back(gameObject->GetInstanceID());
        GetTransform(*gameObject).SetPosition(position);
        Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
        light->Reset();
        light->SetType(type);
        light->SetIntensity(intensity);
        light->SetRange(20.0F);
        gameObject->Activate();
        light->AfterLoad(kAfterLoadInstantiateOrCode);
        return light;
    }

    // Culls and draws the camera's visible list through the driver; the log
    // of the draw, without the driver's own lines.
    std::vector<std::string> Run()
    {
        Renderer::UpdateAllRenderers();
        m_Camera->Cull();
        // Discards what updating and culling logged, so the log taken below holds the draw alone.
        TakeLog();
        RunRenderLoop(m_Camera->GetRenderLoop(), Camera::kRenderingPathForward, m_Camera->GetVisibleNodes());
        std::vector<std::string> log = TakeLog();
        // rfind with position 0 matches only at the start of the line, so this drops lines that
        // begin with "sRGB" or "Immediate" and keeps an object name that merely contains one of
        // them.
        log.erase(std::remove_if(log.begin(), log.end(),
                                 [](const std::string& line)
                                 { return line.rfind("sRGB", 0) == 0 || line.rfind("Immediate", 0) == 0; }),
                  log.end());
        return log;
    }

    // Run, then the forward loop over the opaque list once more, so that
    // its passes and records are the opaque list's.
    void RunOpaque()
    {
        Run();
        RenderLoop& loop = m_Camera->GetRenderLoop();
        // The third argument selects the opaque sorting rules. Run must come first, because it
        // fills the opaque list that is passed here.
        Loop().Run(loop, loop.GetOpaqueEntries(), true, false);
    }

    ForwardRenderLoop& Loop() { return m_Camera->GetRenderLoop().GetForwardLoop(); }

    ForwardRecordingDevice m_Recorder;
    Camera* m_Camera = nullptr;
    RenderSettings* m_Settings = nullptr;
    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousSettings = nullptr;
    GameManager* m_PreviousQuality = nullptr;
    GfxDeviceSeams m_SavedSeams;
    // Instance IDs rather than pointers, so TearDown can tell which lights still exist.
    std::vector<InstanceID> m_Lights;
    // The light colour the device held at each single draw, in draw order. It grows across runs,
    // so a test clears it before the run it measures.
    std::vector<Vector4f> m_LightColors;
};

// ShouldRenderForwardPass over its inputs.
struct PassCase
{
    // Three integers and then five flags, filled by position in the table below. Swapping two
    // flags still compiles, so the column order must match this declaration.
    int available, required, lightMode;
    bool lightmapped, rgbm, vertexLit, additional, expected;
};

TEST(ShouldRenderForwardPassTest, LightModesBySubShaderKind)
{
    using namespace Glimmer;
    // On a vertex-lit subshader the rows pick one of three passes: Vertex without a lightmap,
    // VertexLM with a plain one, and VertexLMRGBM with an RGBM one. On a forward subshader the
    // ForwardAdd pass needs an additional light. The first two rows show that a required option of
    // 1 is refused when 0 is available and accepted when 1 is.
    const PassCase cases[] = {
        // Required options missing.
        {0, 1, kLightModeAlways, false, false, false, false, false},
        {1, 1, kLightModeAlways, false, false, false, false, true},
        // Forward subshader.
        {0, 0, kLightModeForwardBase, false, false, false, false, true},
        {0, 0, kLightModeForwardAdd, false, false, false, false, false},
        {0, 0, kLightModeForwardAdd, false, false, false, true, true},
        {0, 0, kLightModeVertex, false, false, false, false, false},
        {0, 0, kLightModeShadowCaster, false, false, false, true, false},
        // Vertex-lit subshader.
        {0, 0, kLightModeAlways, true, false, true, false, true},
        {0, 0, kLightModeVertex, false, false, true, false, true},
        {0, 0, kLightModeVertex, true, false, true, false, false},
        {0, 0, kLightModeVertexLM, true, false, true, false, true},
        {0, 0, kLightModeVertexLM, false, false, true, false, false},
        {0, 0, kLightModeVertexLM, true, true, true, false, false},
        {0, 0, kLightModeVertexLMRGBM, true, true, true, false, true},
        {0, 0, kLightModeVertexLMRGBM, true, false, true, false, false},
        {0, 0, kLightModeForwardBase, false, false, true, true, false},
    };
    for (const PassCase& c : cases)
        EXPECT_EQ(ShouldRenderForwardPass(c.available, c.required, c.lightMode, c.lightmapped, c.rgbm, c.vertexLit,
                                          c.additional),
                  c.expected)
            << GetLightModeName(c.lightMode) << " lightmapped " << c.lightmapped << " rgbm " << c.rgbm << " vertex-lit "
            << c.vertexLit << " additional " << c.additional;
}

// The lightmap scale-and-offset of a renderer without a lightmap.
const Vector4f kNoLightmapST(1.0F, 1.0F, 0.0F, 0.0F);

// An entry of node's renderer (drawn as an intermediate one) with one
// material in queue 2000, without a lightmap, two in front of the camera;
// tests change the fields they need.
RenderObjectEntry PlainEntry(Orvex::Material* material, Shader* shader, VisibleNode& node)
{
    // The entry points at node and copies its fade, so node must outlive the entry and have its
    // lodFade set before this call. The subshader index starts at -1 and is filled in by the loop.
    // With no component the renderer is drawn at once and not collected.
    return RenderObjectEntry{.material = material,
                             .shader = shader,
                             .visibleNode = &node,
                             .component = nullptr,
                             .queue = 2000,
                             .subsetIndex = 0,
                             .materialIndex = 0,
                             .lightmapIndex = 255,
                             .subShaderIndex = -1,
                             .lightBlockOffset = 0,
                             .invScale = 1.0F,
                             .lodFade = node.lodFade,
                             .transformType = 0,
                             .staticBatchMeshID = 0,
                             .lightmapST = kNoLightmapST,
                             .sortDistance = -2.0F,
                             .viewDepth = 2.0F,
                             .rendererType = kRendererUnknown,
                             .hasCustomProperties = false,
                             .batchRendererType = 0};
}

// Two entries that differ in one sort key, listed so that the entry index
// alone would put them the other way round: the key decides.
struct SortCase
{
    const char* key;
    // Changes the two entries so that the one passed as first has to be drawn before the other.
    std::function<void(RenderObjectEntry& first, RenderObjectEntry& second)> make;
};

// Each case starts from two equal entries and changes one key, so the resulting order can come
// from that key alone.
TEST_F(ForwardLoopTest, EachOpaqueKeyDecidesOnePair)
{
    Shader* shaderA = MakeShader(kBase);
    Shader* shaderB = MakeShader(kBase);
    // Nothing here relies on how instance IDs are handed out. The swap makes shaderA the lower ID,
    // which is the one expected to sort first; the materials get the same treatment below.
    if (shaderB->GetInstanceID() < shaderA->GetInstanceID())
        std::swap(shaderA, shaderB);
    Orvex::Material* materialA = Material(shaderA);
    Orvex::Material* materialB = Material(shaderA);
    if (materialB->GetInstanceID() < materialA->GetInstanceID())
        std::swap(materialA, materialB);
    // In every case a is the entry that must come first. Distances are negative in front of the
    // camera, so -1 is nearer than -4 and an opaque a at -1 is drawn before b at -4.
    const SortCase cases[] = {
        {"queue", [](RenderObjectEntry& a, RenderObjectEntry& b) { a.queue = 1000, b.queue = 2000; }},
        {"lightmap", [](RenderObjectEntry& a, RenderObjectEntry& b) { a.lightmapIndex = 3, b.lightmapIndex = 5; }},
        {"static batch (higher first)",
         [](RenderObjectEntry& a, RenderObjectEntry& b) { a.staticBatchMeshID = 9, b.staticBatchMeshID = 2; }},
        {"material index",
         [](RenderObjectEntry& a, RenderObjectEntry& b) { a.materialIndex = 0, b.materialIndex = 1; }},
        {"shader ID", [&](RenderObjectEntry&, RenderObjectEntry& b) { b.shader = shaderB; }},
        {"material ID",
         [&](RenderObjectEntry& a, RenderObjectEntry& b) { a.material = materialA, b.material = materialB; }},
        {"distance (nearer first)",
         [](RenderObjectEntry& a, RenderObjectEntry& b) { a.sortDistance = -1, b.sortDistance = -4; }},
    };
    TestRenderer* renderer = PlaceWith("Box", Vector3f(0.0F, 0.0F, 5.0F), materialB);
    VisibleNode node;
    node.renderer = renderer;
    // Has to be set before PlainEntry, which copies the value into the entry.
    node.lodFade = 0.999F;
    // Every key equal but the one a case changes.
    const RenderObjectEntry equal = PlainEntry(materialB, shaderA, node);
    for (const SortCase& c : cases)
    {
        RenderObjectEntry a = equal;
        RenderObjectEntry b = equal;
        c.make(a, b);
        RenderObjectEntries entries(kMemRenderer);
        // Here b gets index 0 and a gets index 1. If the changed key were ignored, the index would
        // break the tie and b would come first, so an entry index of 1 at the front proves that
        // the key was used.
        entries.push_back(b);
        entries.push_back(a);
        Loop().Run(m_Camera->GetRenderLoop(), entries, true, false);
        // Stops before the first pass is indexed if the list came out short. The shader has one
        // pass, so two entries make two passes.
        ASSERT_EQ(Loop().GetPasses().size(), 2u) << c.key;
        EXPECT_EQ(Loop().GetPasses()[0].entryIndex, 1) << c.key;
    }
    // All keys equal: list order.
    RenderObjectEntries entries(kMemRenderer);
    // With no key to tell them apart, the entry index is the last resort, so index 0 must come
    // first.
    entries.push_back(equal);
    entries.push_back(equal);
    Loop().Run(m_Camera->GetRenderLoop(), entries, true, false);
    EXPECT_EQ(Loop().GetPasses()[0].entryIndex, 0);
}

// Two identical entries with three passes each make six passes. Their order is by pass first and
// by entry second, so both objects finish pass 0 before either starts pass 1.
TEST_F(ForwardLoopTest, PassKeysPutFirstPassesFirstThenPassIndex)
{
    Orvex::Material* three = Material(MakeShader(kThreeAlways));
    TestRenderer* renderer = PlaceWith("Box", Vector3f(0.0F, 0.0F, 5.0F), three);
    VisibleNode node;
    node.renderer = renderer;
    const RenderObjectEntry entry = PlainEntry(three, three->GetShader(), node);
    RenderObjectEntries entries(kMemRenderer);
    entries.push_back(entry);
    entries.push_back(entry);
    Loop().Run(m_Camera->GetRenderLoop(), entries, true, false);
    std::vector<std::pair<int, UInt32>> order;
    for (const ForwardRenderLoop::PassEntry& pass : Loop().GetPasses())
        order.emplace_back(pass.entryIndex, pass.key);
    const UInt32 multi = ForwardRenderLoop::kMultiPassBit;
    // Only pass 0 of an object carries the first-pass bit. Light mode 0 adds nothing to the key,
    // so what remains is the bits plus the pass index: first | 0, then multi | 1, then multi | 2.
    const UInt32 first = ForwardRenderLoop::kFirstPassBit | multi;
    // Every pass of a three-pass object carries the multi-pass bit (the
    // first scan stops at two); light mode 0 ("ALWAYS").
    EXPECT_EQ(order,
              (std::vector<std::pair<int, UInt32>>{
                  {0, first | 0}, {1, first | 0}, {0, multi | 1}, {1, multi | 1}, {0, multi | 2}, {1, multi | 2}}));
}

TEST_F(ForwardLoopTest, TransparentObjectsOfOneQueueDrawFarToNearWhateverTheirMaterials)
{
    // Every object gets a shader and a material of its own, so sorting by either would show up as
    // a different order. The objects are also placed out of depth order.
    PlaceWith("Near", Vector3f(0.0F, 0.0F, 3.0F), Material(MakeShader(kBase), 3000));
    PlaceWith("Far", Vector3f(0.0F, 0.0F, 9.0F), Material(MakeShader(kBase), 3000));
    PlaceWith("Middle", Vector3f(0.0F, 0.0F, 6.0F), Material(MakeShader(kBase), 3000));
    // The farthest object of all, yet it draws last: queue 3100 comes after 3000, and distance
    // counts only within one queue.
    PlaceWith("Later", Vector3f(0.0F, 0.0F, 12.0F), Material(MakeShader(kBase), 3100));
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass", "Render Far", "pass", "Render Middle", "pass", "Render Near",
                                               "pass", "Render Later"}));
}

TEST_F(ForwardLoopTest, SingleSetUpObjectsWithOneMaterialShareABatch)
{
    Orvex::Material* shared = Material(MakeShader(kBase));
    PlaceWith("A", Vector3f(-1.0F, 0.0F, 5.0F), shared);
    PlaceWith("B", Vector3f(1.0F, 0.0F, 6.0F), shared);
    // A different shader and material, so C cannot join the set-up that A and B share and is drawn
    // alone.
    PlaceWith("C", Vector3f(0.0F, 0.0F, 7.0F), Material(MakeShader(kBase)));
    const std::vector<std::string> log = Run();
    // C's material sorts by its instance ID: before or after the batch.
    const std::vector<std::string> batch = {"pass", "Batch A B"};
    const std::vector<std::string> lone = {"pass", "Render C"};
    // Both orders are accepted, but A and B must stay together under one set-up in either of them.
    EXPECT_TRUE(log == (std::vector<std::string>{batch[0], batch[1], lone[0], lone[1]}) ||
                log == (std::vector<std::string>{lone[0], lone[1], batch[0], batch[1]}))
        << testing::PrintToString(log);
}

TEST_F(ForwardLoopTest, ASecondPassFlushesUnlessTheObjectIsStaticallyBatched)
{
    Orvex::Material* twoPass = Material(MakeShader(kAlwaysBase));
    TestRenderer* a = PlaceWith("A", Vector3f(-1.0F, 0.0F, 5.0F), twoPass);
    TestRenderer* b = PlaceWith("B", Vector3f(1.0F, 0.0F, 6.0F), twoPass);
    // Pass 0 of both objects comes before pass 1 of both. The shared material is not enough for a
    // batch here, so four draws need four set-ups.
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass", "Render A", "pass", "Render B", "pass", "Render A", "pass",
                                               "Render B"}));
    // With the same non-zero static batch ID the objects may share a set-up even with two passes,
    // which leaves one set-up and one batch per pass.
    a->m_StaticBatchMeshID = b->m_StaticBatchMeshID = 4;
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass", "Batch A B", "pass", "Batch A B"}));
}

TEST_F(ForwardLoopTest, CustomPropertiesForceASetUp)
{
    Orvex::Material* shared = Material(MakeShader(kBase));
    PlaceWith("A", Vector3f(-1.0F, 0.0F, 5.0F), shared);
    TestRenderer* b = PlaceWith("B", Vector3f(1.0F, 0.0F, 6.0F), shared);
    // Without the property block these two objects would log one "pass" and "Batch A B". The block
    // on B ends the run, and a run of one object is drawn as a plain "Render".
    b->SetCustomPropertiesForTests(new CustomPropertyBlock());
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass", "Render A", "pass", "Render B"}));
}

// The loop leaves the scale vector and the LOD-fade keyword alone when they
// already hold an object's values; whatever a draw changes behind its back
// is set again for the next.
TEST_F(ForwardLoopTest, EachDrawSeesItsObjectsScaleAndFadeWhateverTheDrawBeforeLeft)
{
    // One material each, created in order: A and B, of one scale, draw one
    // after the other.
    Shader* shader = MakeShader(kBase);
    PlaceWith("A", Vector3f(-1.0F, 0.0F, 5.0F), Material(shader));
    PlaceWith("B", Vector3f(1.0F, 0.0F, 6.0F), Material(shader));
    TestRenderer* c = PlaceWith("C", Vector3f(0.0F, 0.0F, 7.0F), Material(shader));
    // A uniform scale of 2 must reach the device as an inverse scale of 0.5, while A and B keep 1.
    c->GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2.0F, 2.0F, 2.0F));
    std::map<std::string, std::pair<Vector4f, bool>> seen;
    TestRenderer::s_RenderHook = [&](TestRenderer& renderer, int)
    {
        // A reference into the device's own parameter table, so the write further down changes
        // what the device holds. The values are stored in seen first, before they are spoiled.
        Vector4f& scale = GetGfxDevice().GetBuiltinParamValues().vectors[kShaderVecScale];
        seen[renderer.GetGameObject().GetName()] = {scale, GetGlobalShaderKeywords().IsEnabled(GetLODFadeKeyword())};
        // Leaves a fade of 0.25, an inverse scale of 7 and the keyword switched on. If the loop
        // assumed that the values it set for A were still in place, B would see these instead.
        scale = Vector4f(0.0F, 0.0F, 0.25F, 7.0F);
        GetGlobalShaderKeywords().Enable(GetLODFadeKeyword());
    };
    // This test's hook replaced the one that logs "Render" lines, so the log shows just one set-up
    // per material.
    ASSERT_EQ(Run(), (std::vector<std::string>{"pass", "pass", "pass"}));
    ASSERT_EQ(seen.size(), 3u);
    // The objects are expected to share one fade, so the first visible node supplies it for all
    // three.
    const float fade = m_Camera->GetVisibleNodes()[0].lodFade;
    for (const auto& [name, state] : seen)
    {
        // The z component of the scale vector holds the fade and w holds the inverse scale. The
        // keyword must be on exactly when the fade differs from kNoLODFade.
        EXPECT_EQ(state.first.z, fade) << name;
        EXPECT_EQ(state.second, fade != kNoLODFade) << name;
    }
    EXPECT_EQ(seen["A"].first.w, 1.0F);
    EXPECT_EQ(seen["B"].first.w, 1.0F);
    EXPECT_EQ(seen["C"].first.w, 0.5F);
}

// Objects of one material join a run while their inverse scales and LOD
// fades stay within the tolerances of the run's first, whether or not they
// equal the one before bit for bit; an object whose scale or fade is not
// finite draws alone.
TEST_F(ForwardLoopTest, ARunTakesObjectsWhoseScaleAndFadeAreCloseToItsFirsts)
{
    Orvex::Material* shared = Material(MakeShader(kBase));
    PlaceWith("A", Vector3f(-1.0F, 0.0F, 5.0F), shared);
    PlaceWith("B", Vector3f(1.0F, 0.0F, 6.0F), shared);
    PlaceWith("C", Vector3f(0.0F, 0.0F, 7.0F), shared);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct RunCase
    {
        // A pointer to member selects which field the case varies, so scale and fade cases go
        // through the same code below.
        float RenderObjectEntry::*field;
        float a, b, c;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> oneBatch = {"pass", "Batch A B C"};
    const std::vector<std::string> alone = {"pass", "Render A", "pass", "Render B", "pass", "Render C"};
    const std::vector<std::string> lastAlone = {"pass", "Batch A B", "pass", "Render C"};
    constexpr float RenderObjectEntry::*kScale = &RenderObjectEntry::invScale;
    constexpr float RenderObjectEntry::*kFade = &RenderObjectEntry::lodFade;
    // The comparison is with the first object of the run, not with the previous one. Fades of 0.5,
    // 0.55 and 0.6 show it: C is 0.05 from B but 0.1 from A, so it starts a new run. Scales of 1,
    // 1.5 and 1.5 show that B, once refused, becomes the first of a run that C can join. Equal
    // infinities still draw alone, as inf - inf is NaN and no tolerance can accept that.
    const RunCase cases[] = {
        {kScale, 1.0F, 1.0F, 1.0F, oneBatch},
        {kScale, 1.0F, 1.0000005F, 1.0F, oneBatch},
        {kScale, 1.0F, 1.0F, 1.0000009F, oneBatch},
        // C is within the tolerance of B but not of A.
        {kScale, 1.0F, 1.0000009F, 1.0000018F, lastAlone},
        {kScale, 1.0F, 1.5F, 1.5F, {"pass", "Render A", "pass", "Batch B C"}},
        {kScale, inf, inf, inf, alone},
        {kScale, nan, nan, nan, alone},
        {kScale, 1.0F, 1.0F, nan, lastAlone},
        {kFade, 0.5F, 0.5F, 0.5F, oneBatch},
        {kFade, 0.5F, 0.55F, 0.5F, oneBatch},
        {kFade, 0.5F, 0.55F, 0.6F, lastAlone},
        {kFade, inf, inf, inf, alone},
        {kFade, nan, nan, nan, alone},
        {kFade, 0.5F, 0.5F, inf, lastAlone},
    };
    // Lets the driver build the opaque list once. The cases then edit those entries in place and
    // run the loop over them directly.
    Run();
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderObjectEntries& entries = loop.GetOpaqueEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (const RunCase& c : cases)
    {
        for (RenderObjectEntry& entry : entries)
        {
            // The values are assigned by object name, so the test does not depend on the order of
            // the entries in the list.
            const std::string name = entry.visibleNode->renderer->GetRendererComponent()->GetGameObject().GetName();
            // Both fields go back to neutral values first, so an infinity or NaN from the case
            // before does not leak into this one.
            entry.invScale = 1.0F;
            entry.lodFade = kNoLODFade;
            entry.*c.field = name == "A" ? c.a : name == "B" ? c.b : c.c;
        }
        TakeLog();
        Loop().Run(loop, entries, true, false);
        std::vector<std::string> log = TakeLog();
        // The loop is called directly and not through Run, so the filtering has to be repeated
        // here.
        std::erase_if(log, [](const std::string& line) { return line.rfind("sRGB", 0) == 0; });
        EXPECT_EQ(log, c.expected) << (c.field == kScale ? "scale " : "fade ") << c.a << " " << c.b << " " << c.c;
    }
}

// Objects of one run that are not collected draw one by one, each with its
// own scale and fade, whatever the draw before left on the device.
TEST_F(ForwardLoopTest, EachObjectOfARunDrawnAtOnceSeesItsOwnScaleAndFade)
{
    // With type 0 for every renderer nothing is collected, so objects of one run are drawn singly
    // although they share a material.
    GetGfxDeviceSeams().getRendererType = [](Renderer&) { return 0; };
    Orvex::Material* shared = Material(MakeShader(kBase));
    const char* const names[] = {"A", "B", "C", "D"};
    for (int index = 0; index < 4; ++index)
        PlaceWith(names[index], Vector3f(0.0F, 0.0F, 5.0F + float(index)), shared);
    std::vector<std::pair<Vector4f, bool>> seen;
    TestRenderer::s_RenderHook = [&](TestRenderer&, int)
    {
        Vector4f& scale = GetGfxDevice().GetBuiltinParamValues().vectors[kShaderVecScale];
        seen.emplace_back(scale, GetGlobalShaderKeywords().IsEnabled(GetLODFadeKeyword()));
        // Spoils the scale vector and the keyword after each draw. Within a run there is no new
        // set-up to repair them, so the loop has to restore them between two draws.
        scale = Vector4f(0.0F, 0.0F, 0.25F, 7.0F);
        GetGlobalShaderKeywords().Enable(GetLODFadeKeyword());
    };
    // A single set-up for four draws proves that they formed one run. No "Batch" line means that
    // the collector did not take them, and "Render" lines are missing because the hook was
    // replaced.
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass"}));
    ASSERT_EQ(seen.size(), 4u);
    const float fade = m_Camera->GetVisibleNodes()[0].lodFade;
    for (const auto& [scale, fading] : seen)
    {
        EXPECT_EQ(scale.z, fade);
        EXPECT_EQ(scale.w, 1.0F);
        EXPECT_EQ(fading, fade != kNoLODFade);
    }
}

// A run whose first object has no component side (an intermediate renderer,
// drawn at once without the collector) hands the objects after it to the
// collector under the run's channel assignment, whether it collects them or
// draws them at once.
TEST_F(ForwardLoopTest, ARunStartedByAnIntermediateRendererGivesTheObjectsAfterItItsChannels)
{
    // Static so that the two seam functions below, which capture nothing, can reach it. It
    // therefore keeps its contents between cases and is cleared before each of them.
    static std::vector<const ChannelBinding*> seen;
    GetGfxDeviceSeams().drawBatchInstances =
        [](const BatchInstanceData* instances, int count, const ChannelBinding& channels)
    {
        std::string line = "Batch";
        for (int index = 0; index < count; ++index)
            line += std::string(" ") + instances[index].renderer->GetGameObject().GetName();
        VisibilityLog().push_back(line);
        // Keeps the address alone, which is later compared and not read through, so it does not
        // matter how long the binding lives.
        seen.push_back(&channels);
    };
    // Called for objects that are drawn at once. It passes the call on to the renderer, so the
    // fixture's hook still logs the "Render" line.
    GetGfxDeviceSeams().renderRenderer = [](Renderer& renderer, int subMeshIndex, const ChannelBinding& channels)
    {
        seen.push_back(&channels);
        renderer.Render(subMeshIndex, &channels);
    };
    Orvex::Material* shared = Material(MakeShader(kBase));
    PlaceWith("A", Vector3f(-1.0F, 0.0F, 5.0F), shared);
    PlaceWith("B", Vector3f(1.0F, 0.0F, 6.0F), shared);
    PlaceWith("C", Vector3f(0.0F, 0.0F, 7.0F), shared);
    Run();
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderObjectEntries& entries = loop.GetOpaqueEntries();
    ASSERT_EQ(entries.size(), 3u);
    // Taking the component away makes the loop treat A as an intermediate renderer. A is the
    // nearest object and so the first of the run.
    for (RenderObjectEntry& entry : entries)
        if (entry.visibleNode->renderer->GetRendererComponent()->GetGameObject().GetName() == std::string("A"))
            entry.component = nullptr;
    struct CollectCase
    {
        int batchType;
        std::vector<std::string> expected;
    };
    // With the mesh type B and C are collected into a batch. With the unknown type they are drawn
    // at once, still under the one set-up that A started.
    const CollectCase cases[] = {
        {kRendererMesh, {"pass", "Render A", "Batch B C"}},
        {kRendererUnknown, {"pass", "Render A", "Render B", "Render C"}},
    };
    for (const CollectCase& c : cases)
    {
        // The entries were built by the earlier Run, so their type is written here directly. A has
        // no component any more and keeps 0.
        for (RenderObjectEntry& entry : entries)
            entry.batchRendererType = entry.component != nullptr ? UInt8(c.batchType) : 0;
        seen.clear();
        TakeLog();
        Loop().Run(loop, entries, true, false);
        std::vector<std::string> log = TakeLog();
        std::erase_if(log, [](const std::string& line) { return line.rfind("sRGB", 0) == 0; });
        EXPECT_EQ(log, c.expected) << c.batchType;
        ASSERT_FALSE(seen.empty()) << c.batchType;
        // The same address throughout means that one channel assignment served the whole run. The
        // null check is separate, because pointers that are all null would also compare equal.
        for (const ChannelBinding* channels : seen)
        {
            EXPECT_NE(channels, nullptr) << c.batchType;
            EXPECT_EQ(channels, seen.front()) << c.batchType;
        }
    }
}

TEST_F(ForwardLoopTest, ForwardAddDrawsOncePerAdditionalLightWithTheFadeOnTheLast)
{
    Orvex::Material* material = Material(MakeShader(kBaseAdd));
    PlaceWith("A", Vector3f(0.0F, 0.0F, 5.0F), material);
    PlaceWith("B", Vector3f(0.3F, 0.0F, 5.0F), material);
    // No light beyond the main light: base passes only, batched.
    AddLight(kLightDirectional, Vector3f(0.0F, 0.0F, 0.0F), 1.0F);
    // The shader has a ForwardAdd pass, but with no additional light it is not drawn. Each object
    // is left with one pass, so the two can be batched.
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass", "Batch A B"}));

    // Two additional pixel lights and a dimmer vertex light that lets the
    // last additional light fade.
    m_Quality->GetCurrentForWriting().pixelLightCount = 2;
    // All three point lights are one unit away from A, so their intensities of 1.0, 0.6 and 0.5
    // decide the ranking.
    Light* bright = AddLight(kLightPoint, Vector3f(0.0F, 1.0F, 5.0F), 1.0F);
    Light* dimmer = AddLight(kLightPoint, Vector3f(0.0F, -1.0F, 5.0F), 0.6F);
    AddLight(kLightPoint, Vector3f(1.0F, 0.0F, 5.0F), 0.5F);
    // Makes index 0 the first single draw of the run that follows.
    m_LightColors.clear();
    // Both objects have two passes, so every pass sets up anew; the base
    // passes come first; each additional pass draws at once, once per light.
    EXPECT_EQ(Run(), (std::vector<std::string>{"pass", "Render A", "pass", "Render B", "pass", "Render A", "pass",
                                               "Render A", "pass", "Render B", "pass", "Render B"}));
    // Two base draws and then two additional draws per object: indices 0 and 1 are the base passes
    // of A and B, 2 and 3 are A's lights, 4 and 5 are B's.
    ASSERT_EQ(m_LightColors.size(), 6u);
    // A's additional draws: the brightest light at full colour, then the
    // last additional light scaled by its fade.
    const ColorRGBAf full = bright->GetFinalColor();
    // Compared exactly, because only the last additional light is scaled.
    EXPECT_EQ(m_LightColors[2].x, full.r);
    EXPECT_EQ(m_LightColors[2].y, full.g);
    EXPECT_EQ(m_LightColors[2].z, full.b);
    const ColorRGBAf last = dimmer->GetFinalColor();
    // The fade is worked out from the red channel, and green and blue must then show the same
    // factor. The bounds rule out a light that is fully on or fully off.
    const float fade = m_LightColors[3].x / last.r;
    EXPECT_LT(fade, 0.99F);
    EXPECT_GT(fade, 0.01F);
    // The factor comes from a rounded division, so this comparison allows a few units of rounding
    // where the ones for the full colour do not.
    EXPECT_FLOAT_EQ(m_LightColors[3].y, last.g * fade);
    EXPECT_FLOAT_EQ(m_LightColors[3].z, last.b * fade);
}

TEST_F(ForwardLoopTest, ARenderersMaterialsShareItsLightSetUnlessTheirShadersAskForAnother)
{
    // Materials 0 and 1 share a set; material 2 has no forward-add pass, so
    // its set keeps the additional light as a vertex light instead.
    TestRenderer* renderer = PlaceWith("Box", Vector3f(0.0F, 0.0F, 5.0F), Material(MakeShader(kBaseAdd)));
    // PlaceWith left one slot. The first material stays in slot 0, and the two calls below fill
    // slots 1 and 2.
    renderer->SetMaterialCount(3);
    // A second shader object made from the same source. Sharing the light set thus depends on what
    // the shaders ask for and not on their being the same shader.
    renderer->SetMaterial(PPtr<Orvex::Material>(Material(MakeShader(kBaseAdd))), 1);
    renderer->SetMaterial(PPtr<Orvex::Material>(Material(MakeShader(kBase))), 2);
    // The main light takes one of the two pixel lights.
    m_Quality->GetCurrentForWriting().pixelLightCount = 2;
    AddLight(kLightDirectional, Vector3f(0.0F, 0.0F, 0.0F), 1.0F);
    AddLight(kLightPoint, Vector3f(0.0F, 1.0F, 5.0F), 1.0F);
    // The opaque list once more with the camera's lights collected, as the
    // driver collects them around its loops.
    Run();
    RenderLoop& loop = m_Camera->GetRenderLoop();
    // Outside the driver nobody has collected the visible lights, so the direct run needs this
    // call before it and the matching end call after it.
    m_Settings->GetLightRegistry().BeginVisibleLights(loop.GetShadowCullData(), false);
    Loop().Run(loop, loop.GetOpaqueEntries(), true, false);
    m_Settings->GetLightRegistry().EndVisibleLights();
    ASSERT_EQ(Loop().GetEntries().size(), 3u);
    // Compares addresses: the two entries must refer to one set, not to two sets with equal
    // contents.
    EXPECT_EQ(&Loop().GetLightSet(0), &Loop().GetLightSet(1));
    EXPECT_EQ(Loop().GetLightSet(0).additionalCount, 1);
    // The same point light appears in both sets: as one additional light in set 0, and as one
    // vertex light in set 2, where no additional pass could draw it.
    EXPECT_EQ(Loop().GetLightSet(2).additionalCount, 0);
    EXPECT_EQ(Loop().GetLightSet(2).vertexCount, 1);
}

// Without render settings, entries that share the shader and lightmap flag
// of the one before share its subshader, passes and empty light set: in a
// mixed list each entry still takes what it takes alone, and the passes come
// in the order of their own keys, on either list.
TEST_F(ForwardLoopTest, WithoutRenderSettingsEachEntryOfAMixedListTakesWhatItTakesAlone)
{
    // The fixture still holds m_Settings, so TearDown destroys it and registers the earlier
    // manager as usual.
    SetGameManager(ManagerContext::kRenderSettings, nullptr);
    // The null entry covers a render entry without a shader, and kPrepassOnly covers a shader that
    // has no subshader to draw with.
    Shader* const shaders[] = {MakeShader(kBase), MakeShader(kThreeAlways), MakeShader(kPrepassOnly),
                               MakeShader(kVertexLit), nullptr};
    // All three materials are made on the first shader, while the shader field of an entry varies
    // on its own. Shader and material are thus mixed independently in the list.
    Orvex::Material* const materials[] = {Material(shaders[0]), Material(shaders[0]), Material(shaders[0])};
    TestRenderer* renderer = PlaceWith("Box", Vector3f(0.0F, 0.0F, 5.0F), materials[0]);
    VisibleNode node;
    node.renderer = renderer;
    // A fixed seed repeats the same sequence of random values on every run, so a failure can be
    // reproduced.
    std::mt19937 random(116);
    RenderObjectEntries entries(kMemRenderer);
    Shader* shader = shaders[0];
    UInt16 lightmapIndex = 255;
    for (int index = 0; index < 64; ++index)
    {
        // Runs of entries alike in shader and lightmap, the rest of their
        // keys their own.
        if (random() % 3 == 0)
        {
            // A new shader and lightmap are drawn for about one entry in three, which makes runs
            // of neighbours that agree in both and so exercises the sharing between them.
            shader = shaders[random() % std::size(shaders)];
            lightmapIndex = random() % 2 == 0 ? 255 : 1;
        }
        // The random values are taken in a fixed order, whatever the order
        // of the entry's fields.
        Orvex::Material* material = materials[random() % 3];
        const SInt16 queue = SInt16(random() % 4 == 0 ? 2450 : 2000);
        const UInt16 materialIndex = UInt16(random() % 2);
        const SInt32 staticBatchMeshID = random() % 5 == 0 ? 7 : 0;
        // Eight possible values, from -4 to 3, over 64 entries guarantee that some distances
        // repeat, so the later tie-breaks are reached too.
        const float sortDistance = float(random() % 8) - 4.0F;
        RenderObjectEntry entry = PlainEntry(material, shader, node);
        entry.queue = queue;
        entry.materialIndex = materialIndex;
        entry.lightmapIndex = lightmapIndex;
        entry.staticBatchMeshID = staticBatchMeshID;
        entry.sortDistance = sortDistance;
        entries.push_back(entry);
    }
    RenderLoop& loop = m_Camera->GetRenderLoop();
    for (const bool opaque : {true, false})
    {
        std::vector<int> subShaders;
        std::vector<std::vector<UInt32>> passKeys;
        for (const RenderObjectEntry& entry : entries)
        {
            // Each entry is run in a list of its own to learn what it takes when it has no
            // neighbour to share with. The list holds a copy, so the mixed list is still untouched
            // when it runs later.
            RenderObjectEntries alone(kMemRenderer);
            alone.push_back(entry);
            Loop().Run(loop, alone, opaque, false);
            // The loop writes the chosen subshader back into the list it was given, so it is read
            // from the copy.
            subShaders.push_back(alone[0].subShaderIndex);
            // Added even when the entry draws no pass, so passKeys stays parallel to entries.
            passKeys.emplace_back();
            for (const ForwardRenderLoop::PassEntry& pass : Loop().GetPasses())
                passKeys.back().push_back(pass.key);
        }

        const PassOrderRules rules{opaque, false, true};
        struct Expected
        {
            PassSortKey order;
            int entryIndex;
            UInt32 key;
        };
        std::vector<Expected> expected;
        for (int index = 0; index < int(entries.size()); ++index)
        {
            // The expected order is built with the sort-key functions themselves. The test
            // therefore checks that the loop draws in the order of those keys, not how the keys
            // are laid out.
            const PassSortKey entryKey = MakeEntrySortKey(entries[size_t(index)], rules);
            for (const UInt32 key : passKeys[size_t(index)])
                expected.push_back(Expected{WithPass(entryKey, int(key & ForwardRenderLoop::kPassIndexMask),
                                                     (key & ForwardRenderLoop::kFirstPassBit) != 0),
                                            index, key});
        }
        // std::sort is not stable, so the entry index serves as an explicit last key. The four
        // words are compared from the first to the last, and an earlier word outweighs all later
        // ones.
        std::sort(expected.begin(), expected.end(),
                  [](const Expected& a, const Expected& b)
                  {
                      if (!std::equal(a.order.words, a.order.words + 4, b.order.words))
                          return std::lexicographical_compare(a.order.words, a.order.words + 4, b.order.words,
                                                              b.order.words + 4);
                      return a.entryIndex < b.entryIndex;
                  });

        Loop().Run(loop, entries, opaque, false);
        std::vector<std::pair<int, UInt32>> drawn;
        for (const ForwardRenderLoop::PassEntry& pass : Loop().GetPasses())
            drawn.emplace_back(pass.entryIndex, pass.key);
        std::vector<std::pair<int, UInt32>> wanted;
        for (const Expected& pass : expected)
            wanted.emplace_back(pass.entryIndex, pass.key);
        EXPECT_EQ(drawn, wanted) << "opaque " << opaque;
        for (size_t index = 0; index < entries.size(); ++index)
        {
            ASSERT_EQ(entries[index].subShaderIndex, subShaders[index]) << "entry " << index;
            // An entry without a usable subshader draws nothing, so its light set is not examined.
            if (subShaders[index] == -1)
                continue;
            const ObjectLightSet& lights = Loop().GetLightSet(int(index));
            // All entries that draw must refer to the set of the first pass drawn. That set is
            // empty, since there are no render settings to supply lights.
            EXPECT_EQ(&lights, &Loop().GetLightSet(int(expected[0].entryIndex))) << "entry " << index;
            EXPECT_EQ(lights.additionalCount + lights.vertexCount, 0) << "entry " << index;
            EXPECT_EQ(lights.mainLight, nullptr) << "entry " << index;
        }
    }
}

TEST_F(ForwardLoopTest, ShadersWithoutForwardOrVertexLitSubShadersDrawNothing)
{
    PlaceWith("Prepass", Vector3f(0.0F, 0.0F, 5.0F), Material(MakeShader(kPrepassOnly)));
    // The log is completely empty, so not even a set-up happened for the skipped object.
    EXPECT_EQ(Run(), std::vector<std::string>());
    RunOpaque();
    EXPECT_TRUE(Loop().GetPasses().empty());
    // The skipped entry keeps its record.
    EXPECT_EQ(Loop().GetEntries().size(), 1u);
    EXPECT_EQ(Loop().GetEntries()[0].subShaderIndex, -1);
}

TEST_F(ForwardLoopTest, ALightmappedObjectOnAVertexLitSubShaderUsesVertexLM)
{
    TestRenderer* renderer = PlaceWith("Baked", Vector3f(0.0F, 0.0F, 5.0F), Material(MakeShader(kVertexLit)));
    // Reads the light mode out of each pass key. The mask keeps eight bits and cuts off whatever
    // flags lie above them.
    const auto lightModes = [this]
    {
        std::vector<int> modes;
        for (const ForwardRenderLoop::PassEntry& pass : Loop().GetPasses())
            modes.push_back(int(pass.key >> ForwardRenderLoop::kLightModeShift) & 0xFF);
        return modes;
    };
    RunOpaque();
    EXPECT_EQ(lightModes(), std::vector<int>{Glimmer::kLightModeVertex});
    // Index 0 is a real lightmap; 255 stands for none. RunOpaque culls again, so the rebuilt entry
    // picks up the new index.
    renderer->SetLightmapIndex(0);
    RunOpaque();
    EXPECT_EQ(lightModes(), std::vector<int>{Glimmer::kLightModeVertexLM});
}

// Mesh buffers that keep, with each draw, the world matrix and the pass
// colour the device held when it was drawn.
class MeshDrawDevice : public ForwardRecordingDevice
{
public:
    // Values copied at the time of the draw, because the device's matrix and colour change with
    // the next object.
    struct Draw
    {
        UInt32 indexCount;
        Vector3f position;
        ColorRGBAf color;
    };
    class Buffer : public TestVBO
    {
    public:
        // The buffer refers back to its device, so the device must outlive every buffer it
        // creates.
        explicit Buffer(MeshDrawDevice& device) : m_Device(device) {}
        void DrawVBO(const ChannelBinding& channels, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                     UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexCount, UInt32 missingChannels) override
        {
            TestVBO::DrawVBO(channels, firstIndexByte, indexCount, strip, triangleCount, firstVertex, vertexCount,
                             missingChannels);
            // Read while the draw is in progress, when the device still holds this object's matrix
            // and its pass colour.
            const Matrix4x4f world(m_Device.GetWorldMatrix());
            m_Device.draws.push_back({indexCount, world.GetPosition(), m_Device.m_Color});
        }

    private:
        MeshDrawDevice& m_Device;
    };

    VBO* CreateVBO() override
    {
        VBO* vbo = new Buffer(*this);
        RegisterVBO(*vbo);
        return vbo;
    }
    void SetColor(const float color[4]) override
    {
        // Remembered here so that a buffer can store it with the draw; the call is still passed on
        // to the recorder.
        m_Color = ColorRGBAf(color[0], color[1], color[2], color[3]);
        ForwardRecordingDevice::SetColor(color);
    }

    std::vector<Draw> draws;

private:
    ColorRGBAf m_Color;
};

// Intermediate renderers, of the scene and of the camera, draw through the
// mesh drawing the scene's class initialisation installs at the player's
// start-up: their mesh, under their material's pass, at their own matrix.
// The camera's list is emptied once the camera has rendered, the scene's by
// the player loop's step after the frame's rendering.
TEST_F(ForwardLoopTest, IntermediateRenderersDrawTheirMeshWithTheirMaterialAtTheirMatrix)
{
    // A local device, so the test has to switch back to m_Recorder before it returns.
    MeshDrawDevice device;
    SetGfxDevice(&device);
    // Capabilities of an OpenGL ES 2.0 device: the camera takes the forward
    // path.
    GetGraphicsCaps().shaderCaps = 20;
    GetGraphicsCaps().flagProgrammable = true;
    // The mesh seams, as the player's mesh registration installs them.
    Mesh::InstallDeviceSeams();
    Mesh* quad = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[] = {Vector3f(-0.5F, -0.5F, 0.0F), Vector3f(0.5F, -0.5F, 0.0F), Vector3f(0.5F, 0.5F, 0.0F),
                                Vector3f(-0.5F, 0.5F, 0.0F)};
    // Two triangles that share a diagonal make six indices, the count each draw must report.
    const UInt16 indices[] = {0, 1, 2, 0, 2, 3};
    quad->SetVertices(corners, 4);
    quad->SetSubMeshIndices16(indices, 6, 0, false);
    // The pass takes its colour from the _Color property, whose default is white. Seeing the tint
    // on the device therefore shows that the material's own value was applied.
    const char kTinted[] = "Shader \"Tinted\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) }"
                           " SubShader { Pass { Color [_Color] } } }";
    // These fractions are exact in binary, so the colour can be compared for equality after the
    // draw.
    const ColorRGBAf tint(0.25F, 0.5F, 0.75F, 1.0F);
    Orvex::Material* material = Material(MakeShader(kTinted));
    material->SetColor(FastPropertyName("_Color"), tint);
    // The renderer takes both the mesh's local bounds and the same bounds moved to the world
    // position, so the box has to be transformed with the matrix that is passed along.
    const auto makeRenderer = [&](const Vector3f& position)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(position);
        AABB world;
        TransformAABB(quad->GetLocalAABB(), matrix, world);
        return new IntermediateRenderer(matrix, quad->GetLocalAABB(), world, quad, PPtr<Orvex::Material>(material), 0);
    };
    // One renderer goes into the scene's list and one into the camera's, at different positions,
    // so each draw can be traced back to its list.
    Scene().GetIntermediateRenderers().push_back(makeRenderer(Vector3f(1.0F, 0.0F, 5.0F)));
    m_Camera->GetIntermediateRenderers().push_back(makeRenderer(Vector3f(-1.0F, 0.5F, 6.0F)));

    // Goes through the manager's full camera rendering and not through Run, because emptying the
    // camera's list is part of what is tested.
    m_Manager->RenderCameras();
    std::vector<MeshDrawDevice::Draw> draws = device.draws;
    // Which list draws first is not at issue, so the draws are ordered by x: the camera's renderer
    // at -1 and then the scene's at 1.
    std::sort(draws.begin(), draws.end(), [](const auto& a, const auto& b) { return a.position.x < b.position.x; });
    ASSERT_EQ(draws.size(), 2u);
    const Vector3f expected[] = {Vector3f(-1.0F, 0.5F, 6.0F), Vector3f(1.0F, 0.0F, 5.0F)};
    for (size_t index = 0; index < draws.size(); ++index)
    {
        EXPECT_EQ(draws[index].indexCount, 6u) << index;
        EXPECT_EQ(draws[index].position, expected[index]) << index;
        EXPECT_EQ(draws[index].color, tint) << index;
    }
    EXPECT_TRUE(m_Camera->GetIntermediateRenderers().empty());
    EXPECT_EQ(Scene().GetIntermediateRenderers().size(), 1u);
    RunPlayerLoopStep(GetPlayerLoopSeams().clearIntermediateRenderers);
    EXPECT_TRUE(Scene().GetIntermediateRenderers().empty());

    // The mesh goes while the local device is still set and alive, since its buffers refer to that
    // device.
    DestroySingleObject(quad);
    SetGfxDevice(&m_Recorder);
}

TEST_F(ForwardLoopTest, ShadowKeywordsAreOffAfterTheLoop)
{
    PlaceWith("A", Vector3f(0.0F, 0.0F, 5.0F), Material(MakeShader(kBase)));
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const int off = ShaderKeyword::Create("SHADOWS_OFF");
    const int screen = ShaderKeyword::Create("SHADOWS_SCREEN");
    // Both keywords start in the opposite of the state expected at the end, so the checks can pass
    // only if something in Run changed each of them.
    keywords.Disable(off);
    keywords.Enable(screen);
    Run();
    EXPECT_TRUE(keywords.IsEnabled(off));
    EXPECT_FALSE(keywords.IsEnabled(screen));
}
} // namespace
