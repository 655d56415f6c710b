/*
 * Checks which mesh a MeshRenderer draws, how neighbouring instances are joined into batches or
 * drawn singly, which bounds it reports and how it follows changes to its mesh. The draw tests
 * send instances through RenderMultiple or a BatchRenderer and compare the strings that m_Device
 * has recorded in its events. That list keeps growing, so it has to be cleared before a draw whose
 * events are compared in full, and meshes are uploaded beforehand. The remaining tests change a
 * mesh, a Transform or a MeshFilter and then look at the renderer or its scene entry.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Filters/MeshRenderer/MeshRendererTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Events = std::vector<std::string>;

// The events print the transform type as a number: kNoScale appears as 1 in "matrix 1", and
// kMirrored, which adds one more flag, as 9 in "matrix 9".
constexpr int kNoScale = kNoScaleTransform;
constexpr int kMirrored = kNoScaleTransform | kOddNegativeScaleTransform;

// Ready and Draw both use m_Channels, so the upload made by the first covers the channels that the
// second asks for. Changing m_Channels between the two calls would break that.
class MeshRendererTest : public ::testing::Test, public MeshRendererTestBase
{
protected:
    // One instance to draw, without ownership of the renderer. The transform type is passed on as
    // given and is not worked out from the renderer's Transform, so a case can name whichever type
    // it wants to test.
    struct Instance
    {
        MeshRenderer* renderer;
        int subset;
        int transformType;
    };

    // Draws the instances in the given order and returns a copy of the events, so a later Draw can
    // clear the device's list without changing an earlier result. The order is part of the input,
    // because runs are formed from neighbours.
    Events Draw(const std::vector<Instance>& instances)
    {
        std::vector<BatchInstanceData> data;
        for (const Instance& instance : instances)
            data.push_back(BatchInstanceData{Matrix4x4f(), instance.renderer, instance.subset, instance.transformType});
        m_Device.events.clear();
        MeshRenderer::RenderMultiple(data.data(), int(data.size()), m_Channels);
        return m_Device.events;
    }

    // Made and uploaded, so that only the draws reach the events.
    MeshRenderer* Ready(MeshRenderer* renderer)
    {
        // A renderer without a mesh gives null here and is returned untouched, so the empty
        // renderers can go through Ready like the others.
        if (Mesh* mesh = renderer->GetMeshUsedForRendering())
        {
            UInt32 missing = 0;
            mesh->GetSharedVBO(m_Channels.GetSourceMap(), missing);
        }
        return renderer;
    }
};

// Quads (two triangles, 4 vertices) in one combined mesh: submesh k over
// vertices 4k..4k+3.
std::vector<std::vector<UInt16>> CombinedQuads(int count)
{
    std::vector<std::vector<UInt16>> subMeshes;
    for (int k = 0; k < count; ++k)
    {
        // Braced lists reject narrowing from int, hence the UInt16 casts. The mesh needs at least
        // 4 * count vertices: CombinedQuads(3) uses vertices 0 to 11, which is why callers make it
        // with 12.
        const UInt16 base = UInt16(4 * k);
        // Both triangles share the diagonal from base to base + 2. For k = 1 the indices are 4, 5,
        // 6, 4, 6, 7.
        subMeshes.push_back({base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)});
    }
    return subMeshes;
}
} // namespace

// Each case lists the complete events, so an extra device call fails it just as a missing one
// does. Runs of two or more appear as a "static+" to "static-" or "dynamic+" to "dynamic-" group
// followed by a fence; a run of one appears as a matrix and a draw.
TEST_F(MeshRendererTest, RunsOfCollectedInstancesDrawAsBatchesOrSingly)
{
    // A static piece is recorded as first vertex, vertex count, byte offset of the first index and
    // index count. Submesh 1 follows six indices of two bytes, which gives "static 4 4 12 6";
    // drawn singly it starts at the same byte, as "draw 12 6 0".
    Mesh* combined = MakeMesh(12, CombinedQuads(3));
    MeshRenderer* s0 = Ready(MakeStaticRenderer(combined, 0));
    MeshRenderer* s1 = Ready(MakeStaticRenderer(combined, 1));
    MeshRenderer* s2 = Ready(MakeStaticRenderer(combined, 2));
    // Strips of 24574 and 24575 indices: two of the first count 24575 +
    // 24577 = 49152 indices, exactly the limit; two of the second 49154.
    Mesh* stripCombined = MakeMesh(4, {CycledIndices(24574, 4), CycledIndices(24575, 4)}, true);
    // The extra indices count towards the limit only, and each recorded piece keeps its own 24574.
    // The closing event counts triangles: a strip of n indices has n - 2, so two strips give 2 *
    // 24572 = 49144.
    MeshRenderer* atLimit = Ready(MakeStaticRenderer(stripCombined, 0));
    MeshRenderer* pastLimit = Ready(MakeStaticRenderer(stripCombined, 1));
    // Two separate meshes of the same shape, so that a batch has to join different meshes and not
    // just repeat one.
    MeshRenderer* small = Ready(MakeRenderer(MakeMesh(4, CombinedQuads(1))));
    MeshRenderer* small2 = Ready(MakeRenderer(MakeMesh(4, CombinedQuads(1))));
    MeshRenderer* none = Ready(MakeRenderer(nullptr));
    MeshRenderer* noSubMesh = Ready(MakeRenderer(MakeMesh(4, {})));
    MeshRenderer* staticNoSubMesh = Ready(MakeStaticRenderer(MakeMesh(4, {}), 0));
    // The high last index stretches the used range to the whole mesh, so a piece counts 300
    // vertices although it has one triangle. Two of them need 600 vertices and (3 + 1) + (3 + 3) =
    // 10 indices.
    MeshRenderer* v300 = Ready(MakeRenderer(MakeMesh(300, {{0, 1, 299}})));
    MeshRenderer* v301 = Ready(MakeRenderer(MakeMesh(301, {{0, 1, 300}})));
    // 15996 indices: two count 15997 + 15999 = 31996; a third passes 32000.
    MeshRenderer* i15996 = Ready(MakeRenderer(MakeMesh(4, {CycledIndices(15996, 3)})));
    // 15999 indices: two would count 32002.
    MeshRenderer* i15999 = Ready(MakeRenderer(MakeMesh(4, {CycledIndices(15999, 3)})));

    // Two quads in one dynamic batch. The opening event asks for 8 vertices and (6 + 1) + (6 + 3)
    // = 16 indices; the closing one gives the transform type, 1, and the 4 triangles.
    const Events smallBatch = {
        "next fence", "dynamic+ 11 8 16 0", "dynamic 0 4 0 6", "dynamic 0 4 0 6", "scale 1", "dynamic- 1 4", "fence"};
    const struct
    {
        const char* name;
        std::vector<Instance> instances;
        Events expected;
    } cases[] = {
        {"three static instances of one combined mesh",
         {{s0, 0, kNoScale}, {s1, 1, kNoScale}, {s2, 2, kNoScale}},
         {"static+ 0", "static 0 4 0 6", "static 4 4 12 6", "static 8 4 24 6", "static- 1 6 0", "fence"}},
        {"one mirrored instance: drawn singly",
         {{s0, 0, kNoScale}, {s1, 1, kMirrored}, {s2, 2, kNoScale}},
         {"matrix 1", "draw 0 6 0", "matrix 9", "draw 12 6 0", "matrix 1", "draw 24 6 0"}},
        {"a static run broken by an instance without a mesh",
         {{s0, 0, kNoScale}, {s1, 1, kNoScale}, {none, 0, kNoScale}, {s2, 2, kNoScale}},
         {"static+ 0", "static 0 4 0 6", "static 4 4 12 6", "static- 1 4 0", "fence", "matrix 1", "draw 24 6 0"}},
        {"a dynamic run broken by an instance without a mesh",
         {{small, 0, kNoScale}, {small2, 0, kNoScale}, {none, 0, kNoScale}, {small, 0, kNoScale}},
         [&]
         {
             Events events = smallBatch;
             // The instance without a mesh has closed the batch, so the last quad is a run of one
             // and is drawn singly.
             events.insert(events.end(), {"matrix 1", "draw 0 6 0"});
             return events;
         }()},
        {"static indices up to 49152 share a run; past it a new run starts",
         {{atLimit, 0, kNoScale}, {atLimit, 0, kNoScale}, {atLimit, 0, kNoScale}},
         {"static+ 1", "static 0 4 0 24574", "static 0 4 0 24574", "static- 1 49144 0", "fence", "matrix 1",
          "draw 0 24574 0"}},
        {"static indices past 49152 draw singly",
         {{pastLimit, 1, kNoScale}, {pastLimit, 1, kNoScale}},
         {"matrix 1", "draw 49148 24575 0", "matrix 1", "draw 49148 24575 0"}},
        {"300 vertices with three channels batch dynamically",
         {{v300, 0, kNoScale}, {v300, 0, kNoScale}},
         {"next fence", "dynamic+ 11 600 10 0", "dynamic 0 300 0 3", "dynamic 0 300 0 3", "scale 1", "dynamic- 1 2",
          "fence"}},
        {"301 vertices draw singly, also after a 300-vertex one",
         {{v301, 0, kNoScale}, {v301, 0, kNoScale}, {v300, 0, kNoScale}, {v301, 0, kNoScale}},
         {"matrix 1", "draw 0 3 0", "matrix 1", "draw 0 3 0", "matrix 1", "draw 0 3 0", "matrix 1", "draw 0 3 0"}},
        {"dynamic indices up to 32000 share a batch; past it a new run starts",
         {{i15996, 0, kNoScale}, {i15996, 0, kNoScale}, {i15996, 0, kNoScale}},
         {"next fence", "dynamic+ 11 6 31996 0", "dynamic 0 3 0 15996", "dynamic 0 3 0 15996", "scale 1",
          "dynamic- 1 10664", "fence", "matrix 1", "draw 0 15996 0"}},
        {"dynamic indices past 32000 draw singly",
         {{i15999, 0, kNoScale}, {i15999, 0, kNoScale}},
         {"matrix 1", "draw 0 15999 0", "matrix 1", "draw 0 15999 0"}},
        {"a uniform scale is drawn as non-uniform; the last instance's type counts",
         {{small, 0, kUniformScaleTransform}, {small2, 0, kUniformScaleTransform}},
         {"next fence", "dynamic+ 11 8 16 0", "dynamic 0 4 0 6", "dynamic 0 4 0 6", "scale 1", "dynamic- 4 4",
          "fence"}},
        {"a mesh without submeshes draws nothing and ends the run",
         {{small, 0, kNoScale},
          {small2, 0, kNoScale},
          {noSubMesh, 0, kNoScale},
          {staticNoSubMesh, 0, kNoScale},
          {small, 0, kNoScale},
          {small2, 0, kNoScale}},
         [&]
         {
             Events events = smallBatch;
             // The two instances in the middle leave no events of their own, yet the quads on
             // either side are not joined across them: two batches of two are expected, not one of
             // four.
             events.insert(events.end(), smallBatch.begin(), smallBatch.end());
             return events;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Draw(c.instances), c.expected) << c.name;

    BuildSettings* settings =
        static_cast<BuildSettings*>(Object::Produce(kClassIDBuildSettings, 0, kMemBaseObject, kCreateObjectDefault));
    // Remembered so that the slot can be put back. Dynamic batching left switched off would change
    // the events of draws made later in the same process.
    GameManager* previous = GetGameManagerIfExists(ManagerContext::kBuildSettings);
    SetGameManager(ManagerContext::kBuildSettings, settings);
    settings->SetEnableDynamicBatchingForTests(false);
    EXPECT_EQ(Draw({{small, 0, kNoScale}, {small2, 0, kNoScale}}),
              (Events{"matrix 1", "draw 0 6 0", "matrix 1", "draw 0 6 0"}))
        << "\"enableDynamicBatching\" off";
    // The first event is enough here: a static run that opens shows that the switch does not reach
    // static batching.
    EXPECT_EQ(Draw({{s0, 0, kNoScale}, {s1, 1, kNoScale}}).front(), "static+ 0") << "static batching stays on";
    // The slot is restored before the settings object is destroyed, so that it does not refer to a
    // destroyed manager in between.
    SetGameManager(ManagerContext::kBuildSettings, previous);
    DestroySingleObject(settings);
}

// Covers the two ways in which BatchRenderer avoids building a batch: drawing inside Add when the
// channels lack positions, and drawing a lone collected instance at Flush with the renderer's own
// properties.
TEST_F(MeshRendererTest, TheCollectorDrawsAtOnceWithoutPositionsAndOneInstanceThroughRender)
{
    MeshRenderer* first = Ready(MakeRenderer(MakeMesh(8, CombinedQuads(2))));
    MeshRenderer* second = Ready(MakeRenderer(MakeMesh(4, CombinedQuads(1))));
    ChannelBinding noPosition;
    // Only normals are bound, which leaves the binding without a position channel.
    noPosition.Bind(kShaderChannelNormal, kVertexCompNormal);
    {
        BatchRenderer batch;
        m_Device.events.clear();
        batch.Add(*first, 1, noPosition, Matrix4x4f(), kNoScale);
        batch.Add(*second, 0, noPosition, Matrix4x4f(), kMirrored);
        EXPECT_EQ(m_Device.events, (Events{"matrix 1", "draw 12 6 0", "matrix 9", "draw 0 6 0"}));
        m_Device.events.clear();
        // Both instances were drawn inside Add. An event at this point would mean that one of them
        // had also been collected and was drawn twice.
        batch.Flush();
        EXPECT_TRUE(m_Device.events.empty());
    }
    {
        BatchRenderer batch;
        m_Device.events.clear();
        batch.Add(*first, 1, m_Channels, Matrix4x4f(), kNoScale);
        EXPECT_TRUE(m_Device.events.empty()) << "collected";
        CustomPropertyBlock* block = new CustomPropertyBlock();
        block->entries.push_back({FastPropertyName("_Color"), CustomPropertyBlock::kVector, 0});
        block->values = {1.0F, 0.0F, 0.0F, 1.0F};
        // Set after Add but before Flush. The "properties 1" event therefore shows that the lone
        // instance takes its custom properties from the renderer when it is drawn, not when it is
        // collected.
        first->SetCustomPropertiesForTests(block);
        batch.Flush();
        EXPECT_EQ(m_Device.events, (Events{"matrix 1", "properties 1", "draw 12 6 0"}));
    }
}

// Follows one scaled copy through its life: none at a uniform scale, built at a non-uniform one,
// kept for tiny changes, rebuilt in place after a mesh edit and destroyed when the scale is
// uniform again. The steps depend on each other's state, so their order matters.
TEST_F(MeshRendererTest, ScaledCopyFollowsTheNonUniformScaleAndTheMesh)
{
    Mesh* mesh = MakeMesh(4, CombinedQuads(1));
    MeshRenderer* renderer = MakeRenderer(mesh);
    Transform& transform = GetTransform(renderer->GetGameObject());
    auto positions = [](Mesh& drawn)
    {
        std::vector<Vector3f> out(drawn.GetVertexCount());
        drawn.GetVertices(out.data());
        return out;
    };

    transform.SetLocalScale(Vector3f(2.0F, 2.0F, 2.0F));
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), mesh) << "uniform scale";
    EXPECT_EQ(renderer->GetScaledMesh(), nullptr);

    transform.SetLocalScale(Vector3f(1.0F, 3.0F, 1.0F));
    Mesh* copy = renderer->GetMeshUsedForRendering();
    ASSERT_NE(copy, mesh);
    EXPECT_EQ(copy, renderer->GetScaledMesh());
    EXPECT_EQ(copy->GetHideFlags(), kHideInHierarchy | kDontSave | kNotEditable);
    // Vertex 3 of the source is (3, 6, 9); a y scale of 3 turns it into (3, 18, 9).
    EXPECT_EQ(positions(*copy)[3], Vector3f(3.0F, 18.0F, 9.0F));
    // The ID is saved while the copy exists. Once the copy is destroyed its pointer must not be
    // used, and only a lookup by ID can show that the object is gone.
    const InstanceID copyID = copy->GetInstanceID();

    // A scale within 0.00001 of the one the copy was built for keeps it as
    // it is; further draws at the same scale reuse it.
    transform.SetLocalScale(Vector3f(1.0F, 3.000004F, 1.0F));
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), copy);
    // The pointer alone would not prove that the copy was left as it is, because a rebuild keeps
    // the same object. Rebuilt at the new scale, y would be 6 * 3.000004 = 18.000024.
    EXPECT_EQ(positions(*copy)[3], Vector3f(3.0F, 18.0F, 9.0F));
    transform.SetLocalPosition(Vector3f(5.0F, 0.0F, 0.0F));
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), copy);

    // A mesh edit rebuilds the copy at the next draw.
    std::vector<Vector3f> moved = positions(*mesh);
    // The edit starts from the source mesh's positions. Taken from the copy, the other vertices
    // would already carry the scale and get it a second time.
    moved[3] = Vector3f(1.0F, 1.0F, 1.0F);
    mesh->SetVertices(moved.data(), int(moved.size()));
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), copy);
    // The rebuild uses the current scale and not the one of the first build. The tolerance of 1e-6
    // is tight enough to tell 3.000004 from 3.
    EXPECT_NEAR(positions(*copy)[3].y, 3.000004F, 1e-6F);

    // Uniform again: the copy is destroyed.
    transform.SetLocalScale(Vector3f(4.0F, 4.0F, 4.0F));
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), mesh);
    EXPECT_EQ(renderer->GetScaledMesh(), nullptr);
    EXPECT_EQ(Object::LookupInstanceID(copyID), nullptr);

    // Statically batched renderers draw the combined mesh as it is, whatever
    // their batch root's scale.
    MeshRenderer* batched = MakeStaticRenderer(mesh, 0);
    transform.SetLocalScale(Vector3f(1.0F, 3.0F, 1.0F));
    // The root is the other renderer's Transform, which has just been given a non-uniform scale
    // again. That scale would call for a copy if the root's scale counted.
    batched->SetStaticBatchRoot(&transform);
    EXPECT_EQ(batched->GetMeshUsedForRendering(), mesh);
    EXPECT_EQ(batched->GetScaledMesh(), nullptr);
    // The scaled copy is drawn in the collector's runs too.
    renderer->GetMeshUsedForRendering();
    // The scale is (1, 3, 1) again, so the call before this one builds a new copy. Its submesh has
    // the same six indices as the source, and a single instance is drawn without a batch.
    EXPECT_EQ(Draw({{renderer, 0, kNonUniformScaleTransform}}), (Events{"matrix 4", "draw 0 6 0"}));
}

TEST_F(MeshRendererTest, LocalBoundsOfOrdinaryAndStaticallyBatchedRenderers)
{
    // Submesh k spans vertices 4k..4k+3, at (i, 2i, 3i).
    Mesh* combined = MakeMesh(12, CombinedQuads(3));
    Mesh* withoutSubMeshes = MakeMesh(4, {});
    // Coordinates grow with the vertex index, so the first vertex is the lower corner and the last
    // the upper one: box(4, 7) runs from (4, 8, 12) to (7, 14, 21).
    auto box = [](float first, float last)
    { return MinMaxAABB(Vector3f(first, 2 * first, 3 * first), Vector3f(last, 2 * last, 3 * last)); };
    const MinMaxAABB zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const struct
    {
        const char* name;
        Mesh* mesh;
        int materials;
        // An empty list means not statically batched. Otherwise entry i belongs to material i, and
        // a material without an entry adds nothing to the bounds. With entries 0 and 2 the box
        // still spans submesh 1, because a union of boxes has no gaps.
        std::vector<UInt32> subsets;
        MinMaxAABB expected;
    } cases[] = {
        {"no mesh", nullptr, 1, {}, zero},
        {"not statically batched: the mesh's bounds", combined, 1, {}, box(0, 11)},
        {"one material: its submesh", combined, 1, {1}, box(4, 7)},
        {"a subset index past the last: the last submesh", combined, 1, {7}, box(8, 11)},
        {"a stored subset index beyond int: the first submesh", combined, 1, {0xFFFFFFFFu}, box(0, 3)},
        {"two materials: the union of their submeshes", combined, 2, {0, 2}, box(0, 11)},
        {"two materials, one subset index stored", combined, 2, {1}, box(4, 7)},
        {"a combined mesh without submeshes", withoutSubMeshes, 2, {0, 1}, zero},
        {"no materials", combined, 0, {1}, zero},
    };
    for (const auto& c : cases)
    {
        MeshRenderer* renderer = MakeRenderer(c.mesh);
        renderer->SetMaterialCount(c.materials);
        renderer->SetSubsetIndices(c.subsets);
        // Has to follow the setters, since the bounds are worked out from the mesh, the material
        // count and the subset indices as they are at this call.
        renderer->UpdateLocalAABB();
        const AABB& bounds = renderer->GetTransformInfo().localAABB;
        EXPECT_EQ(bounds.GetMin(), c.expected.GetMin()) << c.name;
        EXPECT_EQ(bounds.GetMax(), c.expected.GetMax()) << c.name;
    }
}

TEST_F(MeshRendererTest, MeshMessagesReachTheSceneAndADestroyedMeshIsForgotten)
{
    Mesh* mesh = MakeMesh(4, CombinedQuads(1));
    MeshRenderer* renderer = Ready(MakeRenderer(mesh));
    // The renderer gets its scene handle in this update, and the checks below look up its bounds
    // by that handle.
    Renderer::UpdateAllRenderers();
    const SceneHandle handle = renderer->GetSceneHandle();
    ASSERT_NE(handle, kInvalidSceneHandle);
    const CullingParameters params = MakeBoxCullingParameters(Vector3f(-100, -100, -100), Vector3f(100, 100, 100));
    const AABB moved(Vector3f(5.0F, 0.0F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F));
    // Differs from the first box in centre and extent, so the second case cannot pass on bounds
    // left over from the first.
    const AABB movedAgain(Vector3f(-5.0F, 0.0F, 0.0F), Vector3f(2.0F, 1.0F, 1.0F));
    const struct
    {
        const char* message;
        std::function<void()> change;
        AABB expected;
    } cases[] = {
        {"OnDidModifyMesh",
         [&]
         {
             // The bounds change silently; the vertex edit sends the message.
             mesh->SetLocalAABB(moved);
             std::vector<Vector3f> positions(mesh->GetVertexCount());
             mesh->GetVertices(positions.data());
             // Writing the same positions back is enough to send the message. The expected result
             // is still the box set above, so the edit must not recompute the bounds from the
             // vertices.
             mesh->SetVertices(positions.data(), int(positions.size()));
         },
         moved},
        {"OnDidModifyMeshBounds", [&] { mesh->SetBounds(movedAgain); }, movedAgain},
    };
    for (const auto& c : cases)
    {
        c.change();
        // The scene entry is read only after this call, because the changed bounds reach the scene
        // while rendering.
        RenderCamera(params);
        EXPECT_EQ(Scene().GetRendererAABB(handle).GetCenter(), c.expected.GetCenter()) << c.message;
        EXPECT_EQ(Scene().GetRendererAABB(handle).GetExtent(), c.expected.GetExtent()) << c.message;
    }

    const InstanceID meshID = mesh->GetInstanceID();
    DestroySingleObject(mesh);
    ASSERT_EQ(Object::LookupInstanceID(meshID), nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), nullptr);
    EXPECT_EQ(renderer->GetStaticBatchMeshID(), 0);
    // Two instances would be enough for a run, so this covers the collector's path; the direct
    // Render call below covers the other one.
    EXPECT_TRUE(Draw({{renderer, 0, kNoScale}, {renderer, 0, kNoScale}}).empty());
    m_Device.events.clear();
    renderer->Render(0, &m_Channels);
    EXPECT_TRUE(m_Device.events.empty());
}

TEST_F(MeshRendererTest, TheFilterHandsItsMeshOverAndTheRendererFollowsIt)
{
    Mesh* first = MakeMesh(4, CombinedQuads(1));
    Mesh* second = MakeMesh(4, CombinedQuads(1));
    Orvex::GameObject* gameObject = MakeGameObject("Filtered");
    Track(gameObject);
    MeshFilter* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(*gameObject, kClassIDMeshFilter, nullptr, nullptr));
    filter->SetSharedMesh(first);
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(AddComponentUnchecked(*gameObject, kClassIDMeshRenderer, nullptr, nullptr));
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(first)) << "added after the filter got its mesh";
    EXPECT_EQ(renderer->GetCachedMesh(), first);

    filter->SetSharedMesh(second);
    EXPECT_EQ(renderer->GetCachedMesh(), second);
    // Clears what the mesh change has marked, so that the checks below see only the effect of the
    // calls after it.
    renderer->ClearDirtyFlags();
    renderer->SetSharedMesh(second);
    EXPECT_FALSE(renderer->IsBoundsDirty()) << "the cached mesh again: nothing happens";
    // The old mesh comes before the new one on purpose: once the second mesh's message has marked
    // the bounds dirty, a wrong message from the first could no longer be noticed.
    first->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_FALSE(renderer->IsBoundsDirty()) << "left the old mesh's users";
    second->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_TRUE(renderer->IsBoundsDirty()) << "joined the new mesh's users";

    // A destroyed renderer leaves the user list (a later message would reach
    // freed memory).
    DestroyObjectImmediate(gameObject, true);
    second->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(2, 2, 2)));
}
