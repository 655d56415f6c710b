#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <map>
#include <memory>

// The vertex-lit loop over the recording device: what it sets up and draws,
// in order, as lines of the shared log.

namespace
{
const char kVertexPass[] = "Pass { Tags { \"LightMode\" = \"Vertex\" } Lighting On Material { Diffuse (1,1,1,1) } "
                           "SetTexture [_MainTex] { combine texture * primary } }";
const char kAlwaysPass[] = "Pass { Tags { \"LightMode\" = \"Always\" } SetTexture [_MainTex] { combine texture } }";
const char kVertexLMPass[] = "Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture [_MainTex] { combine texture } }";
const char kForwardBasePass[] =
    "Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } }";

std::string ShaderText(const char* name, std::initializer_list<std::initializer_list<const char*>> subShaders)
{
    std::string text = std::string("Shader \"") + name + "\" { ";
    for (const auto& passes : subShaders)
    {
        text += "SubShader { ";
        for (const char* pass : passes)
            text += std::string(pass) + " ";
        text += "} ";
    }
    return text + "}";
}

// Logs, with the vertex-lit flag as "+" (up) or "-" (down): each pass set-up
// as "set <material> p<pass>", each object drawn as "draw <object>",
// "forget" for every forgotten combiner cache, and the view matrix.
class VertexLitRecordingDevice : public CameraRecordingDevice
{
public:
    void ForgetCachedCombiners() override
    {
        Log("forget");
        CameraRecordingDevice::ForgetCachedCombiners();
    }
    void SetViewMatrix(const float matrix[16]) override
    {
        Log("view");
        CameraRecordingDevice::SetViewMatrix(matrix);
    }
    void SetSRGBWrite(bool enable) override
    {
        Log(enable ? "sRGB on" : "sRGB off");
        GfxDeviceNull::SetSRGBWrite(enable);
    }
    // A handle of its own per pass, so that passes can be told apart.
    TextureCombinersHandle CreateTextureCombiners(int, const Glimmer::TextureBinding*, const Glimmer::PropertySheet*,
                                                  bool, bool) override
    {
        m_Tokens.push_back(std::make_unique<int>());
        TextureCombinersHandle handle;
        handle.object = reinterpret_cast<TextureCombinersBase*>(m_Tokens.back().get());
        return handle;
    }
    void SetTextureCombiners(TextureCombinersHandle combiners, const Glimmer::PropertySheet* sheet) override
    {
        Log("set " + DescribePass(combiners, sheet));
        CameraRecordingDevice::SetTextureCombiners(combiners, sheet);
    }
    void SetWorldMatrixAndType(const float matrix[16], int transformType) override
    {
        auto found = objects.find(matrix[12]);
        Log("draw " + (found != objects.end() ? found->second : std::string("?")));
        CameraRecordingDevice::SetWorldMatrixAndType(matrix, transformType);
    }
    void SetInverseScale(float scale) override
    {
        inverseScales.push_back(scale);
        CameraRecordingDevice::SetInverseScale(scale);
    }

    // Object names by the x of their position; materials logged by name.
    std::map<float, std::string> objects;
    std::vector<std::pair<Orvex::Material*, std::string>> materials;
    std::vector<float> inverseScales;

private:
    std::vector<std::unique_ptr<int>> m_Tokens;

    void Log(const std::string& line) { VisibilityLog().push_back(line + (IsVertexLitLoopActive() ? " +" : " -")); }
    std::string DescribePass(TextureCombinersHandle combiners, const Glimmer::PropertySheet* sheet) const
    {
        for (const auto& [material, name] : materials)
        {
            if (&material->GetProperties() != sheet)
                continue;
            const Glimmer::IntShader& shader = *material->GetShader()->GetShader();
            for (int sub = 0; sub < shader.GetSubShaderCount(); ++sub)
                for (int pass = 0; pass < shader.GetSubShader(sub).GetPassCount(); ++pass)
                    if (shader.GetSubShader(sub).GetPass(pass)->GetCombiners().object == combiners.object)
                        return name + " s" + std::to_string(sub) + "p" + std::to_string(pass);
        }
        return "?";
    }
};

// Records the flag when drawn.
class FlagRenderable : public Renderable
{
public:
    explicit FlagRenderable(const char* name) : m_Name(name) {}
    void RenderRenderable() override { VisibilityLog().push_back(m_Name + (IsVertexLitLoopActive() ? " +" : " -")); }

private:
    std::string m_Name;
};

class VertexLitRenderLoopTest : public CameraRenderTest
{
public:
    using CameraRenderTest::MakeShader;

    void SetUp() override
    {
        CameraRenderTest::SetUp();
        SetGfxDevice(&m_Recorder);
        InstallVertexLitRenderLoop();
        m_Camera = MakeCamera("Eye");
    }
    void TearDown() override
    {
        SetGameManager(ManagerContext::kLightmapSettings, nullptr);
        SetVertexLitLoopActive(false);
        GetGfxDeviceSeams().isVertexLitLoopActive = nullptr;
        SetGfxDevice(&m_Device);
        CameraRenderTest::TearDown();
    }

    Orvex::Material* Material(const char* name, Shader* shader, int queue = -1)
    {
        Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
        if (queue >= 0)
            material->SetCustomRenderQueue(queue);
        m_Objects.push_back(material->GetInstanceID());
        m_Recorder.materials.emplace_back(material, name);
        return material;
    }
    // An object at (x, 0, z) drawing the materials in order.
    TestRenderer* Object(const char* name, float x, float z, std::initializer_list<Orvex::Material*> materials)
    {
        TestRenderer* renderer = Place(name, Vector3f(x, 0.0F, z)).renderer;
        renderer->SetMaterialCount(int(materials.size()));
        int index = 0;
        for (Orvex::Material* material : materials)
            renderer->SetMaterial(PPtr<Orvex::Material>(material), index++);
        m_Recorder.objects[x] = name;
        return renderer;
    }
    // Culls and runs the driver on the vertex-lit path (the opaque list,
    // then the transparent one); the log of the run.
    std::vector<std::string> Run()
    {
        Renderer::UpdateAllRenderers();
        m_Camera->Cull();
        TakeLog();
        RunRenderLoop(m_Camera->GetRenderLoop(), Camera::kRenderingPathVertexLit, m_Camera->GetVisibleNodes());
        return TakeLog();
    }
    // Only the set-up and draw lines.
    static std::vector<std::string> Draws(const std::vector<std::string>& log)
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind("set ", 0) == 0 || line.rfind("draw ", 0) == 0)
                out.push_back(line.substr(0, line.size() - 2));
        return out;
    }
    Texture2D* MakeLightmap()
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }
    // Level lightmap settings with one slot holding a lightmap.
    void InstallOneLightmap()
    {
        LightmapSettings* settings = static_cast<LightmapSettings*>(
            Object::Produce(kClassIDLightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(settings->GetInstanceID());
        LightmapData slot;
        slot.m_Lightmap = MakeLightmap();
        settings->SetLightmaps({slot});
        settings->RebuildTextureTable();
        SetGameManager(ManagerContext::kLightmapSettings, settings);
    }

    VertexLitRecordingDevice m_Recorder;
    Camera* m_Camera = nullptr;
};

// One scene and the set-ups and draws it gives, in order.
struct LoopCase
{
    const char* name;
    void (*place)(VertexLitRenderLoopTest& test);
    std::vector<std::string> draws;
};

class VertexLitLoopCaseTest : public VertexLitRenderLoopTest, public testing::WithParamInterface<LoopCase>
{
};

TEST_P(VertexLitLoopCaseTest, DrawsInOrder)
{
    GetParam().place(*this);
    EXPECT_EQ(Draws(Run()), GetParam().draws);
}

const std::string kOne = ShaderText("One", {{kVertexPass}});
const std::string kTwo = ShaderText("Two", {{kVertexPass}});
const std::string kBoth = ShaderText("Both", {{kVertexPass, kAlwaysPass}});
const std::string kLit = ShaderText("Lit", {{kVertexLMPass}, {kVertexPass, kForwardBasePass, kAlwaysPass}});
const std::string kForwardOnly = ShaderText("Forward", {{kForwardBasePass}});

// An object drawing kLit with lightmap index, beside one lightmap slot.
void PlaceLit(VertexLitRenderLoopTest& t, int lightmapIndex)
{
    t.InstallOneLightmap();
    t.Object("A", 1.0F, 5.0F, {t.Material("M", t.MakeShader(kLit))})->SetLightmapIndex(lightmapIndex);
}

// Two objects of one two-pass material, of one static batch (batchID not 0)
// or none.
void PlaceTwoPassPair(VertexLitRenderLoopTest& t, int batchID)
{
    Orvex::Material* m = t.Material("M", t.MakeShader(kBoth));
    t.Object("A", 1.0F, 5.0F, {m})->m_StaticBatchMeshID = batchID;
    t.Object("B", 2.0F, 6.0F, {m})->m_StaticBatchMeshID = batchID;
}

// Opaque: static batch IDs ascending (whatever the distances), material
// index before the material, materials by instance ID (newer ones have lower
// IDs) with the shader no key, nearer first within one set-up. Transparent:
// farther first, then first passes first. Lightmapped means a lightmap is
// present at the index, whatever the index; "FORWARDBASE" is never drawn;
// a shader without vertex-lit subshaders draws nothing. Multi-pass objects
// set each pass up alone unless they share a static batch.
const LoopCase kLoopCases[] = {
    {"StaticBatchIDsAscending",
     [](VertexLitRenderLoopTest& t)
     {
         Orvex::Material* m = t.Material("M", t.MakeShader(kOne));
         t.Object("A", 1.0F, 5.0F, {m})->m_StaticBatchMeshID = 7;
         t.Object("B", 2.0F, 6.0F, {m})->m_StaticBatchMeshID = 3;
         t.Object("C", 3.0F, 7.0F, {m});
     },
     {"set M s0p0", "draw C", "draw B", "draw A"}},
    {"MaterialsByIDShaderIgnored",
     [](VertexLitRenderLoopTest& t)
     {
         Shader* one = t.MakeShader(kOne);
         Orvex::Material* old = t.Material("Old", one);
         Orvex::Material* mid = t.Material("Mid", t.MakeShader(kTwo));
         Orvex::Material* young = t.Material("Young", one);
         t.Object("A", 1.0F, 5.0F, {old});
         t.Object("B", 2.0F, 5.0F, {mid});
         t.Object("C", 3.0F, 5.0F, {young});
         t.Object("D", 4.0F, 9.0F, {young});
     },
     {"set Young s0p0", "draw C", "draw D", "set Mid s0p0", "draw B", "set Old s0p0", "draw A"}},
    {"MaterialIndexBeforeMaterial",
     [](VertexLitRenderLoopTest& t)
     {
         Shader* one = t.MakeShader(kOne);
         Orvex::Material* old = t.Material("Old", one);
         Orvex::Material* young = t.Material("Young", one);
         t.Object("A", 1.0F, 5.0F, {young, old});
         t.Object("B", 2.0F, 5.0F, {old});
     },
     {"set Young s0p0", "draw A", "set Old s0p0", "draw B", "draw A"}},
    {"TransparentFartherFirstThenFirstPasses",
     [](VertexLitRenderLoopTest& t)
     {
         Orvex::Material* m = t.Material("T", t.MakeShader(kBoth), 3000);
         Orvex::Material* n = t.Material("U", t.MakeShader(kOne), 3000);
         t.Object("Near", 3.0F, 5.0F, {n});
         t.Object("Far", 2.0F, 9.0F, {n});
         t.Object("P", 1.0F, 7.0F, {m});
         // Statically batched: after P (ID 0), and sharing P's set-ups.
         t.Object("Q", -1.0F, 7.0F, {m})->m_StaticBatchMeshID = 1;
     },
     {"set U s0p0", "draw Far", "set T s0p0", "draw P", "draw Q", "set T s0p1", "draw P", "draw Q", "set U s0p0",
      "draw Near"}},
    {"UnlightmappedVertexAndAlwaysPasses",
     [](VertexLitRenderLoopTest& t) { PlaceLit(t, 255); },
     {"set M s1p0", "draw A", "set M s1p2", "draw A"}},
    {"LightmappedVertexLMPass", [](VertexLitRenderLoopTest& t) { PlaceLit(t, 0); }, {"set M s0p0", "draw A"}},
    {"IndexPastTheTableIsUnlightmapped",
     [](VertexLitRenderLoopTest& t) { PlaceLit(t, 3); },
     {"set M s1p0", "draw A", "set M s1p2", "draw A"}},
    {"NoVertexLitSubShaderDrawsNothing",
     [](VertexLitRenderLoopTest& t) { t.Object("A", 1.0F, 5.0F, {t.Material("M", t.MakeShader(kForwardOnly))}); },
     {}},
    {"MultiPassUnbatched",
     [](VertexLitRenderLoopTest& t) { PlaceTwoPassPair(t, 0); },
     {"set M s0p0", "draw A", "set M s0p0", "draw B", "set M s0p1", "draw A", "set M s0p1", "draw B"}},
    {"MultiPassStaticallyBatchedPassByPass",
     [](VertexLitRenderLoopTest& t) { PlaceTwoPassPair(t, 5); },
     {"set M s0p0", "draw A", "draw B", "set M s0p1", "draw A", "draw B"}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, VertexLitLoopCaseTest, testing::ValuesIn(kLoopCases),
                         [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// The combiner cache is forgotten at the start and whenever the lightmap
// index changes; the flag is up while entries draw, down while queue
// renderables draw and after the loop; the end order is flush, flag down,
// sRGB off, the view matrix, then the last renderables.
TEST_F(VertexLitRenderLoopTest, FlagCacheAndEndOrder)
{
    InstallOneLightmap();
    Shader* lit = MakeShader(ShaderText("Lit", {{kVertexLMPass}, {kVertexPass}}));
    Orvex::Material* early = Material("E", lit, 1500);
    Orvex::Material* late = Material("L", lit, 2000);
    Object("A", 1.0F, 5.0F, {early});
    Object("B", 2.0F, 5.0F, {late});
    Object("C", 3.0F, 6.0F, {late})->SetLightmapIndex(0);
    FlagRenderable between("between");
    FlagRenderable last("last");
    m_Manager->AddRenderable(&between, 1800);
    m_Manager->AddRenderable(&last, 2400);
    const std::vector<std::string> log = Run();
    m_Manager->RemoveRenderable(&between);
    m_Manager->RemoveRenderable(&last);
    // The opaque list, the driver's skybox step, then the empty transparent
    // list.
    EXPECT_EQ(log, (std::vector<std::string>{"forget -",   "view -",       "sRGB off -", "forget +",     "set E s1p0 +",
                                             "draw A +",   "between -",    "forget +",   "set L s0p0 +", "draw C +",
                                             "forget +",   "set L s1p0 +", "draw B +",   "sRGB off -",   "view -",
                                             "last -",     "sRGB off -",   "sRGB off -", "forget -",     "view -",
                                             "sRGB off -", "sRGB off -",   "view -"}));
    EXPECT_FALSE(IsVertexLitLoopActive());
}

// Every pass sets its node's inverse scale, also when it shares the previous
// pass's set-up.
TEST_F(VertexLitRenderLoopTest, InverseScaleOnEveryPass)
{
    Orvex::Material* m = Material("M", MakeShader(ShaderText("One", {{kVertexPass}})));
    Object("A", 1.0F, 5.0F, {m})->m_StaticBatchMeshID = 2;
    Object("B", 2.0F, 5.0F, {m})->m_StaticBatchMeshID = 2;
    TestRenderer* scaled = Object("C", 3.0F, 5.0F, {m});
    scaled->m_StaticBatchMeshID = 2;
    GetTransform(scaled->GetGameObject()).SetLocalScale(Vector3f(2.0F, 2.0F, 2.0F));
    m_Recorder.inverseScales.clear();
    EXPECT_EQ(Draws(Run()), (std::vector<std::string>{"set M s0p0", "draw A", "draw B", "set M s0p0", "draw C"}));
    EXPECT_EQ(m_Recorder.inverseScales, (std::vector<float>{1.0F, 1.0F, 0.5F}));
}
} // namespace
