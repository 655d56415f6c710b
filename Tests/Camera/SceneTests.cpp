/*
 * Drives a scene through a fixture that places renderers, runs camera rounds and records the
 * visibility messages they receive. Most tests read the scene back through node handles,
 * visibility bytes and the list of waiting removals, because removing or reordering a node changes
 * what a handle stands for. The occlusion tests swap in a scripted kit that decodes a tiny blob,
 * answers queries from preset fields and logs the calls made to it. Stored scenes are built byte
 * by byte and fed through the normal read path. Kit data has to be released while the kit that
 * made it is still installed, so those tests load an empty scene before they take the kit away.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// The scripted kit's data: a blob "S", static object count, their user
// indices, gate count, then anything.
struct OcclusionData
{
    // The whole blob is kept, including bytes after the gate count, so that writing the scene
    // returns exactly what was read.
    std::vector<UInt8> bytes;
    std::vector<int> userIndices;
    int gateCount = 0;
};
// Holds the address of the data it was created from, not a copy.
struct OcclusionQuery
{
    OcclusionData* data = nullptr;
};

namespace
{
using Orvex::GameObject;

// Stands in for a real occlusion library. Tests set the public fields to choose the answers and
// read the log to check the order of calls.
class ScriptedOcclusionKit : public OcclusionKit
{
public:
    OcclusionData* CreateData(const UInt8* bytes, size_t size) override
    {
        log.push_back("create");
        // The first test guards the read of bytes[1], which the third one needs. With a static
        // count of 2 the blob must hold at least 2 + 2 + 1 = 5 bytes: the tag, the count, two user
        // indices and the gate count. A blob that fails gives null, but the log still shows
        // "create".
        if (size < 3 || bytes[0] != 'S' || size < size_t(2 + bytes[1] + 1))
            return nullptr;
        OcclusionData* data = new OcclusionData();
        data->bytes.assign(bytes, bytes + size);
        for (int index = 0; index < bytes[1]; ++index)
            data->userIndices.push_back(bytes[2 + index]);
        // The gate count sits right after the user indices. In {'S', 2, 0, 1, 0, 42} it is
        // bytes[4], which is 0, and the 42 is an extra byte that is not interpreted.
        data->gateCount = bytes[2 + bytes[1]];
        return data;
    }
    void ReleaseData(OcclusionData* data) override
    {
        log.push_back("release");
        delete data;
    }
    size_t GetDataSize(const OcclusionData& data) override { return data.bytes.size(); }
    // The caller must provide at least GetDataSize bytes at out.
    void GetDataBytes(const OcclusionData& data, UInt8* out) override
    {
        std::copy(data.bytes.begin(), data.bytes.end(), out);
    }
    int GetStaticObjectCount(const OcclusionData& data) override { return int(data.userIndices.size()); }
    int GetStaticObjectUserIndex(const OcclusionData& data, int object) override
    {
        return data.userIndices[size_t(object)];
    }
    int GetGateCount(const OcclusionData& data) override { return data.gateCount; }
    // Gate i maps to stored portal i, whatever the number of portals actually stored.
    int GetGateUserIndex(const OcclusionData&, int gate) override { return gate; }
    // One byte per gate.
    size_t GetGateBlockSize(const OcclusionData& data) override { return size_t(data.gateCount); }
    // The query is a plain heap object that DestroyQuery deletes.
    OcclusionQuery* CreateQuery(OcclusionData& data) override { return new OcclusionQuery{&data}; }
    void DestroyQuery(OcclusionQuery* query) override { delete query; }
    // Remembered so that a test can compare it with the block the scene reports and look at its
    // bytes.
    void AttachGateBlock(OcclusionQuery&, void* block) override { gateBlock = block; }
    // Logs only and leaves the block alone, so zeros found in the block come from the scene and
    // not from this kit.
    void SetGateState(void*, int, bool) override { log.push_back("gate"); }
    void SetCamera(OcclusionQuery&, const Plane*, int extraPlaneCount, const Matrix4x4f&, const Vector3f&) override
    {
        // Logs just the number of planes beyond the standard set, which is how a test sees that a
        // seventh plane was passed on.
        log.push_back("camera " + std::to_string(extraPlaneCount));
    }
    void AttachWorkingBlock(OcclusionQuery&, void* block, size_t size) override
    {
        // A null block is left out of the log, so the expected sequences list real blocks only.
        if (block != nullptr)
            log.push_back("working block " + std::to_string(size));
    }
    int QueryVisibleStaticObjects(OcclusionQuery&, UInt32 mode, int* results, int capacity,
                                  bool& needsFrustumTest) override
    {
        log.push_back("query " + std::to_string(mode));
        // Tells the scene whether the static objects reported here still have to pass its own
        // frustum test.
        needsFrustumTest = needsFrustum;
        int count = 0;
        for (int object : visibleStatic)
        {
            // Objects beyond the capacity are dropped, so the results array is not overrun and the
            // returned count never exceeds the capacity.
            if (count < capacity)
                results[count++] = object;
        }
        return count;
    }
    bool IsAABBVisible(OcclusionQuery&, const Vector3f& minimum, const Vector3f& maximum) override
    {
        // With no test function set, every box counts as visible.
        return boxVisible ? boxVisible(minimum, maximum) : true;
    }

    std::vector<std::string> log;
    std::vector<int> visibleStatic;
    bool needsFrustum = true;
    std::function<bool(const Vector3f&, const Vector3f&)> boxVisible;
    void* gateBlock = nullptr;
};

// The stored scene: blob, query mode, objects, portals.
std::vector<UInt8> StoredScene(const std::vector<UInt8>& blob, UInt32 mode, const std::vector<InstanceID>& objects)
{
    std::vector<UInt8> bytes;
    auto put = [&bytes](UInt32 value)
    {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(UInt8(value >> shift));
    };
    put(UInt32(blob.size()));
    bytes.insert(bytes.end(), blob.begin(), blob.end());
    // The blob is padded to a multiple of 4 before the next field. A 6-byte blob follows its
    // 4-byte length, so the size goes from 10 to 12. The reader expects the same alignment, and
    // without it the mode and the counts would be read from the wrong offset.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    put(mode);
    put(UInt32(objects.size()));
    for (InstanceID id : objects)
    {
        // Each reference takes two words, a zero first and then the instance ID.
        put(0);
        put(UInt32(id));
    }
    // The portal count is always 0 here. A test that needs portals cuts off these last 4 bytes and
    // appends its own.
    put(0);
    return bytes;
}

// One cull whose callback records the game-object names of the nodes it is
// given (the culler pointer carries the list) and keeps them or not.
template <bool kKeep> bool RecordName(Culler* culler, SceneNode& node, AABB&)
{
    // The culler pointer is really the vector handed over by CullNames, so this callback works
    // only with such a pointer. The cast to Renderer also requires nodes that belong to a game
    // object, which intermediate renderers are not shown to have.
    reinterpret_cast<std::vector<std::string>*>(culler)->push_back(
        static_cast<Renderer*>(node.renderer)->GetGameObject().GetName());
    return kKeep;
}

// Returns the names in the order the scene offered the nodes, including those the callback then
// refuses. With kKeep false the nodes are seen but not accepted, so one cull leaves no visibility
// behind for the next.
template <bool kKeep> std::vector<std::string> CullNames(Orvex::Scene& scene, CullingParameters params)
{
    std::vector<std::string> seen;
    scene.CullScene(params, &RecordName<kKeep>, reinterpret_cast<Culler*>(&seen), nullptr);
    return seen;
}

// A box 20 units wide and high that reaches from z = 0 to z = -100, so things in view have a
// negative z.
const CullingParameters kView = MakeBoxCullingParameters(Vector3f(-10, -10, -100), Vector3f(10, 10, 0));

class SceneTest : public testing::Test, public SceneTestBase
{
protected:
    // Three renderers A, B, C at handles 0, 1, 2, all in view. The update
    // pass takes the last queued first.
    void PlaceThree()
    {
        // Queued in reverse, C first, so that A is added first and gets handle 0. The assertions
        // below stop a test early if that order ever changes, since the handle numbers in the
        // tests depend on it.
        m_C = Place("C", Vector3f(2, 0, -5));
        m_B = Place("B", Vector3f(0, 0, -5));
        m_A = Place("A", Vector3f(-2, 0, -5));
        Renderer::UpdateAllRenderers();
        ASSERT_EQ(m_A.renderer->GetSceneHandle(), 0);
        ASSERT_EQ(m_B.renderer->GetSceneHandle(), 1);
        ASSERT_EQ(m_C.renderer->GetSceneHandle(), 2);
    }
    // Gives null for a node that has no renderer, which the occlusion tests use to recognise
    // placeholders.
    Renderer* At(SceneHandle handle) { return static_cast<Renderer*>(Scene().GetRendererNode(handle).renderer); }

    PlacedRenderer m_A, m_B, m_C;
};

// Removal ---------------------------------------------------------------------------------

TEST_F(SceneTest, RemovingTheLastNodeShrinksAndAMiddleNodeTakesTheLastOne)
{
    PlaceThree();
    // C holds the last handle, so the array just gets shorter and no other renderer needs a new
    // handle.
    m_C.renderer->SetEnabled(false);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 2);
    EXPECT_EQ(m_A.renderer->GetSceneHandle(), 0);
    EXPECT_EQ(m_B.renderer->GetSceneHandle(), 1);

    m_C.renderer->SetEnabled(true);
    Renderer::UpdateAllRenderers();
    // A leaves handle 0, and C, the last node, is moved from 2 into the gap. Its renderer must
    // learn the new handle and its bounds must move along, which is why the centre at handle 0 is
    // checked against C's position.
    m_A.renderer->SetEnabled(false);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 2);
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), 0);
    EXPECT_EQ(At(0), m_C.renderer);
    EXPECT_EQ(Scene().GetRendererAABB(0).GetCenter(), Vector3f(2, 0, -5));
}

// Handles 0 and 2 are waiting. Taking 2 first just shortens the array, then taking 0 moves B from
// 1 into the gap. Taking 0 first would move C, itself waiting, into the gap.
TEST_F(SceneTest, RemovalsWhileLockedWaitAndGoFromTheHighestHandleDown)
{
    PlaceThree();
    Scene().LockAddRemove(true);
    m_A.renderer->SetEnabled(false);
    m_C.renderer->SetEnabled(false);
    Scene().LockAddRemove(false);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 3);
    // The renderer loses its handle at once, although its node stays in the array until the camera
    // round ends.
    EXPECT_EQ(m_A.renderer->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(Scene().GetRendererNode(0).removedWhileLocked, 1);

    // The waiting nodes cull no more.
    Scene().BeginCameraRender();
    CullingParameters params = kView;
    Scene().CullScene(params, nullptr, nullptr, nullptr);
    EXPECT_EQ(Scene().GetVisibilityByte(0), 0);
    EXPECT_EQ(Scene().GetVisibilityByte(1) & Orvex::Scene::kVisibleThisFrame, 1);
    EXPECT_EQ(Scene().GetVisibilityByte(2), 0);
    Scene().EndCameraRender();

    EXPECT_EQ(Scene().GetRendererNodeCount(), 1);
    EXPECT_EQ(m_B.renderer->GetSceneHandle(), 0);
    EXPECT_EQ(At(0), m_B.renderer);
    EXPECT_TRUE(Scene().GetPendingRemovals().empty());
}

TEST_F(SceneTest, ABadHandleIsRefusedAndChangesNothing)
{
    PlaceThree();
    // With three nodes the valid handles are 0 to 2, so these are the nearest values outside on
    // either side.
    for (SceneHandle handle : {-1, 3})
    {
        LogCapture log;
        EXPECT_EQ(Scene().RemoveRenderer(handle), nullptr);
        EXPECT_EQ(log.Count("Invalid SceneHandle"), 1) << handle;
    }
    EXPECT_EQ(Scene().GetRendererNodeCount(), 3);
}

// The waiting list stores handles, so moving a node that is on it must also rewrite its entry. C
// waits at 2, A's removal moves that node to 0, and the entry becomes 0. A stale 2 would point
// past the two remaining nodes.
TEST_F(SceneTest, APendingNodeMovedByALaterRemovalKeepsItsRemovalAndStaysOut)
{
    PlaceThree();
    // C leaves while the scene is locked (a callback during the cull) ...
    Scene().LockAddRemove(true);
    m_C.renderer->SetEnabled(false);
    Scene().LockAddRemove(false);
    // ... then A leaves with the scene unlocked (OnPostRender): C's node moves.
    m_A.renderer->SetEnabled(false);
    // A moved node normally passes its new handle to its renderer. C has already left, so it must
    // not be given handle 0.
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(Scene().GetPendingRemovals().size(), 1u);
    EXPECT_EQ(Scene().GetPendingRemovals()[0], 0);
    EXPECT_EQ(Scene().GetRendererNode(0).removedWhileLocked, 1);

    // Removes the waiting node at 0, which brings B from 1 down to 0.
    Scene().EndCameraRender();
    EXPECT_EQ(Scene().GetRendererNodeCount(), 1);
    EXPECT_EQ(At(0), m_B.renderer);
    EXPECT_EQ(m_B.renderer->GetSceneHandle(), 0);
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), kInvalidSceneHandle);

    // C enters again normally.
    m_C.renderer->SetEnabled(true);
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), 1);
}

TEST_F(SceneTest, AddingWhileLockedGivesNoHandle)
{
    PlacedRenderer placed = Place("Late", Vector3f(0, 0, 0));
    Scene().LockAddRemove(true);
    EXPECT_EQ(Scene().AddRenderer(*placed.renderer), kInvalidSceneHandle);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 0);
    Scene().LockAddRemove(false);
    EXPECT_EQ(Scene().AddRenderer(*placed.renderer), 0);
    // The renderer was added by a direct call instead of the update pass, so the test gives it its
    // handle itself.
    placed.renderer->SetSceneHandle(0);
}

// Visibility --------------------------------------------------------------------------

TEST_F(SceneTest, VisibilityNoticesOverThreeFramesWithTwoCameras)
{
    PlacedRenderer placed = Place("Crate", Vector3f(0, 0, -5));
    Renderer::UpdateAllRenderers();
    const CullingParameters elsewhere = MakeBoxCullingParameters(Vector3f(50, 50, -100), Vector3f(60, 60, 0));
    auto frame = [this](const CullingParameters& first, const CullingParameters& second)
    {
        // The notice step runs before the cameras, so it judges the previous frame. A renderer
        // lost in one frame is therefore reported at the start of the next.
        RunPlayerLoopStep(GetPlayerLoopSeams().sceneNotifyBecameInvisible);
        RenderCamera(first);
        RenderCamera(second);
    };

    // Two cameras see the crate, yet it gets a single message.
    frame(kView, kView);
    EXPECT_EQ(VisibilityLog(), (std::vector<std::string>{"Crate OnBecameVisible"}));
    EXPECT_TRUE(placed.renderer->IsVisibleInScene());
    // One camera is enough to keep the crate visible.
    frame(kView, elsewhere);
    EXPECT_EQ(VisibilityLog().size(), 1u);
    // No camera sees the crate now, but this frame's notice step ran before they did and still
    // found it seen in the frame before.
    frame(elsewhere, elsewhere);
    EXPECT_EQ(VisibilityLog().size(), 1u);
    // The notice step now finds a whole frame without a sighting and sends the message. The frame
    // after this one must not repeat it.
    frame(elsewhere, elsewhere);
    EXPECT_EQ(VisibilityLog(), (std::vector<std::string>{"Crate OnBecameVisible", "Crate OnBecameInvisible"}));
    EXPECT_FALSE(placed.renderer->IsVisibleInScene());
    frame(elsewhere, elsewhere);
    EXPECT_EQ(VisibilityLog().size(), 2u);
}

// After the notice step C's byte at handle 2 says only that it was visible last frame. When A's
// removal moves C to handle 0, the byte there is expected to be 1, so the move does not simply
// copy the old value.
TEST_F(SceneTest, AMovedNodeVisibleOnlyLastFrameKeepsTheVisibleNowBit)
{
    PlaceThree();
    RenderCamera(kView);
    Scene().NotifyBecameInvisible();
    ASSERT_EQ(Scene().GetVisibilityByte(2), Orvex::Scene::kVisibleLastFrame);
    m_A.renderer->SetEnabled(false);
    EXPECT_EQ(At(0), m_C.renderer);
    EXPECT_EQ(Scene().GetVisibilityByte(0), 1);
}

TEST_F(SceneTest, ResetVisibilityClearsEveryByte)
{
    PlaceThree();
    RenderCamera(kView);
    Scene().ResetVisibility();
    for (SceneHandle handle = 0; handle < 3; ++handle)
        EXPECT_EQ(Scene().GetVisibilityByte(handle), 0);
}

TEST_F(SceneTest, ACallbackThatRefusesANodeKeepsItInvisible)
{
    PlaceThree();
    CullingParameters params = kView;
    // The callback has the last word: B is inside the view, but returning false leaves its byte at
    // 0 and sends it no message.
    Scene().CullScene(
        params,
        [](Culler*, SceneNode& node, AABB&)
        { return static_cast<Renderer*>(node.renderer)->GetGameObject().GetName() != std::string("B"); },
        nullptr, nullptr);
    EXPECT_EQ(Scene().GetVisibilityByte(0) & 1, 1);
    EXPECT_EQ(Scene().GetVisibilityByte(1), 0);
    EXPECT_EQ(VisibilityLog(), (std::vector<std::string>{"A OnBecameVisible", "C OnBecameVisible"}));
    // The pointers a cull may fill in must be null again afterwards, so that the caller is not
    // left holding buffers of a finished cull.
    EXPECT_EQ(params.lodMasks, nullptr);
    EXPECT_EQ(params.occlusionBuffer, nullptr);
}

// The scene is walking its nodes when it sends the message, so destroying a renderer right there
// must be refused, while a delayed destroy is accepted and only queued.
TEST_F(SceneTest, AnImmediateDestroyFromOnBecameVisibleIsRefusedAndTheRendererStays)
{
    PlaceThree();
    const InstanceID id = m_A.renderer->GetInstanceID();
    DelayedCallManager* delayed = static_cast<DelayedCallManager*>(
        Object::Produce(kClassIDDelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kDelayedCallManager, delayed);
    GameManager* time =
        static_cast<GameManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kTimeManager, time);
    std::vector<bool> refused;
    VisibilityHook() = [&](VisibilityProbe& probe, const std::string& message)
    {
        if (message != "OnBecameVisible" || std::string(probe.GetName()) != "A")
            return;
        // Captures the log for this one call, so the count below covers the immediate destroy
        // alone.
        LogCapture log;
        DestroyObjectImmediate(m_A.renderer, false);
        refused.push_back(log.Count("Destroying object immediately is not permitted during physics trigger and "
                                    "contact callbacks. You must use Destroy instead.") == 1);
        DestroyObjectDelayed(m_A.renderer, 0.0F);
    };
    RenderCamera(kView);
    EXPECT_EQ(refused, (std::vector<bool>{true}));
    EXPECT_EQ(Object::LookupInstanceID(id), m_A.renderer);
    EXPECT_EQ(At(0), m_A.renderer);
    // The refusal uses the message for physics callbacks, so the state behind it must be switched
    // off again once the cull is over.
    EXPECT_FALSE(IsInsidePhysicsCallbacks());
    EXPECT_EQ(VisibilityLog().size(), 3u);
    // The delayed Destroy was taken.
    EXPECT_EQ(delayed->GetCallCount(), 1);
    // Each manager is taken out of its slot before it is destroyed, so the slot never points at a
    // destroyed object.
    SetGameManager(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(delayed);
    SetGameManager(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
}

// Culling filters ----------------------------------------------------------------------------

TEST_F(SceneTest, LayerMaskAndLayerDistancesFilterNodes)
{
    Place("Hidden", Vector3f(0, 0, -10), 3);
    Place("Far", Vector3f(0, 0, -30));
    Place("Near", Vector3f(0, 0, -10));
    Renderer::UpdateAllRenderers();
    struct Case
    {
        const char* name;
        int layerCull;
        float distance;
        std::vector<std::string> expected;
    };
    // Near is 10 units away and Far 30, so a distance of 20 separates them. A spherical distance
    // of 0 means no limit. An unknown mode ignores the distance: a limit of 1 would otherwise hide
    // both.
    const Case cases[] = {
        {"none", kLayerCullNone, 20.0F, {"Near", "Far"}},
        {"planar", kLayerCullPlanar, 20.0F, {"Near"}},
        {"spherical", kLayerCullSpherical, 20.0F, {"Near"}},
        {"spherical without distance", kLayerCullSpherical, 0.0F, {"Near", "Far"}},
        {"unknown mode", 7, 1.0F, {"Near", "Far"}},
    };
    for (const Case& test : cases)
    {
        CullingParameters params = kView;
        // Clears bit 3, the layer of the Hidden object, which must stay out in every case.
        params.cullingMask = ~(1u << 3);
        params.layerCull = test.layerCull;
        params.layerFarCullDistances[0] = test.distance;
        Scene().ResetVisibility();
        // CullNames calls CullScene without a camera round around it, so the test takes the lock
        // itself.
        Scene().LockAddRemove(true);
        const std::vector<std::string> seen = CullNames<true>(Scene(), params);
        Scene().LockAddRemove(false);
        EXPECT_EQ(seen, test.expected) << test.name;
    }
}

// The limit is a plane at z = -20, and a box is culled only when it lies wholly beyond it. With a
// half size of 0.5, the box at -20.4 still reaches -19.9 and stays, while the one at -21 reaches
// only -20.5 and goes.
TEST_F(SceneTest, PlanarLayerDistanceUsesTheFarPlaneNormal)
{
    CullingParameters params = kView;
    params.layerCull = kLayerCullPlanar;
    params.layerFarCullDistances[4] = 20.0F;
    EXPECT_FALSE(IsLayerDistanceCulled(4, AABB(Vector3f(0, 0, -19), Vector3f(0.5F, 0.5F, 0.5F)), params));
    EXPECT_FALSE(IsLayerDistanceCulled(4, AABB(Vector3f(0, 0, -20.4F), Vector3f(0.5F, 0.5F, 0.5F)), params));
    EXPECT_TRUE(IsLayerDistanceCulled(4, AABB(Vector3f(0, 0, -21), Vector3f(0.5F, 0.5F, 0.5F)), params));
    // A distance of 0 puts the plane through the origin.
    EXPECT_TRUE(IsLayerDistanceCulled(5, AABB(Vector3f(0, 0, -1), Vector3f(0.5F, 0.5F, 0.5F)), params));
}

// The log runs one round behind. The first camera sees inView, yet its first entry is "bounds
// hidden", and the sighting shows up in the second. The third camera's miss is not logged yet and
// appears only as a cleared seen flag.
TEST_F(SceneTest, AnimationsCulledByBoundsAreSeenOncePerCameraRound)
{
    RecordingAnimation inView;
    inView.bounds = AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
    RecordingAnimation outside;
    outside.bounds = AABB(Vector3f(100, 0, -5), Vector3f(1, 1, 1));
    RecordingAnimation otherLayer;
    otherLayer.bounds = inView.bounds;
    otherLayer.layer = 6;
    Scene().AddAnimationToCulling(inView.entry, inView);
    Scene().AddAnimationToCulling(outside.entry, outside);
    Scene().AddAnimationToCulling(otherLayer.entry, otherLayer);

    CullingParameters params = kView;
    params.cullingMask = ~(1u << 6);
    RenderCamera(params);
    RenderCamera(params);
    RenderCamera(MakeBoxCullingParameters(Vector3f(50, 50, -100), Vector3f(60, 60, 0)));
    EXPECT_EQ(inView.log, (std::vector<std::string>{"bounds hidden", "bounds visible", "bounds visible"}));
    EXPECT_EQ(outside.log, (std::vector<std::string>{"bounds hidden", "bounds hidden", "bounds hidden"}));
    EXPECT_EQ(otherLayer.log, outside.log);
    EXPECT_FALSE(inView.entry.seen);
}

TEST_F(SceneTest, RenderersTellTheirAnimationWhenSeenAndWhenGone)
{
    PlacedRenderer placed = Place("Animated", Vector3f(0, 0, -5));
    RecordingAnimation animation;
    placed.renderer->SetAnimationLink(&animation);
    Renderer::UpdateAllRenderers();
    RenderCamera(kView);
    placed.renderer->SetEnabled(false);
    EXPECT_EQ(animation.log, (std::vector<std::string>{"renderers visible", "check renderers", "check renderers"}));
    // Destroyed while the local animation is still alive, so the renderer's link does not outlast
    // its target.
    DestroyObjectImmediate(placed.renderer, false);
    EXPECT_EQ(animation.log.back(), "remove renderer");
}

// Intermediate renderers -------------------------------------------------------------------

TEST_F(SceneTest, IntermediateRenderersAreCulledFromTheSceneListThenTheCameraList)
{
    const AABB inView(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
    const AABB outside(Vector3f(100, 0, -5), Vector3f(1, 1, 1));
    Scene().GetIntermediateRenderers().push_back(
        new IntermediateRenderer(Matrix4x4f(), inView, inView, nullptr, PPtr<Orvex::Material>(), 0));
    // Lists may hold null entries, and the cull has to step over them.
    Scene().GetIntermediateRenderers().push_back(nullptr);
    Scene().GetIntermediateRenderers().push_back(
        new IntermediateRenderer(Matrix4x4f(), outside, outside, nullptr, PPtr<Orvex::Material>(), 0));
    IntermediateRendererList cameraList;
    cameraList.push_back(new IntermediateRenderer(Matrix4x4f(), inView, inView, nullptr, PPtr<Orvex::Material>(), 2));
    cameraList.push_back(new IntermediateRenderer(Matrix4x4f(), inView, inView, nullptr, PPtr<Orvex::Material>(), 3));

    std::vector<const BaseRenderer*> seen;
    CullingParameters params = kView;
    params.cullingMask = ~(1u << 3);
    Scene().CullScene(
        params,
        [](Culler* culler, SceneNode& node, AABB&)
        {
            reinterpret_cast<std::vector<const BaseRenderer*>*>(culler)->push_back(node.renderer);
            return false;
        },
        reinterpret_cast<Culler*>(&seen), &cameraList);
    // One survivor from each list, the scene's own first. The others fall out for being null, out
    // of view or on masked layer 3.
    EXPECT_EQ(seen, (std::vector<const BaseRenderer*>{Scene().GetIntermediateRenderers()[0], cameraList[0]}));

    RunPlayerLoopStep(GetPlayerLoopSeams().clearIntermediateRenderers);
    EXPECT_TRUE(Scene().GetIntermediateRenderers().empty());
    // The number is the size the list should end up with. Asking for 1 keeps the first entry and
    // repeating it changes nothing, 3 grows the list with nulls, and 0 empties it.
    ClearIntermediateRenderers(cameraList, 1);
    EXPECT_EQ(cameraList.size(), 1u);
    ClearIntermediateRenderers(cameraList, 1);
    EXPECT_EQ(cameraList.size(), 1u);
    ClearIntermediateRenderers(cameraList, 3);
    ASSERT_EQ(cameraList.size(), 3u);
    EXPECT_EQ(cameraList[1], nullptr);
    EXPECT_EQ(cameraList[2], nullptr);
    ClearIntermediateRenderers(cameraList, 0);
    EXPECT_TRUE(cameraList.empty());
    EXPECT_EQ(IntermediateRenderer::GetPool().GetBlockSize(), int(sizeof(IntermediateRenderer)));
    EXPECT_EQ(IntermediateRenderer::GetPool().GetBubbleSize(), 65536);
}

// Lifetime ---------------------------------------------------------------------------------------

TEST_F(SceneTest, DestroyingASceneWithRenderersInsideLogsAndCutsThemLoose)
{
    PlaceThree();
    LogCapture log;
    Orvex::Scene* scene = &Scene();
    SetGameManager(ManagerContext::kScene, nullptr);
    DestroySingleObject(scene);
    // One message for the whole scene, although three renderers were still in it.
    EXPECT_EQ(log.Count("Scene is being destroyed while there are hidden renderers that are using it. This is "
                        "likely an editor script creating objects with hideFlags and leaving them enabled."),
              1);
    // The renderers outlive the scene, so they must lose their handles or they would later ask a
    // scene for nodes it does not have.
    EXPECT_EQ(m_A.renderer->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), kInvalidSceneHandle);

    // The fixture gets a fresh scene; an empty one goes quietly.
    Orvex::Scene* fresh =
        static_cast<Orvex::Scene*>(Object::Produce(kClassIDScene, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kScene, fresh);
    // The fixture keeps its own reference to the scene besides the manager slot, so both have to
    // be pointed at the new one.
    ReplaceScene(fresh);
    Orvex::Scene* empty =
        static_cast<Orvex::Scene*>(Object::Produce(kClassIDScene, 0, kMemBaseObject, kCreateObjectDefault));
    LogCapture quiet;
    DestroySingleObject(empty);
    EXPECT_TRUE(quiet.Empty());
}

// Stored form and occlusion -----------------------------------------------------------------

TEST_F(SceneTest, StoredFormRoundTripsWithItsTypeTree)
{
    ScriptedOcclusionKit kit;
    SetOcclusionKit(&kit);
    // Two static objects with user indices 0 and 1, no gates, and a trailing 42 that must survive
    // the round trip.
    const std::vector<UInt8> blob = {'S', 2, 0, 1, 0, 42};
    const std::vector<UInt8> stored = StoredScene(blob, 7, {0, 0});
    ReadObjectBytes(Scene(), stored);
    EXPECT_EQ(kit.log, (std::vector<std::string>{"create"}));
    EXPECT_TRUE(Scene().HasOcclusionData());
    EXPECT_EQ(Scene().GetQueryMode(), 7u);
    EXPECT_EQ(WriteObjectBytes(Scene()), stored);
    // Reading again releases the data first.
    ReadObjectBytes(Scene(), stored);
    EXPECT_EQ(kit.log, (std::vector<std::string>{"create", "release", "create"}));

    TypeTree tree;
    GenerateTypeTree(Scene(), tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Scene");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"m_PVSData:vector", "m_QueryMode:UInt32", "m_PVSObjectsArray:vector",
                                               "m_PVSPortalsArray:vector"}));
    // The stored blob is followed by padding up to 4 bytes, and the type tree has to say so
    // through this flag.
    EXPECT_NE(tree.m_Children.front().m_MetaFlag & kAlignBytesFlag, 0);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_PVSData.Array.data")->m_Type, "UInt8");
    EXPECT_EQ(FindTypeTreeChild(tree, "m_PVSObjectsArray.Array.data")->m_Type, "PPtr<Renderer>");
    EXPECT_EQ(FindTypeTreeChild(tree, "m_PVSPortalsArray.Array.data")->m_Type, "PPtr<OcclusionPortal>");
    // Loading a scene without data releases the current data through the kit, which is a local
    // object, before the kit is uninstalled.
    ReadObjectBytes(Scene(), StoredScene({}, 1, {}));
    SetOcclusionKit(nullptr);
}

// The platform's kit turns the blob down, so it is written back empty, while the mode and the
// object references are kept. Asking for occlusion then falls back to the frustum, and no
// placeholder nodes are added.
TEST_F(SceneTest, WithThePlatformKitAnyBlobGivesFrustumOnlyCullingAndAnEmptyStoredBlob)
{
    PlaceThree();
    ReadObjectBytes(Scene(), StoredScene({'S', 1, 0, 0, 9, 9, 9}, 1, {0}));
    EXPECT_FALSE(Scene().HasOcclusionData());
    EXPECT_EQ(WriteObjectBytes(Scene()), StoredScene({}, 1, {0}));
    Scene().AfterLoad(kAfterLoadFromDisk);
    CullingParameters params = kView;
    params.useOcclusionCulling = true;
    Scene().BeginCameraRender();
    Scene().CullScene(params, nullptr, nullptr, nullptr);
    Scene().EndCameraRender();
    EXPECT_EQ(VisibilityLog().size(), 3u);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 3);
}

class SceneOcclusionTest : public SceneTest
{
protected:
    SceneOcclusionTest() { SetOcclusionKit(&m_Kit); }
    // This body runs before m_Kit is destroyed, so the scene's data is still released through a
    // living kit.
    ~SceneOcclusionTest() override
    {
        ReadObjectBytes(Scene(), StoredScene({}, 1, {}));
        SetOcclusionKit(nullptr);
    }

    // A, B, C in the scene; the data's static objects 0, 1, 2 stand for
    // user entries C, (unresolved), A; B stays dynamic.
    void SetUpOcclusion()
    {
        PlaceThree();
        // The user indices 0, 1, 2 select entries of the object array set below, and the query
        // mode 5 shows up later in the kit's log.
        ReadObjectBytes(Scene(), StoredScene({'S', 3, 0, 1, 2, 0}, 5, {0, 0, 0}));
        // References are resolved by the loader; here they are set directly.
        PPtr<Renderer> missing;
        missing.SetInstanceID(999999);
        // Assigned after the read, because reading fills this same array with the stored zero
        // references.
        Scene().GetPVSObjects() = {m_C.renderer, missing, m_A.renderer};
        Scene().AfterLoad(kAfterLoadFromDisk);
        Scene().BeginCameraRender();
        Scene().EndCameraRender();
    }

    ScriptedOcclusionKit m_Kit;
};

// PlaceThree leaves A, B, C at 0, 1, 2. Set-up brings C to 0, A to 2 and B to 3, and fills node 1
// with a placeholder for the entry that did not resolve. The kit reports static objects by number,
// so object i must sit at node i.
TEST_F(SceneOcclusionTest, SetUpGivesPlaceholdersAndPutsStaticObjectIAtNodeI)
{
    SetUpOcclusion();
    ASSERT_EQ(Scene().GetRendererNodeCount(), 4);
    EXPECT_EQ(At(0), m_C.renderer);
    EXPECT_EQ(At(1), nullptr);
    EXPECT_EQ(At(2), m_A.renderer);
    EXPECT_EQ(At(3), m_B.renderer);
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), 0);
    EXPECT_EQ(m_A.renderer->GetSceneHandle(), 2);
    EXPECT_EQ(m_B.renderer->GetSceneHandle(), 3);
    for (SceneHandle handle = 0; handle < 3; ++handle)
        EXPECT_EQ(Scene().GetRendererNode(handle).occlusionIndex, handle);
    EXPECT_EQ(Scene().GetRendererNode(3).occlusionIndex, -1);
    EXPECT_EQ(Scene().GetRendererAABB(2).GetCenter(), Vector3f(-2, 0, -5));
}

// Filling the gap at node 2 with the last node would put dynamic B where the kit expects static
// object 2, so the node stays and only loses its renderer.
TEST_F(SceneOcclusionTest, AStaticRemovalLeavesARendererlessNodeInPlace)
{
    SetUpOcclusion();
    m_A.renderer->SetEnabled(false);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 4);
    EXPECT_EQ(At(2), nullptr);
    EXPECT_EQ(At(3), m_B.renderer);
    // Dynamic removals still move the last node, never below the statics.
    m_B.renderer->SetEnabled(false);
    EXPECT_EQ(Scene().GetRendererNodeCount(), 3);
}

// B and A leave from the end, which leaves C at 0 and the placeholder at 1. Removing C then moves
// the placeholder into node 0, so the move has to cope with a node that has no renderer to notify.
TEST_F(SceneOcclusionTest, ARemovalBeforeATrailingPlaceholderTakesTheRenderersNodeAway)
{
    SetUpOcclusion();
    // New data without static objects: the placeholder at node 1 stays until
    // the next set-up, and nodes move again.
    ReadObjectBytes(Scene(), StoredScene({}, 1, {}));
    m_B.renderer->SetEnabled(false);
    m_A.renderer->SetEnabled(false);
    ASSERT_EQ(Scene().GetRendererNodeCount(), 2);
    ASSERT_EQ(At(1), nullptr);
    m_C.renderer->SetEnabled(false);
    ASSERT_EQ(Scene().GetRendererNodeCount(), 1);
    EXPECT_EQ(At(0), nullptr);
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), kInvalidSceneHandle);
}

TEST_F(SceneOcclusionTest, TheQueryChoosesStaticNodesAndTheKitTestsDynamicOnes)
{
    SetUpOcclusion();
    // C (node 0) is put out of the frustum; the kit says only it is visible.
    GetTransform(*m_C.gameObject).SetPosition(Vector3f(50, 0, -5));
    m_Kit.visibleStatic = {0};
    // The box test would accept A at x = -2. A is static and missing from the query's results,
    // though, so the occlusion cases must still leave it out.
    m_Kit.boxVisible = [](const Vector3f& minimum, const Vector3f&) { return minimum.x < -1.0F; };
    struct Case
    {
        bool needsFrustum;
        bool useOcclusion;
        std::vector<std::string> expected;
    };
    // When the frustum test is required, C at x = 50 fails it and nothing remains. When it is not,
    // the query's word is enough and C is seen.
    const Case cases[] = {
        // B (dynamic) is in the frustum, but the kit's box test hides it.
        {true, true, {}},
        {false, true, {"C"}},
        // Without occlusion: the frustum alone.
        {false, false, {"A", "B"}},
    };
    for (const Case& test : cases)
    {
        m_Kit.needsFrustum = test.needsFrustum;
        // Loading the data and the previous case have already logged calls, and the comparison
        // below expects those of this cull alone.
        m_Kit.log.clear();
        CullingParameters params = kView;
        params.useOcclusionCulling = test.useOcclusion;
        params.cullingPlaneCount = 7;
        // This plane lies 1000 units below the origin, so it hides nothing. It is there to make
        // seven planes, which the kit must log as one extra.
        params.cullingPlanes[6] = Plane(Vector3f(0, 1, 0), 1000.0F);
        const std::vector<std::string> seen = CullNames<false>(Scene(), params);
        EXPECT_EQ(seen, test.expected) << test.needsFrustum << test.useOcclusion;
        if (test.useOcclusion)
        {
            EXPECT_EQ(m_Kit.log, (std::vector<std::string>{"camera 1", "working block 34816", "query 5"}));
        }
        EXPECT_EQ(params.occlusionBuffer, nullptr);
    }
}

// A waits at handle 0 when the reorder swaps its node with C's. The waiting entry and the node's
// mark must both follow to handle 2, otherwise the end of the round would remove C instead.
TEST_F(SceneOcclusionTest, TheReorderCarriesAPendingRemovalWithItsNode)
{
    PlaceThree();
    // A's removal waits; then static object 0 (C) is put at node 0, A's slot.
    Scene().LockAddRemove(true);
    m_A.renderer->SetEnabled(false);
    Scene().LockAddRemove(false);
    ReadObjectBytes(Scene(), StoredScene({'S', 1, 0, 0}, 1, {0}));
    Scene().GetPVSObjects() = {m_C.renderer};
    Scene().InitializeOcclusionCulling();
    EXPECT_EQ(At(0), m_C.renderer);
    EXPECT_EQ(m_C.renderer->GetSceneHandle(), 0);
    ASSERT_EQ(Scene().GetPendingRemovals().size(), 1u);
    EXPECT_EQ(Scene().GetPendingRemovals()[0], 2);
    EXPECT_EQ(Scene().GetRendererNode(2).removedWhileLocked, 1);
    EXPECT_EQ(m_A.renderer->GetSceneHandle(), kInvalidSceneHandle);

    Scene().EndCameraRender();
    EXPECT_EQ(Scene().GetRendererNodeCount(), 2);
    EXPECT_EQ(At(0), m_C.renderer);
    EXPECT_EQ(At(1), m_B.renderer);
    EXPECT_EQ(m_A.renderer->GetSceneHandle(), kInvalidSceneHandle);
}

// The blob announces two gates, so the block is two bytes long. Gate 0 maps to the one stored
// portal, which does not resolve, and gate 1 maps past the end of the array. Both must be left at
// zero.
TEST_F(SceneOcclusionTest, GatesGetAZeroedBlockWhenPortalsAreStored)
{
    PlaceThree();
    std::vector<UInt8> stored = StoredScene({'S', 1, 0, 2}, 1, {0});
    // One portal reference (unresolvable: the component does not exist).
    stored.resize(stored.size() - 4);
    // The new portal list: a count of 1, then one reference made of a zero word and the ID 77.
    for (UInt32 value : {1u, 0u, 77u})
        for (int shift = 0; shift < 32; shift += 8)
            stored.push_back(UInt8(value >> shift));
    ReadObjectBytes(Scene(), stored);
    Scene().InitializeOcclusionCulling();
    ASSERT_NE(m_Kit.gateBlock, nullptr);
    EXPECT_EQ(Scene().GetGateStates(), m_Kit.gateBlock);
    const UInt8* gates = static_cast<const UInt8*>(Scene().GetGateStates());
    EXPECT_EQ(gates[0], 0);
    EXPECT_EQ(gates[1], 0);
}

TEST_F(SceneTest, ThePlayerLoopSlotsReachTheScene)
{
    PlaceThree();
    RenderCamera(kView);
    RunPlayerLoopStep(GetPlayerLoopSeams().sceneNotifyBecameInvisible);
    EXPECT_EQ(Scene().GetVisibilityByte(0), Orvex::Scene::kVisibleLastFrame);
    // With no scene registered, the two steps must simply do nothing. The scene is registered
    // again afterwards for the fixture's clean-up.
    SetGameManager(ManagerContext::kScene, nullptr);
    RunPlayerLoopStep(GetPlayerLoopSeams().sceneNotifyBecameInvisible);
    RunPlayerLoopStep(GetPlayerLoopSeams().clearIntermediateRenderers);
    SetGameManager(ManagerContext::kScene, &Scene());
}
} // namespace
namespace
{
// Runs without the fixture, so it starts the renderer test environment itself. The count is taken
// before the scene exists, so any array the scene fails to give back leaves the final count
// higher.
TEST(SceneMemoryTest, ASceneReleasesItsArrays)
{
    InitializeRendererTests();
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemRenderer);
    const int before = allocator->GetAllocationCount();
    Orvex::Scene* scene =
        static_cast<Orvex::Scene*>(Object::Produce(kClassIDScene, 0, kMemBaseObject, kCreateObjectDefault));
    for (int index = 0; index < 5; ++index)
        scene->AddRendererNode(nullptr, 0, AABB());
    scene->SetDirty(2);
    DestroySingleObject(scene);
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}
} // namespace
