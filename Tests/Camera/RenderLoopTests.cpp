/*
 * Checks how the render loop driver turns a camera's visible nodes into opaque and transparent
 * entry lists, and what gets drawn from them. The usual route is to place renderers, update and
 * cull them, run the driver, then read the loop's lists or the text log of draws. Other tests call
 * a helper directly, such as the queue renderables, the skybox or the keyword setters. TakeLog
 * hands over the lines gathered since its last call, so a test that compares the log calls it once
 * beforehand to drop what the setup wrote.
 */
#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <algorithm>
#include <cstring>

namespace
{
// The pass count is what matters in these two shaders: with six the skybox draws one face per
// pass, with one it draws the whole cube at once.
const char kSixPassSkybox[] = "Shader \"Sky6\" { SubShader { Pass { } Pass { } Pass { } Pass { } Pass { } Pass { } } }";
const char kOnePassSkybox[] = "Shader \"Sky1\" { SubShader { Pass { } } }";

class RenderLoopTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base fixture's SetUp, so without this call the base's work
        // would be skipped. The camera is made after it.
        CameraRenderTest::SetUp();
        m_Camera = MakeCamera("Eye");
    }
    // Culls and runs the driver over the camera's visible list.
    void Run(int path)
    {
        // The three steps build on each other: renderers are brought up to date, culling fills the
        // visible nodes from them, and the driver reads those nodes. After changing a renderer or
        // the camera, a test must call Run again before it reads the lists.
        Renderer::UpdateAllRenderers();
        m_Camera->Cull();
        RunRenderLoop(m_Camera->GetRenderLoop(), path, m_Camera->GetVisibleNodes());
    }
    // The entry lists belong to this loop and are refilled by each run, so a reference to one
    // taken before a second Run shows the new entries afterwards.
    RenderLoop& Loop() { return m_Camera->GetRenderLoop(); }

    Camera* m_Camera = nullptr;
};

TEST_F(RenderLoopTest, EntriesOfOneRendererSplitAtTheOpaqueQueue)
{
    // Slots 0 and 2 have queue 2000 and go to the opaque list, slot 1 has 3000 and goes to the
    // transparent one. The entries keep their slot numbers, so the opaque list holds 0 and 2 with
    // a gap.
    TestRenderer* renderer = PlaceWithQueues("Three", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000, 2000});
    renderer->SetLightmapIndex(3);
    Run(Camera::kRenderingPathForward);
    const RenderObjectEntries& opaque = Loop().GetOpaqueEntries();
    const RenderObjectEntries& transparent = Loop().GetTransparentEntries();
    ASSERT_EQ(opaque.size(), 2U);
    ASSERT_EQ(transparent.size(), 1U);
    EXPECT_EQ(opaque[0].materialIndex, 0);
    EXPECT_EQ(opaque[1].materialIndex, 2);
    EXPECT_EQ(transparent[0].materialIndex, 1);
    for (const RenderObjectEntry* entry : {&opaque[0], &opaque[1], &transparent[0]})
    {
        // One renderer is placed, so each of the three entries must point at the camera's first
        // visible node itself, not at a copy of it.
        EXPECT_EQ(entry->visibleNode, &m_Camera->GetVisibleNodes()[0]);
        EXPECT_EQ(entry->lightmapIndex, 3);
        EXPECT_EQ(entry->material, static_cast<Orvex::Material*>(renderer->GetMaterial(entry->materialIndex)));
        EXPECT_EQ(entry->shader, entry->material->GetShader());
        EXPECT_FLOAT_EQ(entry->viewDepth, 5.0F);
    }
    // An empty slot draws with the internal blank material; the lists keep
    // their capacity.
    renderer->SetMaterial(PPtr<Orvex::Material>(), 1);
    // Read before the second run: the reference above follows the list, so its old capacity has to
    // be saved to compare with.
    const auto capacity = opaque.capacity();
    Run(Camera::kRenderingPathForward);
    // The blank material sorts as opaque, so slot 1 leaves the transparent list and takes its
    // place between slots 0 and 2.
    ASSERT_EQ(opaque.size(), 3U);
    EXPECT_EQ(opaque[1].material, Orvex::Material::GetInternalBlankMaterial());
    EXPECT_GE(opaque.capacity(), capacity);
}

// A renderer without a component side, like an intermediate one: the build
// reads it through its virtual accessors alone.
class FieldRenderer : public BaseRenderer
{
public:
    // The line type is passed so that the entries' rendererType can be told apart from that of the
    // component renderers.
    FieldRenderer() : BaseRenderer(kRendererLine) {}
    void Render(int, const ChannelBinding*) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    float GetSortingFudge() const override { return fudge; }
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Orvex::Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    // The offset of 10 keeps subset and slot numbers apart: slot 2 gives subset 12, so an entry
    // that stored its slot as its subset would fail.
    int GetSubsetIndex(int materialIndex) const override { return 10 + materialIndex; }
    int GetStaticBatchMeshID() const override { return staticBatchMeshID; }

    // One element per slot, and its size is the material count. A null element stands for an empty
    // slot.
    std::vector<PPtr<Orvex::Material>> materials;
    float fudge = 0.0F;
    int staticBatchMeshID = 0;
};

// Component renderers on both sides of one without a component, which
// names some of their materials in other slots, an empty slot and more
// slots than the build remembers lookups for: every entry carries its own
// renderer's and node's values.
TEST_F(RenderLoopTest, ARendererWithoutAComponentSideBetweenComponentsGetsItsOwnValues)
{
    TestRenderer* before = PlaceWithQueues("Before", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000, 2000, 2000, 3000});
    TestRenderer* after = Place("After", Vector3f(0.0F, 0.0F, 6.0F)).renderer;
    // The second component renderer gets the same five materials in the same slots, so anything
    // remembered from the first one can be reused here, with the renderer of other slots coming in
    // between.
    after->SetMaterialCount(before->GetMaterialCount());
    for (int index = 0; index < before->GetMaterialCount(); ++index)
        after->SetMaterial(before->GetMaterial(index), index);
    // Queue 2450 is used by neither component renderer. It is still opaque, so this material lands
    // in the opaque list.
    Orvex::Material* own = MakeMaterial(2450);
    const Vector4f st(0.5F, 0.25F, 0.125F, 0.0625F);
    // The second member is the lightmap tiling and offset expected in the entries. With batch mesh
    // 0 it is what the renderer was given. With batch mesh 9 it is scale 1 and offset 0, although
    // the renderer was given the same st.
    const struct
    {
        int staticBatchMeshID;
        Vector4f lightmapST;
    } cases[] = {{0, st}, {9, Vector4f(1.0F, 1.0F, 0.0F, 0.0F)}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.staticBatchMeshID);
        FieldRenderer other;
        // Slot by slot the queues are 3000, 2000, empty, 2450, 2000 and 3000. Slots 0 and 1 swap
        // the materials of the first renderer, so a lookup remembered by slot number alone would
        // give the wrong material.
        other.materials = {before->GetMaterial(1),     before->GetMaterial(0), PPtr<Orvex::Material>(),
                           PPtr<Orvex::Material>(own), before->GetMaterial(0), before->GetMaterial(4)};
        other.fudge = 2.0F;
        other.staticBatchMeshID = row.staticBatchMeshID;
        other.SetLightmapIndex(7);
        other.SetLightmapTilingOffset(st);
        other.SetCustomPropertiesForTests(new CustomPropertyBlock());
        Renderer::UpdateAllRenderers();
        m_Camera->Cull();
        // A copy, so that a node can be added without touching the camera's own list. The entries
        // point into this copy, and the added node points at the local renderer, so both must live
        // until the checks are done.
        VisibleNodes nodes = m_Camera->GetVisibleNodes();
        ASSERT_EQ(nodes.size(), 2U);
        VisibleNode node;
        node.renderer = &other;
        // The centre (0, 3, 4) makes distance and depth differ: the squared distance is 9 + 16 =
        // 25 while the view depth is 4. The fudge of 2 then takes the sort key from -25 to -27.
        node.transformInfo.worldAABB = AABB(Vector3f(0.0F, 3.0F, 4.0F), Vector3f(1.0F, 1.0F, 1.0F));
        node.transformInfo.invScale = 0.5F;
        node.transformInfo.transformType = 4;
        node.lodFade = 0.25F;
        // Placed in the middle, so the component renderers are nodes 0 and 2 and the driver has to
        // switch kind twice.
        nodes.insert(nodes.begin() + 1, node);
        // The driver is called directly because Run would cull again and pass the camera's list,
        // which lacks the added node.
        RunRenderLoop(Loop(), Camera::kRenderingPathForward, nodes);

        // One list per node. An entry's node number is its pointer less the start of the copied
        // array.
        std::vector<const RenderObjectEntry*> entries[3];
        for (const RenderObjectEntries* list : {&Loop().GetOpaqueEntries(), &Loop().GetTransparentEntries()})
            for (const RenderObjectEntry& entry : *list)
            {
                // Checks both directions at once: an entry up to the opaque limit must be in the
                // opaque list, and one above it must not be.
                EXPECT_EQ(entry.queue <= kQueueIndexMaxOpaque, list == &Loop().GetOpaqueEntries());
                entries[entry.visibleNode - nodes.data()].push_back(&entry);
            }
        for (size_t nodeIndex = 0; nodeIndex < nodes.size(); ++nodeIndex)
        {
            std::vector<const RenderObjectEntry*>& list = entries[nodeIndex];
            const BaseRenderer& renderer = *nodes[nodeIndex].renderer;
            ASSERT_EQ(list.size(), size_t(renderer.GetMaterialCount()));
            // The entries arrive opaque first and in each list's own order, so they are sorted by
            // slot to line up with the loop below. For the added node, slots 0 and 5 are
            // transparent and would otherwise come last.
            std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->materialIndex < b->materialIndex; });
            for (int index = 0; index < renderer.GetMaterialCount(); ++index)
            {
                SCOPED_TRACE(testing::Message() << "node " << nodeIndex << " slot " << index);
                const RenderObjectEntry& entry = *list[size_t(index)];
                Orvex::Material* material = renderer.GetMaterial(index);
                // Slot 2 of the added renderer takes this branch, and its queue and shader are
                // then compared with those of the blank material.
                if (material == nullptr)
                    material = Orvex::Material::GetInternalBlankMaterial();
                EXPECT_EQ(entry.materialIndex, index);
                EXPECT_EQ(entry.material, material);
                EXPECT_EQ(entry.queue, material->GetActualRenderQueue());
                EXPECT_EQ(entry.shader, material->GetShader());
                EXPECT_EQ(entry.subsetIndex, renderer.GetSubsetIndex(index));
                EXPECT_EQ(entry.component, renderer.GetRendererComponent());
                // The build leaves these two at their starting values, -1 for no subshader chosen
                // and offset 0 for the light block.
                EXPECT_EQ(entry.subShaderIndex, -1);
                EXPECT_EQ(entry.lightBlockOffset, 0U);
            }
        }
        for (const RenderObjectEntry* entry : entries[1])
        {
            EXPECT_EQ(entry->component, nullptr);
            EXPECT_EQ(entry->subsetIndex, 10 + entry->materialIndex);
            EXPECT_EQ(entry->lightmapIndex, 7);
            EXPECT_EQ(entry->staticBatchMeshID, row.staticBatchMeshID);
            // The bytes are compared, so the four floats must match exactly and not just closely.
            EXPECT_EQ(std::memcmp(&entry->lightmapST, &row.lightmapST, sizeof(Vector4f)), 0);
            // The centre is 5 from the camera, 4 in front of it.
            EXPECT_FLOAT_EQ(entry->sortDistance, -25.0F - 2.0F);
            EXPECT_FLOAT_EQ(entry->viewDepth, 4.0F);
            EXPECT_EQ(entry->rendererType, kRendererLine);
            EXPECT_TRUE(entry->hasCustomProperties);
            EXPECT_EQ(entry->batchRendererType, 0);
            EXPECT_EQ(entry->invScale, 0.5F);
            EXPECT_EQ(entry->lodFade, 0.25F);
            EXPECT_EQ(entry->transformType, 4U);
        }
        for (const size_t nodeIndex : {size_t(0), size_t(2)})
            for (const RenderObjectEntry* entry : entries[nodeIndex])
            {
                const VisibleNode& own = nodes[nodeIndex];
                const BaseRenderer& renderer = *own.renderer;
                // Depth is chosen by renderer and not by node index, so the test doesn't depend on
                // the order in which culling lists the two.
                const float depth = own.renderer == before ? 5.0F : 6.0F;
                // These renderers were given no lightmap, so they must show 255 and not the 7 of
                // the node between them.
                EXPECT_EQ(entry->lightmapIndex, 255);
                EXPECT_EQ(entry->staticBatchMeshID, 0);
                const Vector4f ownST = LightmapSTOf(0, renderer);
                EXPECT_EQ(std::memcmp(&entry->lightmapST, &ownST, sizeof(Vector4f)), 0);
                // Straight ahead of the camera: the squared distance is the depth's.
                EXPECT_FLOAT_EQ(entry->sortDistance, -depth * depth);
                EXPECT_FLOAT_EQ(entry->viewDepth, depth);
                EXPECT_EQ(entry->rendererType, renderer.GetRendererType());
                EXPECT_FALSE(entry->hasCustomProperties);
                EXPECT_EQ(entry->batchRendererType, ReadBatchRendererType(*renderer.GetRendererComponent()));
                EXPECT_EQ(entry->invScale, own.transformInfo.invScale);
                EXPECT_EQ(entry->lodFade, own.lodFade);
                EXPECT_EQ(entry->transformType, own.transformInfo.transformType);
            }
    }
}

TEST_F(RenderLoopTest, Queue2500DrawsBeforeTheSkyboxAnd2501After)
{
    // Static so that the lambda below can use it without a capture, which lets the lambda convert
    // to a plain function pointer.
    static Orvex::Material* skybox = nullptr;
    skybox = Orvex::Material::CreateMaterial(MakeShader(kOnePassSkybox), 0);
    m_Objects.push_back(skybox->GetInstanceID());
    Camera::s_GetRenderSettingsSkybox = [] { return skybox; };
    m_Camera->SetClearFlags(Camera::kSkybox);
    // The names refer to the skybox: 2500 is the last queue drawn before it and 2501 the first
    // drawn after it.
    PlaceWithQueues("Last", Vector3f(0.0F, 0.0F, 5.0F), {2500});
    PlaceWithQueues("First", Vector3f(0.0F, 0.0F, 6.0F), {2501});
    TakeLog();
    Run(Camera::kRenderingPathForward);
    const std::vector<std::string> log = TakeLog();
    std::vector<std::string> drawn;
    for (const std::string& line : log)
        if (line.rfind("forward", 0) == 0 || line.rfind("Immediate", 0) == 0)
            drawn.push_back(line);
    // The 24 vertices are the skybox cube, six faces of four corners, drawn in one go because its
    // shader has one pass.
    EXPECT_EQ(drawn, (std::vector<std::string>{"forward opaque: Last(2500)", "Immediate quads 24 vertices",
                                               "forward transparent: First(2501)"}));
}

// Keys: the negated squared distance (perspective default), or the view z
// (sorting by view depth); less the renderer's fudge.
TEST_F(RenderLoopTest, SortKeysFollowTheSortModeAndTheFudge)
{
    // At (3, 0, 4) the two measures differ: the squared distance is 9 + 16 = 25 and the view z is
    // 4, so the key shows which one was used.
    TestRenderer* renderer = PlaceWithQueues("Side", Vector3f(3.0F, 0.0F, 4.0F), {3000});
    // Mode 0 follows the projection: distance in perspective, view z in orthographic. Mode 1 uses
    // the distance even when orthographic, mode 2 the view z even in perspective. A fudge of 10 is
    // subtracted in both measures: -25 - 10 = -35 and -4 - 10 = -14.
    const struct
    {
        int sortMode;
        bool orthographic;
        float fudge;
        float key;
    } cases[] = {
        {0, false, 0.0F, -25.0F}, {0, false, 10.0F, -35.0F}, {2, false, 0.0F, -4.0F},
        {0, true, 0.0F, -4.0F},   {1, true, 0.0F, -25.0F},   {2, false, 10.0F, -14.0F},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.sortMode * 100 + row.fudge);
        m_Camera->SetSortMode(row.sortMode);
        m_Camera->SetOrthographic(row.orthographic);
        renderer->m_SortingFudge = row.fudge;
        Run(Camera::kRenderingPathForward);
        ASSERT_EQ(Loop().GetTransparentEntries().size(), 1U);
        EXPECT_FLOAT_EQ(Loop().GetTransparentEntries()[0].sortDistance, row.key);
        // The view depth stays 4 in each row, as neither the sort mode nor the fudge may change
        // it.
        EXPECT_FLOAT_EQ(Loop().GetTransparentEntries()[0].viewDepth, 4.0F);
    }
}

TEST_F(RenderLoopTest, PathsChooseTheLoopOfEachList)
{
    PlaceWithQueues("Both", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000});
    // The deferred path logs one error in place of an opaque loop, yet its transparent list still
    // goes through the forward loop.
    const struct
    {
        int path;
        std::vector<std::string> loops;
        int errors;
    } cases[] = {
        {Camera::kRenderingPathVertexLit, {"vertex-lit opaque: Both(2000)", "vertex-lit transparent: Both(3000)"}, 0},
        {Camera::kRenderingPathForward, {"forward opaque: Both(2000)", "forward transparent: Both(3000)"}, 0},
        {Camera::kRenderingPathDeferred, {"forward transparent: Both(3000)"}, 1},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.path);
        LogCapture log;
        TakeLog();
        Run(row.path);
        std::vector<std::string> loops;
        for (const std::string& line : TakeLog())
            if (line.find("opaque:") != std::string::npos || line.find("transparent:") != std::string::npos)
                loops.push_back(line);
        EXPECT_EQ(loops, row.loops);
        EXPECT_EQ(log.Count("Pre-pass rendering loop should never happen on this platform!"), row.errors);
    }
}

// A queue renderable at its queue: renderables 1000, 2000 (two, in order of
// adding) and 3000 around opaque entries 2000 and 2450, and no transparent
// entry.
class RecordingRenderable : public Renderable
{
public:
    // Keeps a reference to the log and the bare name pointer, so both must outlive the object. The
    // test passes its local log and string literals.
    RecordingRenderable(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void RenderRenderable() override { m_Log.push_back(m_Name); }

private:
    std::vector<std::string>& m_Log;
    const char* m_Name;
};

TEST_F(RenderLoopTest, QueueRenderablesDrawBeforeTheirQueueOrAtTheEndOfThePass)
{
    std::vector<std::string> log;
    RecordingRenderable background(log, "r1000"), first(log, "r2000a"), second(log, "r2000b"), halo(log, "r3000"),
        removed(log, "removed");
    // Added out of queue order on purpose: the result must follow the queue, and the order of
    // adding counts just between the two at 2000.
    m_Manager->AddRenderable(&halo, 3000);
    m_Manager->AddRenderable(&first, 2000);
    m_Manager->AddRenderable(&removed, 2000);
    m_Manager->AddRenderable(&background, 1000);
    m_Manager->AddRenderable(&second, 2000);
    m_Manager->AddRenderable(&removed, 4000);
    // It was added at queues 2000 and 4000, and this one call must take out both.
    m_Manager->RemoveRenderable(&removed);
    auto flush = [&log] { log.push_back("flush"); };

    // This range and the transparent one below meet at 2501, so the renderable at 3000 is left to
    // the second.
    QueueRenderables opaque(m_Manager->GetRenderables(), 0, 2501);
    for (int queue : {2000, 2000, 2450})
    {
        // The first entry at 2000 flushes, then draws r1000, r2000a and r2000b, so pending batches
        // go out before them. The second entry has the same queue and adds nothing. The step to
        // 2450 flushes though no renderable is due.
        opaque.BeforeEntry(queue, flush);
        log.push_back("entry " + std::to_string(queue));
    }
    opaque.End(flush);
    EXPECT_EQ(log, (std::vector<std::string>{"flush", "r1000", "r2000a", "r2000b", "entry 2000", "entry 2000", "flush",
                                             "entry 2450", "flush"}));
    log.clear();
    QueueRenderables transparent(m_Manager->GetRenderables(), 2501, 5000);
    // With no entry to trigger it, the renderable at 3000 is drawn by End, after a flush.
    transparent.End(flush);
    EXPECT_EQ(log, (std::vector<std::string>{"flush", "r3000"}));
}

// Skybox and keywords ----------------------------------------------------------------

TEST_F(RenderLoopTest, SixPassSkyboxDrawsAFacePerPassOtherCountsTheWholeCube)
{
    Orvex::Material* six = Orvex::Material::CreateMaterial(MakeShader(kSixPassSkybox), 0);
    Orvex::Material* one = Orvex::Material::CreateMaterial(MakeShader(kOnePassSkybox), 0);
    m_Objects.push_back(six->GetInstanceID());
    m_Objects.push_back(one->GetInstanceID());
    TakeLog();
    RenderSkyboxMaterial(six, *m_Camera);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "DrawChunk mask 9 mode 2 vertices 4 first (-1, 1, 1, 0, 1)",
                             "DrawChunk mask 9 mode 2 vertices 4 first (1, 1, -1, 0, 1)",
                             "DrawChunk mask 9 mode 2 vertices 4 first (1, 1, 1, 0, 1)",
                             "DrawChunk mask 9 mode 2 vertices 4 first (-1, 1, -1, 0, 1)",
                             "DrawChunk mask 9 mode 2 vertices 4 first (-1, 1, -1, 0, 1)",
                             "DrawChunk mask 9 mode 2 vertices 4 first (-1, -1, 1, 0, 1)",
                         }));
    RenderSkyboxMaterial(one, *m_Camera);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Immediate quads 24 vertices"}));
    // Texture coordinates equal the positions, so each corner of the cube serves as its own lookup
    // direction.
    EXPECT_EQ(m_Device.immediateTexCoords, m_Device.immediateVertices);
    EXPECT_EQ(std::vector<float>(m_Device.immediateVertices.begin(), m_Device.immediateVertices.begin() + 6),
              (std::vector<float>{-1, 1, 1, 1, 1, 1}));
    // A null material is allowed and draws nothing.
    RenderSkyboxMaterial(nullptr, *m_Camera);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(RenderLoopTest, SkyboxProjectionHasItsFarPlaneAtInfinityAndMatricesAreRestored)
{
    Orvex::Material* one = Orvex::Material::CreateMaterial(MakeShader(kOnePassSkybox), 0);
    m_Objects.push_back(one->GetInstanceID());
    GetTransform(m_Camera->GetGameObject()).SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    m_Camera->SetNear(0.5F);
    m_Camera->SetFar(200.0F);
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic);
        m_Camera->SetOrthographic(orthographic);
        // A scale of 7 is a projection the skybox would not set itself, so finding it again at the
        // end shows that it was put back.
        Matrix4x4f before;
        before.SetScale(Vector3f(7.0F, 7.0F, 7.0F));
        m_Device.SetProjectionMatrix(before.GetPtr(), false);
        // Cleared after that matrix is set, so the records start with the skybox's own. The two
        // projections expected are the one it draws with and the restored one.
        m_Device.projectionMatrices.clear();
        m_Device.worldMatrices.clear();
        RenderSkyboxMaterial(one, *m_Camera);
        ASSERT_EQ(m_Device.projectionMatrices.size(), 2U);
        const Matrix4x4f& p = m_Device.projectionMatrices[0];
        Matrix4x4f expected;
        // In orthographic mode the base is the identity, and the three elements below still give
        // it a perspective depth and w.
        if (orthographic)
            expected.SetIdentity();
        else
            expected = m_Camera->GetImplicitProjectionMatrix(0.005F);
        // With the far plane at infinity these elements tend to -1 and -2 times the near distance.
        // The small offset of 0.000001 brings the depth of a point at infinity to 0.999999 after
        // the divide by w, just inside the far plane, so the sky isn't clipped.
        expected[10] = -0.999999F;
        expected[11] = -1.0F;
        expected[14] = -1.999999F * 0.005F;
        for (int element = 0; element < 16; ++element)
            EXPECT_FLOAT_EQ(p[element], expected[element]) << element;
        const Matrix4x4f& w = m_Device.worldMatrices.front();
        // The cube is scaled by the far distance of 200 and, by elements 12 to 14, centred on the
        // camera, so it moves along with it.
        EXPECT_FLOAT_EQ(w[0], 200.0F);
        EXPECT_FLOAT_EQ(w[5], 200.0F);
        EXPECT_FLOAT_EQ(w[10], 200.0F);
        EXPECT_FLOAT_EQ(w[12], 1.0F);
        EXPECT_FLOAT_EQ(w[13], 2.0F);
        EXPECT_FLOAT_EQ(w[14], 3.0F);
        for (int element = 0; element < 16; ++element)
            EXPECT_EQ(m_Device.GetProjectionMatrix()[element], before[element]) << element;
    }
}

TEST_F(RenderLoopTest, ShadowAndLODFadeKeywords)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const char* const shadows[] = {"SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
                                   "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};
    for (const char* name : shadows)
        keywords.Enable(ShaderKeyword::Create(name));
    // Starts from the opposite of the wanted state, so the call has to switch one keyword on and
    // the other six off.
    keywords.Disable(ShaderKeyword::Create("SHADOWS_OFF"));
    SetNoShadowKeywords();
    for (const char* name : shadows)
        EXPECT_EQ(keywords.IsEnabled(ShaderKeyword::Create(name)), std::string(name) == "SHADOWS_OFF") << name;

    const int lodFade = ShaderKeyword::Create("ENABLE_LOD_FADE");
    // The order of rows matters, since the keyword stays set between calls: on, off, on, off makes
    // each call undo the one before. The switch lies between 0.998 and 0.999, and 0.999 already
    // counts as off.
    const struct
    {
        float fade;
        bool enabled;
    } cases[] = {{0.998F, true}, {0.999F, false}, {0.5F, true}, {0.999F, false}};
    for (const auto& row : cases)
    {
        SetInverseScaleAndLODFade(m_Device, row.fade, 0.25F);
        EXPECT_EQ(keywords.IsEnabled(lodFade), row.enabled) << row.fade;
        const Vector4f& scale = m_Device.GetBuiltinParamValues().vectors[kShaderVecScale];
        // The second argument goes to z and the third to w, whether or not the keyword is on.
        EXPECT_EQ(scale, Vector4f(0.0F, 0.0F, row.fade, 0.25F));
    }
}
} // namespace

namespace
{
// The visible lights are collected once per camera from the level's render
// settings: open while both lists draw, closed after.
TEST_F(RenderLoopTest, VisibleLightsAreCollectedAroundBothLists)
{
    // Kept so that the earlier manager, which may be null, can be put back at the end.
    GameManager* previous = GetGameManagerIfExists(ManagerContext::kRenderSettings);
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kRenderSettings, settings);
    // Static so that the lambda below reaches it without a capture. It outlives the test, hence
    // the clear before use.
    static std::vector<std::string> states;
    states.clear();
    // Stands in for the forward loop and notes, at the moment each list would draw, whether the
    // light registry is open.
    GetRenderLoopHooks().forward = [](RenderLoop&, RenderObjectEntries&, bool opaque, bool)
    {
        const LightRegistry& registry = GetRenderSettings().GetLightRegistry();
        states.push_back(std::string(opaque ? "opaque " : "transparent ") +
                         (registry.IsCollecting() ? "collecting" : "closed"));
    };
    PlaceWithQueues("Both", Vector3f(0.0F, 0.0F, 5.0F), {2000, 3000});
    Run(Camera::kRenderingPathForward);
    EXPECT_EQ(states, (std::vector<std::string>{"opaque collecting", "transparent collecting"}));
    EXPECT_FALSE(settings->GetLightRegistry().IsCollecting());
    // The earlier manager goes back before the settings are destroyed, so the manager slot doesn't
    // point at a dead object.
    SetGameManager(ManagerContext::kRenderSettings, previous);
    DestroySingleObject(settings);
}
} // namespace
