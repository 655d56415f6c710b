/*
 * Checks a renderer's life in the scene, its stored form, its placement and its materials, mostly
 * through a test renderer on a placed game object. A change of state queues the renderer,
 * Renderer::UpdateAllRenderers turns the queue into scene nodes, and a camera render refreshes
 * moved boxes and sends visibility messages, so the tests depend on that order of calls. Leaving
 * the scene needs no pass. The material tests add their own graphics device, script mapper and
 * shader, which have to be in place before a material is made and are taken down in reverse.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Orvex::Material;

// Reads into a renderer on no game object: the stored game-object reference
// is cleared first.
void ReadRenderer(Renderer& renderer, std::vector<UInt8> bytes)
{
    // The reference fills the first 8 bytes, so the buffer must hold at least that many. The
    // vector is taken by value, which leaves the caller's bytes intact for later comparison.
    std::fill(bytes.begin(), bytes.begin() + 8, UInt8(0));
    ReadObjectBytes(renderer, bytes);
}

class RendererTest : public testing::Test, public SceneTestBase
{
};

// Membership ---------------------------------------------------------------------------

struct MembershipCase
{
    // The three inputs are independent, and one false value is enough to keep the renderer out of
    // the scene.
    bool enabled;
    bool visibleSwitch;
    bool active;
};

class RendererMembershipTest : public RendererTest, public testing::WithParamInterface<MembershipCase>
{
};

// Runs one update pass for each combination and compares both the renderer's handle and the
// scene's node count, so a node left behind without a handle would also show.
TEST_P(RendererMembershipTest, InTheSceneAfterTheUpdatePassExactlyWhenEnabledShownAndActive)
{
    const MembershipCase& param = GetParam();
    PlacedRenderer placed = Place("Box", Vector3f(0, 0, 0));
    placed.renderer->SetEnabled(param.enabled);
    placed.renderer->SetVisible(param.visibleSwitch);
    // Deactivation comes before the pass, so an inactive case tests refusal to enter rather than
    // removal of an existing node.
    if (!param.active)
        placed.gameObject->Deactivate(Orvex::kNormalDeactivate);
    Renderer::UpdateAllRenderers();
    const bool expected = param.enabled && param.visibleSwitch && param.active;
    EXPECT_EQ(placed.renderer->GetSceneHandle() != kInvalidSceneHandle, expected);
    EXPECT_EQ(Scene().GetRendererNodeCount(), expected ? 1 : 0);
    // The pass empties the queue for refused renderers too; being off the list does not mean being
    // in the scene.
    EXPECT_FALSE(placed.renderer->IsInUpdateList());
}

// All eight combinations are listed; only the first, with three true values, expects a node.
INSTANTIATE_TEST_SUITE_P(EveryCombination, RendererMembershipTest,
                         testing::Values(MembershipCase{true, true, true}, MembershipCase{true, true, false},
                                         MembershipCase{true, false, true}, MembershipCase{true, false, false},
                                         MembershipCase{false, true, true}, MembershipCase{false, true, false},
                                         MembershipCase{false, false, true}, MembershipCase{false, false, false}));

// The game object starts inactive, so adding the component and running a pass gives no handle.
// Activation then only queues the renderer, and the handle appears with the following pass.
TEST_F(RendererTest, EnteringWaitsForTheUpdatePassAndActivationQueuesTheRenderer)
{
    Orvex::GameObject* gameObject = MakeGameObject("Late", false);
    Track(gameObject);
    TestRenderer* renderer = AddTestRenderer(*gameObject);
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(renderer->GetSceneHandle(), kInvalidSceneHandle);

    gameObject->Activate();
    EXPECT_TRUE(renderer->IsInUpdateList());
    EXPECT_EQ(renderer->GetSceneHandle(), kInvalidSceneHandle);
    Renderer::UpdateAllRenderers();
    // The scene was empty, so the first handle is 0. Handles serve as node indices in the lookups
    // below, which is why this is an assertion that stops the test.
    ASSERT_EQ(renderer->GetSceneHandle(), 0);
    // The node carries the renderer, its layer and its world box.
    EXPECT_EQ(Scene().GetRendererNode(0).renderer, static_cast<BaseRenderer*>(renderer));
    EXPECT_EQ(Scene().GetRendererAABB(0), renderer->GetTransformInfo().worldAABB);
}

// Entering the scene waits for a pass, but leaving does not: no update or render stands between
// SetEnabled(false) and the checks.
TEST_F(RendererTest, DisablingAVisibleRendererSendsOnBecameInvisibleAtOnce)
{
    PlacedRenderer placed = Place("Crate", Vector3f(0, 0, -5));
    Renderer::UpdateAllRenderers();
    // The culling box spans z from -100 to 0, so the crate at z = -5 lies inside and becomes
    // visible. Without this render there would be no visible state to lose.
    RenderCamera(MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0)));
    ASSERT_TRUE(placed.renderer->IsVisibleInScene());
    ASSERT_EQ(VisibilityLog(), (std::vector<std::string>{"Crate OnBecameVisible"}));

    placed.renderer->SetEnabled(false);
    EXPECT_EQ(VisibilityLog(), (std::vector<std::string>{"Crate OnBecameVisible", "Crate OnBecameInvisible"}));
    EXPECT_EQ(placed.renderer->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 0);
}

// A pass that meets a locked scene still uses up the renderer's place in the queue. Unlocking
// alone therefore brings nothing back, and a second pass finds nothing to do.
TEST_F(RendererTest, ALockedSceneGivesNoHandleAndTheRendererWaitsUntilQueuedAgain)
{
    PlacedRenderer placed = Place("Late", Vector3f(0, 0, 0));
    Scene().LockAddRemove(true);
    Renderer::UpdateAllRenderers();
    Scene().LockAddRemove(false);
    EXPECT_EQ(placed.renderer->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_FALSE(placed.renderer->IsInUpdateList());
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(placed.renderer->GetSceneHandle(), kInvalidSceneHandle);

    // The switch was already on, yet setting it again queues the renderer, and that is enough for
    // the next pass to add it.
    placed.renderer->SetVisible(true);
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(placed.renderer->GetSceneHandle(), 0);
}

// Follows two kinds of change to an existing node: a move is deferred through a dirty queue, while
// a layer change is written straight through.
TEST_F(RendererTest, MovesAndLayerChangesReachTheNode)
{
    PlacedRenderer placed = Place("Mover", Vector3f(0, 0, 0));
    Renderer::UpdateAllRenderers();
    GetTransform(*placed.gameObject).SetPosition(Vector3f(3, 0, 0));
    // The box is refreshed before the next cull, not at once.
    EXPECT_EQ(Scene().GetRendererAABB(0).GetCenter(), Vector3f(0, 0, 0));
    // The move marks the node as queued while its box still has the old centre. The render below
    // recomputes the box and clears the mark.
    EXPECT_EQ(Scene().GetRendererNode(0).dirtyQueued, 1);
    RenderCamera(MakeBoxCullingParameters(Vector3f(-10, -10, -10), Vector3f(10, 10, 10)));
    EXPECT_EQ(Scene().GetRendererAABB(0).GetCenter(), Vector3f(3, 0, 0));
    EXPECT_EQ(Scene().GetRendererNode(0).dirtyQueued, 0);

    placed.gameObject->SetLayer(9);
    EXPECT_EQ(Scene().GetRendererNode(0).layer, 9);
}

// The flag on the node follows the message mask passed to the renderer. It changes at once,
// without another update pass.
TEST_F(RendererTest, UpdateSceneInfoRecordsWhetherTheGameObjectWantsOnWillRenderObject)
{
    PlacedRenderer placed = Place("Plain", Vector3f(0, 0, 0));
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(Scene().GetRendererNode(0).needsWillRenderObject, 0);
    placed.renderer->SupportedMessagesDidChange(Orvex::kHasOnWillRenderObject);
    EXPECT_EQ(Scene().GetRendererNode(0).needsWillRenderObject, 1);
    EXPECT_EQ(Scene().GetRendererNode(0).lodIndexMask, 0u);
}

// Lightmap index --------------------------------------------------------------------------

struct LightmapCase
{
    // The index passed to SetLightmapIndex; it is an int, so it can lie outside what the stored
    // byte holds.
    int set;
    UInt8 stored;
    // What the getter returns as an int: the byte 255 reads back as -1, and other bytes read back
    // as themselves.
    int readBack;
    // False for 254 as well as 255, although 254 is a valid index that reads back unchanged.
    bool lightmapped;
    bool error;
};

class RendererLightmapTest : public RendererTest, public testing::WithParamInterface<LightmapCase>
{
};

TEST_P(RendererLightmapTest, StoresAByteAndRefusesIndicesOutsideTheRange)
{
    const LightmapCase& param = GetParam();
    PlacedRenderer placed = Place("Lit", Vector3f(0, 0, 0));
    // Starting from 7 shows that a refused index replaces the earlier value with 255 instead of
    // leaving it in place.
    placed.renderer->SetLightmapIndex(7);
    LogCapture log;
    placed.renderer->SetLightmapIndex(param.set);
    EXPECT_EQ(placed.renderer->GetLightmapIndexByte(), param.stored);
    EXPECT_EQ(placed.renderer->GetLightmapIndex(), param.readBack);
    EXPECT_EQ(placed.renderer->IsLightmappedForRendering(), param.lightmapped);
    EXPECT_EQ(log.Count("Lightmap index must be less than 256"), param.error ? 1 : 0);
    // The total count also rules out messages with another text, which the count by text above
    // would miss.
    EXPECT_EQ(log.Entries().size(), param.error ? 1u : 0u);
}

// The cases sit on both sides of each limit. 300 and -2 are refused with an error and stored as
// 255; plain truncation to a byte would have given 44 and 254. Passing -1 or 255 gives the same
// stored byte without an error.
INSTANTIATE_TEST_SUITE_P(Indices, RendererLightmapTest,
                         testing::Values(LightmapCase{-1, 255, -1, false, false}, LightmapCase{0, 0, 0, true, false},
                                         LightmapCase{253, 253, 253, true, false},
                                         LightmapCase{254, 254, 254, false, false},
                                         LightmapCase{255, 255, -1, false, false},
                                         LightmapCase{300, 255, -1, false, true},
                                         LightmapCase{-2, 255, -1, false, true}));

// Materials and subsets ----------------------------------------------------------------------

TEST_F(RendererTest, SubsetIndicesFollowTheMaterialCount)
{
    PlacedRenderer placed = Place("Batched", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndices({5});
    // Growing from 1 to 3 keeps the 5 and gives each new slot its own position as its subset,
    // hence 5, 1, 2. Shrinking below cuts the list from the end.
    renderer.SetMaterialCount(3);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<UInt32>{5, 1, 2}));
    EXPECT_EQ(renderer.GetMaterialArray().size(), 3u);
    EXPECT_EQ(renderer.GetMaterial(2), PPtr<Material>());
    renderer.SetMaterialCount(1);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<UInt32>{5}));

    PlacedRenderer plain = Place("Plain", Vector3f(0, 0, 0));
    plain.renderer->SetMaterialCount(4);
    EXPECT_TRUE(plain.renderer->GetSubsetIndices().empty());
    // Without a subset list, a material's subset is its own index, so slot 3 gives 3.
    EXPECT_EQ(plain.renderer->GetSubsetIndex(3), 3);
}

// Builds stored bytes in which the two lists disagree, a state SetMaterialCount does not produce,
// and checks the reader both before and after CheckConsistency repairs it.
TEST_F(RendererTest, AStoredRendererWithMoreMaterialsThanSubsetIndicesNeverReadsPastTheList)
{
    PlacedRenderer placed = Place("Stored", Vector3f(0, 0, 0));
    placed.renderer->SetMaterialCount(1);
    placed.renderer->SetSubsetIndices({5});
    std::vector<UInt8> bytes = WriteObjectBytes(*placed.renderer);
    // The same form with three (null) materials: the material count is the
    // int after the game object, five booleans' worth and the tiling vector.
    const size_t materialCountAt = 8 + 4 + 16;
    // Offset 28 holds the low byte of the count. The assertion stops the test if the layout has
    // shifted, before the edits below would damage some other field.
    ASSERT_EQ(bytes[materialCountAt], 1);
    bytes[materialCountAt] = 3;
    // Past the 4-byte count and the one existing 8-byte reference, at offset 40, go 16 zero bytes:
    // two more null references, matching the new count of 3.
    bytes.insert(bytes.begin() + long(materialCountAt + 4 + 8), 16, UInt8(0));

    PlacedRenderer copy;
    ObjectHandle<TestRenderer> detached = ProduceForTest<TestRenderer>();
    copy.renderer = detached.get();
    ReadRenderer(*copy.renderer, bytes);
    ASSERT_EQ(copy.renderer->GetMaterialCount(), 3);
    ASSERT_EQ(copy.renderer->GetSubsetIndices().size(), 1u);
    EXPECT_EQ(copy.renderer->GetSubsetIndex(0), 5);
    // The list has one entry, so indices 1 and 2 fall back to the material index itself.
    EXPECT_EQ(copy.renderer->GetSubsetIndex(1), 1);
    EXPECT_EQ(copy.renderer->GetSubsetIndex(2), 2);
    // Extends the list with the same values the fallback gave, so the subset chosen for each
    // material does not change.
    copy.renderer->CheckConsistency();
    EXPECT_EQ(copy.renderer->GetSubsetIndices(), (std::vector<UInt32>{5, 1, 2}));
}

// Checks the form in three ways: its length, a read and rewrite that must give identical bytes,
// and the type tree's names, types and flags in order.
TEST_F(RendererTest, StoredFormRoundTripsWithItsFieldsFlagsAndAlignment)
{
    PlacedRenderer placed = Place("Stored", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndices({4, 7});
    renderer.SetCastShadows(false);
    renderer.SetLightmapIndex(12);
    renderer.SetLightmapTilingOffset(Vector4f(0.5F, 0.25F, 0.125F, 1.0F));
    renderer.SetUseLightProbes(true);
    renderer.SetStaticBatchRoot(&GetTransform(*placed.gameObject));
    const std::vector<UInt8> bytes = WriteObjectBytes(renderer);
    // m_GameObject 8, four bytes, 16, materials 4 + 2 * 8, subsets 4 + 2 * 4,
    // root 8, light probes 1 + 3 padding, anchor 8.
    EXPECT_EQ(bytes.size(), 8u + 4 + 16 + 20 + 12 + 8 + 4 + 8);

    ObjectHandle<TestRenderer> detached = ProduceForTest<TestRenderer>();
    PlacedRenderer copy;
    copy.renderer = detached.get();
    ReadRenderer(*copy.renderer, bytes);
    std::vector<UInt8> withoutGameObject = bytes;
    // The copy was read with its game object cleared and so writes zeros there. The expected bytes
    // need the same 8 zeros, while everything after them must match exactly.
    std::fill(withoutGameObject.begin(), withoutGameObject.begin() + 8, UInt8(0));
    EXPECT_EQ(WriteObjectBytes(*copy.renderer), withoutGameObject);
    EXPECT_FALSE(copy.renderer->GetCastShadows());
    EXPECT_EQ(copy.renderer->GetLightmapIndex(), 12);
    EXPECT_EQ(copy.renderer->GetSubsetIndices(), (std::vector<UInt32>{4, 7}));

    TypeTree tree;
    GenerateTypeTree(renderer, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Renderer");
    struct Row
    {
        const char* name;
        const char* type;
        // The expected meta flags; a negative value means the flags of that row are not compared.
        int flags;
    };
    const Row rows[] = {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", 1},
        {"m_CastShadows", "bool", 0},
        {"m_ReceiveShadows", "bool", 0},
        {"m_LightmapIndex", "UInt8", 1},
        {"m_LightmapTilingOffset", "Vector4f", 1},
        {"m_Materials", "vector", 0},
        {"m_SubsetIndices", "vector", 1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1},
        {"m_UseLightProbes", "bool", kAlignBytesFlag},
        {"m_LightProbeAnchor", "PPtr<Transform>", 0},
    };
    // The sizes must agree before the loop, since it indexes rows by the number of children
    // visited.
    ASSERT_EQ(tree.m_Children.size(), std::size(rows));
    size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const Row& row = rows[index++];
        EXPECT_EQ(child.m_Name, row.name);
        EXPECT_EQ(child.m_Type, row.type) << row.name;
        if (row.flags >= 0)
        {
            // The vector-value bits are masked out first, so a row lists only the remaining flags.
            EXPECT_EQ(child.m_MetaFlag & ~int(kTransferAsVectorValueMask), row.flags) << row.name;
        }
    }
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Materials.Array.data")->m_Type, "PPtr<Material>");
    EXPECT_EQ(FindTypeTreeChild(tree, "m_SubsetIndices.Array.data")->m_Type, "UInt32");
}

// The visit follows the stored order, and the game object's own reference is reported first, ahead
// of the material, root and anchor.
TEST_F(RendererTest, RemappingVisitsTheMaterialsTheBatchRootAndTheAnchorOnly)
{
    PlacedRenderer placed = Place("Remapped", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    renderer.SetMaterialCount(1);
    PPtr<Material> material;
    // The IDs 1000, 2000 and 3000 are arbitrary and distinct, so the result shows which reference
    // was visited and in what order.
    material.SetInstanceID(1000);
    renderer.SetMaterial(material, 0);
    PPtr<Transform> root;
    root.SetInstanceID(2000);
    renderer.SetStaticBatchRoot(root);
    PPtr<Transform> anchor;
    anchor.SetInstanceID(3000);
    renderer.SetLightProbeAnchor(anchor);
    EXPECT_EQ(RemappedReferences(renderer),
              (std::vector<InstanceID>{placed.gameObject->GetInstanceID(), 1000, 2000, 3000}));
}

// Placement --------------------------------------------------------------------------------

struct TransformInfoCase
{
    const char* name;
    Vector3f scale;
    // The inverse of the scale when it is uniform, as 0.5 for a scale of 2; it stays 1 for
    // non-uniform and mirrored scales.
    float invScale;
    // The world matrix is the Transform's full matrix (else without scale).
    bool fullMatrix;
    // The local box carries the residual scale.
    Vector3f localExtent;
};

class RendererTransformInfoTest : public RendererTest, public testing::WithParamInterface<TransformInfoCase>
{
};

// Compares the cached info with values taken from the Transform. Scale must be accounted for once:
// either the world matrix holds it, or the local box does.
TEST_P(RendererTransformInfoTest, UpdateTransformInfoFollowsTheScaleKind)
{
    const TransformInfoCase& param = GetParam();
    PlacedRenderer placed = Place(param.name, Vector3f(1, 2, 3));
    Transform& transform = GetTransform(*placed.gameObject);
    transform.SetLocalScale(param.scale);
    TestRenderer& renderer = *placed.renderer;
    // Marks transform and bounds as dirty. UpdateTransformInfo is then called directly, which is
    // why the flags can still be seen set further down.
    renderer.TransformChanged();
    renderer.UpdateTransformInfo();
    const TransformInfo& info = renderer.GetTransformInfo();

    Matrix4x4f full;
    const int type = transform.GetLocalToWorldMatrix(full);
    EXPECT_EQ(info.transformType, UInt32(type));
    EXPECT_FLOAT_EQ(info.invScale, param.invScale);
    const Matrix4x4f expectedMatrix = param.fullMatrix ? full : transform.GetLocalToWorldMatrixNoScale();
    EXPECT_TRUE(CompareApproximately(info.worldMatrix, expectedMatrix, 1e-5F));
    EXPECT_NEAR(info.localAABB.GetExtent().x, param.localExtent.x, 1e-5F);
    EXPECT_NEAR(info.localAABB.GetExtent().y, param.localExtent.y, 1e-5F);
    EXPECT_NEAR(info.localAABB.GetExtent().z, param.localExtent.z, 1e-5F);
    // The world box is the local bounds through the full matrix in every case.
    AABB expectedWorld;
    TransformAABB(renderer.m_LocalBounds, full, expectedWorld);
    EXPECT_NEAR(info.worldAABB.GetExtent().x, expectedWorld.GetExtent().x, 1e-5F);
    EXPECT_NEAR(info.worldAABB.GetExtent().z, expectedWorld.GetExtent().z, 1e-5F);
    // The local bounds are centred on the origin, so scale and mirroring leave the world centre at
    // the object's position.
    EXPECT_EQ(info.worldAABB.GetCenter(), Vector3f(1, 2, 3));
    // UpdateTransformInfo leaves both flags to its callers.
    EXPECT_TRUE(renderer.IsTransformDirty());
    EXPECT_TRUE(renderer.IsBoundsDirty());
    // This getter is one of the callers that clear the flags after refreshing.
    renderer.GetWorldAABB();
    EXPECT_FALSE(renderer.IsTransformDirty());
    EXPECT_FALSE(renderer.IsBoundsDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RendererTransformInfoTest,
    testing::Values(TransformInfoCase{"Unscaled", Vector3f(1, 1, 1), 1.0F, true, Vector3f(0.5F, 0.5F, 0.5F)},
                    TransformInfoCase{"Uniform", Vector3f(2, 2, 2), 0.5F, true, Vector3f(0.5F, 0.5F, 0.5F)},
                    TransformInfoCase{"NonUniform", Vector3f(1, 2, 3), 1.0F, false, Vector3f(0.5F, 1.0F, 1.5F)},
                    TransformInfoCase{"Mirrored", Vector3f(-1, 1, 1), 1.0F, false, Vector3f(0.5F, 0.5F, 0.5F)}),
    [](const testing::TestParamInfo<TransformInfoCase>& info) { return std::string(info.param.name); });

// The choice depends on the subset list: without one the renderer uses its own Transform, with one
// it uses the batch root, or the shared identity while no root is set.
TEST_F(RendererTest, TheRenderingTransformIsOwnThenBatchRootThenSharedIdentity)
{
    PlacedRenderer placed = Place("Batched", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    EXPECT_EQ(renderer.GetTransformForRendering(), &GetTransform(*placed.gameObject));

    Renderer::CreateSharedIdentityTransform();
    Transform* identity = Renderer::GetSharedIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->GetHideFlags(), 13);
    // Holding any subset index marks the renderer as batched, even the index 0 that it would use
    // anyway.
    renderer.SetSubsetIndices({0});
    EXPECT_EQ(renderer.GetTransformForRendering(), identity);
    Orvex::GameObject* rootObject = MakeGameObject("Root");
    Track(rootObject);
    renderer.SetStaticBatchRoot(&GetTransform(*rootObject));
    EXPECT_EQ(renderer.GetTransformForRendering(), &GetTransform(*rootObject));
    Renderer::DestroySharedIdentityTransform();
    EXPECT_EQ(Renderer::GetSharedIdentityTransform(), nullptr);
    // Engine start-up and shutdown reach these through their slots.
    EXPECT_EQ(GetEngineSeams().createRendererIdentityTransform, &Renderer::CreateSharedIdentityTransform);
    EXPECT_EQ(GetEngineSeams().destroyRendererIdentityTransform, &Renderer::DestroySharedIdentityTransform);
    EXPECT_EQ(GetPlayerLoopSeams().updateAllRenderers, &Renderer::UpdateAllRenderers);
}

// The order of preference is the anchor, then the box passed in, then the renderer's own world
// box.
TEST_F(RendererTest, LightProbesAreSampledAtTheAnchorTheGivenBoxOrAFiniteOwnBox)
{
    PlacedRenderer placed = Place("Probed", Vector3f(4, 0, 0));
    TestRenderer& renderer = *placed.renderer;
    EXPECT_EQ(Renderer::GetLightProbeSamplePosition(renderer, nullptr), Vector3f(4, 0, 0));
    TransformInfo info;
    info.worldAABB = AABB(Vector3f(7, 8, 9), Vector3f(1, 1, 1));
    EXPECT_EQ(Renderer::GetLightProbeSamplePosition(renderer, &info), Vector3f(7, 8, 9));

    renderer.m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(std::numeric_limits<float>::infinity(), 1, 1));
    // The bounds were written directly to the field, so the cached world box must be marked stale
    // before it is read again. With an infinite extent the result is the origin, not the object's
    // position at x = 4.
    renderer.BoundsChanged();
    EXPECT_EQ(Renderer::GetLightProbeSamplePosition(renderer, nullptr), Vector3f(0, 0, 0));

    Orvex::GameObject* anchor = MakeGameObject("Anchor");
    Track(anchor);
    GetTransform(*anchor).SetPosition(Vector3f(-2, 5, 1));
    renderer.SetLightProbeAnchor(&GetTransform(*anchor));
    // The same info is passed as before, which shows that the anchor wins over a given box.
    EXPECT_EQ(Renderer::GetLightProbeSamplePosition(renderer, &info), Vector3f(-2, 5, 1));
}

// Goes through the sources in order on one object, then tries an object that has neither.
TEST_F(RendererTest, LocalBoundsComeFromTheRendererTheMeshFilterOrNothing)
{
    // With a renderer: its bounds in the game object's own space.
    PlacedRenderer placed = Place("Scaled", Vector3f(5, 0, 0));
    GetTransform(*placed.gameObject).SetLocalScale(Vector3f(1, 2, 3));
    placed.renderer->m_LocalBounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3));
    AABB box;
    EXPECT_TRUE(CalculateLocalAABB(*placed.gameObject, box));
    // The cached local box would carry the scale (1, 2, 3), giving a centre y of 2 and extents 1,
    // 4 and 9. The result has to be free of it: centre y 1 and extents 1, 2 and 3.
    EXPECT_NEAR(box.GetCenter().y, 1.0F, 1e-5F);
    EXPECT_NEAR(box.GetExtent().x, 1.0F, 1e-5F);
    EXPECT_NEAR(box.GetExtent().y, 2.0F, 1e-5F);
    EXPECT_NEAR(box.GetExtent().z, 3.0F, 1e-5F);
    EXPECT_FALSE(placed.renderer->IsTransformDirty());

    // A hidden renderer does not count; the mesh filter's mesh does.
    placed.renderer->SetVisible(false);
    MeshFilter* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(*placed.gameObject, kClassIDMeshFilter, nullptr, nullptr));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[] = {{-1, 0, 0}, {3, 2, 0}, {0, 0, 4}};
    mesh->SetVertices(positions, 3);
    filter->SetSharedMesh(mesh);
    EXPECT_TRUE(CalculateLocalAABB(*placed.gameObject, box));
    // The mesh's box is returned as it stands, untouched by the object's scale.
    EXPECT_EQ(box, mesh->GetLocalAABB());

    // Neither.
    Orvex::GameObject* empty = MakeGameObject("Empty");
    Track(empty);
    // The box is filled with non-zero values first, so the check below proves that a failed call
    // resets it.
    box = AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(CalculateLocalAABB(*empty, box));
    EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    DestroySingleObject(mesh);
}

// Materials through the shader road --------------------------------------------------------

class RendererMaterialTest : public RendererTest
{
protected:
    // The device is swapped and the mapper registered before the shader is made, and the material
    // comes last because it is built from the shader.
    RendererMaterialTest()
    {
        m_Previous = SetGfxDevice(&m_Device);
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        // The pass reads _Color but not _Glow. The custom property test relies on this difference.
        m_Shader->SetScript("Shader \"Tint\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Glow (\"G\", Float) "
                            "= 0 } SubShader { Pass { Color [_Color] } } }");
        m_Material = Material::CreateMaterial(m_Shader, 0);
    }
    // Users go before what they use: instances, then the material, then its shader. The mapper's
    // slot is cleared before the mapper is destroyed, so it does not point at a dead object.
    ~RendererMaterialTest() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Shader::Cleanup();
        // Restored last, so that the graphics objects above are destroyed while the device they
        // were made under is still current.
        SetGfxDevice(m_Previous);
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    // Material instances made inside test bodies. The destructor destroys them, so a test that
    // stops at a later assertion does not leak them.
    std::vector<Object*> m_Made;
};

TEST_F(RendererMaterialTest, CustomPropertiesAreWrittenIntoTheMaterialItself)
{
    PlacedRenderer placed = Place("Tinted", Vector3f(0, 0, 0));
    TestRenderer& renderer = *placed.renderer;
    // With no property block set there is nothing to apply, and the call reports false.
    EXPECT_FALSE(renderer.ApplyCustomProperties(*m_Material, m_Shader, 0));

    CustomPropertyBlock* block = new CustomPropertyBlock();
    // One flat array serves all entries, and each entry gives its starting offset: the vector
    // takes elements 0 to 3 and the float takes element 4.
    block->values = {0.25F, 0.5F, 0.75F, 1.0F, 9.0F};
    block->entries.push_back({FastPropertyName("_Color"), CustomPropertyBlock::kVector, 0});
    // Not referenced by the pass: left alone.
    block->entries.push_back({FastPropertyName("_Glow"), CustomPropertyBlock::kFloat, 4});
    renderer.SetCustomPropertiesForTests(block);
    EXPECT_TRUE(renderer.ApplyCustomProperties(*m_Material, m_Shader, 0));
    const Vector4f color = m_Material->GetProperties().GetVectorValue(FastPropertyName("_Color"));
    EXPECT_EQ(color, Vector4f(0.25F, 0.5F, 0.75F, 1.0F));
    // Still the shader's default of 0 rather than the block's 9, although the call above returned
    // true.
    EXPECT_EQ(m_Material->GetProperties().GetFloatValue(FastPropertyName("_Glow")), 0.0F);
}

// The first call copies the shared material and puts the copy into the slot. The second finds an
// instance there and returns it instead of copying again.
TEST_F(RendererMaterialTest, AnInstantiatedMaterialIsMadeOnceAndStoredAtItsIndex)
{
    PlacedRenderer placed = Place("Owner", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Material, 0);
    Material* instance = renderer.GetAndAssignInstantiatedMaterial(0, true);
    ASSERT_NE(instance, nullptr);
    m_Made.push_back(instance);
    EXPECT_NE(instance, m_Material);
    EXPECT_EQ(renderer.GetMaterial(0), PPtr<Material>(instance));
    EXPECT_EQ(renderer.GetAndAssignInstantiatedMaterial(0, true), instance);
}

TEST_F(RendererMaterialTest, AnIndexPastTheListGrowsItWithAnInstanceOfTheDefaultMaterial)
{
    // An empty slot stands for the built-in "Default-Diffuse.mat": its instance is stored at the asked index and the
    // slots before it are left empty.
    PathNamePersistentManager persistentManager(0, 2);
    const InstanceID builtinID = GetBuiltinResourceManager().RegisterResource(10302, "Default-Diffuse.mat", "Material");
    ASSERT_NE(builtinID, 0);
    // Produced under the registered ID, so a lookup of the built-in resource by that ID finds this
    // object.
    auto* builtin =
        static_cast<Material*>(Object::Produce(kClassIDMaterial, builtinID, kMemBaseObject, kCreateObjectDefault));
    builtin->SetName("Default-Diffuse");
    builtin->SetShader(m_Shader);

    PlacedRenderer placed = Place("Grows", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Material, 0);
    // The list has one entry, so index 2 grows it to three. Slot 0 keeps its material and slot 1
    // becomes a null reference.
    Material* instance = renderer.GetAndAssignInstantiatedMaterial(2, true);
    ASSERT_NE(instance, nullptr);
    m_Made.push_back(instance);
    EXPECT_STREQ(instance->GetName(), "Default-Diffuse (Instance)");
    ASSERT_EQ(renderer.GetMaterialCount(), 3);
    EXPECT_EQ(renderer.GetMaterial(0), PPtr<Material>(m_Material));
    EXPECT_EQ(renderer.GetMaterial(1), PPtr<Material>());
    EXPECT_EQ(renderer.GetMaterial(2), PPtr<Material>(instance));
    // A negative index gives null even though creation is allowed.
    EXPECT_EQ(renderer.GetAndAssignInstantiatedMaterial(-1, true), nullptr);
    // Destroyed here because the fixture does not know it, and before the fixture destroys the
    // shader it uses.
    DestroySingleObject(builtin);
}
} // namespace
