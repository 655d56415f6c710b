/*
 * Runs the skinning passes of SkinnedMeshRenderer on a null graphics device that logs its calls,
 * and checks both the order of those calls and the vertex bytes they leave behind. The fixture
 * installs the device and a cloth hook, and its helpers build bones, quads and renderers. A test
 * then runs UpdateAllSkinnedMeshes with true for the player-loop pass or false for the cloth pass,
 * and reads positions back from the vertex buffer or the skinned vertex copy. The current device,
 * the cloth hook, the manager slots and the world-running flag are global, so whatever changes
 * them has to put them back before the next test.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Input/TimeManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinningScratch.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
const char* const kMismatch = "Number of bind poses doesn't match number of bones in skinned mesh.";

// The null device with its fences counting and the skinning calls recorded
// in the same log as its buffer calls.
class RecordingDevice : public GfxDeviceNull
{
public:
    // Returns the coming fence without advancing, while InsertCpuFence returns the same number and
    // then advances. The fence a pass asks for before skinning is therefore the one inserted at
    // its end: the first pass of a test sees 1 both times, the second sees 2.
    UInt32 GetNextCpuFence() override
    {
        Record("GetNextCpuFence");
        return m_NextFence;
    }
    UInt32 InsertCpuFence() override
    {
        Record("InsertCpuFence");
        return m_NextFence++;
    }
    // The number goes into the entry so that a test can tell which pass an edit waited for.
    void WaitOnCpuFence(UInt32 fence) override { Record(("WaitOnCpuFence " + std::to_string(fence)).c_str()); }
    void BeginSkinning(int count) override
    {
        Record(("BeginSkinning " + std::to_string(count)).c_str());
        GfxDeviceNull::BeginSkinning(count);
    }
    // The entry tells the two targets apart by whether a buffer was passed. The call must still
    // reach the base class, since the tests read back the vertices it writes.
    bool SkinMesh(const SkinMeshInfo& info, VBO* vbo) override
    {
        Record(vbo != nullptr ? "SkinMesh buffer" : "SkinMesh copy");
        return GfxDeviceNull::SkinMesh(info, vbo);
    }
    void EndSkinning() override
    {
        Record("EndSkinning");
        GfxDeviceNull::EndSkinning();
    }
    // The buffers made by this device that still exist.
    int LiveBuffers()
    {
        int count = 0;
        for (auto i = m_VBOList.begin(); i != m_VBOList.end(); ++i)
            ++count;
        return count;
    }

private:
    UInt32 m_NextFence = 1;
};

// What a test cloth was handed.
struct ClothInput
{
    // Both pointers are borrowed from the renderer. The tests compare them with addresses inside
    // the skinned vertex copy and don't read through them.
    const UInt8* positions = nullptr;
    const UInt8* normals = nullptr;
    int stride = 0;
    int calls = 0;
};
// The hook is a lambda that captures nothing, so what it receives has to leave through a global.
// SetUp resets it, which makes the call count start at zero in each test.
ClothInput gClothInput;

void InitializeSkinnedTests()
{
    static std::once_flag once;
    // The test framework constructs a new fixture for each test, so without the flag the classes
    // would be registered again every time.
    std::call_once(once,
                   []
                   {
                       // The player leaves the class out of the registry;
                       // the tests make their renderers through it.
                       SkinnedMeshRenderer::RegisterClass();
                       InitializeRendererTests();
                       SkinnedMeshRenderer::InitializeClass();
                       Animation::InitializeClass();
                       AnimationManager::InitializeClass();
                   });
}

// A base constructed before the scene fixture, which boots the object model.
struct SkinnedTestsBoot
{
    SkinnedTestsBoot() { InitializeSkinnedTests(); }
};

// Bases are constructed in the order listed here, so SkinnedTestsBoot has to stay ahead of
// SceneTestBase. Swapping them would build the scene before the classes are registered.
class SkinnedMeshUpdate : public testing::Test, private SkinnedTestsBoot, public SceneTestBase
{
protected:
    void SetUp() override
    {
        m_Previous = SetGfxDevice(&m_Device);
        m_Device.SetCallLog(&m_Log);
        // The cloth argument is left unnamed and unread. That lets the tests pass the address of a
        // local int as a cloth: it only has to be non-null.
        SkinnedMeshRenderer::s_SetClothSkinnedVertices =
            [](SkinnedCloth&, const UInt8* positions, const UInt8* normals, const UInt8*, int stride)
        {
            gClothInput.positions = positions;
            gClothInput.normals = normals;
            gClothInput.stride = stride;
            ++gClothInput.calls;
        };
        gClothInput = ClothInput();
    }
    void TearDown() override
    {
        // Goes by instance ID because a test may have destroyed an object already, and the lookup
        // then yields null. This runs before the previous device comes back, so the objects are
        // destroyed while the recording device is still current.
        for (InstanceID id : m_Objects)
            if (Object* object = Object::LookupInstanceID(id))
                DestroySingleObject(object);
        SkinnedMeshRenderer::s_SetClothSkinnedVertices = nullptr;
        // A test may have stopped the world, and the flag outlives the fixture.
        SetWorldRunningForTests(true);
        // The log and the device are members of this fixture, so the device lets go of the log,
        // and the global lets go of the device, before either is destroyed.
        m_Device.SetCallLog(nullptr);
        SetGfxDevice(m_Previous);
    }

    // A game object with a Transform at position.
    Transform& MakeBone(const Vector3f& position)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Bone");
        Track(gameObject);
        GetTransform(*gameObject).SetPosition(position);
        return GetTransform(*gameObject);
    }
    std::vector<PPtr<Transform>> MakeBones(int count)
    {
        std::vector<PPtr<Transform>> bones;
        // Each bone gets its own game object at the origin, so a test moves just the bones whose
        // effect it wants to see.
        for (int i = 0; i < count; ++i)
            bones.push_back(PPtr<Transform>(&MakeBone(Vector3f(0, 0, 0))));
        return bones;
    }
    // A quad (positions x 0..1, y 0..1, normals +z) whose vertex i takes
    // skin[i]; bindPoses identity bind poses.
    Mesh& MakeMesh(const std::vector<BoneInfluence>& skin, int bindPoses, int vertexCount = 4)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded at once, so that TearDown destroys the mesh even if a later expectation fails.
        m_Objects.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions, normals;
        for (int i = 0; i < vertexCount; ++i)
        {
            // Integer division puts two vertices in each row: vertex 3 lands at (1, 1, 0) and
            // vertex 5 at (1, 2, 0). Most checks use vertex 3 because both its x and y differ from
            // zero.
            positions.emplace_back(float(i % 2), float(i / 2), 0.0F);
            normals.emplace_back(0.0F, 0.0F, 1.0F);
        }
        mesh->SetVertices(positions.data(), vertexCount);
        mesh->SetNormals(normals.data(), vertexCount);
        // The triangles use vertices 0 to 3, so vertexCount must be at least 4. Further vertices
        // belong to no triangle but are still skinned.
        const UInt32 quad[] = {0, 1, 2, 2, 1, 3};
        EXPECT_TRUE(mesh->SetSubMeshTriangles(quad, 6, 0, false));
        std::vector<BoneInfluence> weights = skin;
        // Vertices beyond the given list repeat its last entry. For example {OneBone(0),
        // OneBone(9)} on four vertices puts vertex 0 on bone 0 and vertices 1 to 3 on bone 9.
        weights.resize(size_t(vertexCount), skin.empty() ? BoneInfluence() : skin.back());
        // An empty list leaves the mesh without bone weights, which is how a test gets an
        // unskinned mesh.
        if (!skin.empty())
        {
            EXPECT_TRUE(mesh->SetBoneWeights(weights.data(), vertexCount));
        }
        std::vector<Matrix4x4f> poses(static_cast<size_t>(bindPoses));
        mesh->SetBindposes(poses.data(), bindPoses);
        return *mesh;
    }
    // Puts the full weight in the first slot. With identity bind poses and an unrotated bone, the
    // expected result is then simply the vertex plus the bone's position.
    static BoneInfluence OneBone(int index)
    {
        BoneInfluence influence;
        influence.weight[0] = 1.0F;
        influence.boneIndex[0] = index;
        return influence;
    }
    // A renderer on its own game object at the origin.
    SkinnedMeshRenderer& MakeRenderer(Mesh* mesh, const std::vector<PPtr<Transform>>& bones)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Skinned");
        Track(gameObject);
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
            AddComponentUnchecked(*gameObject, kClassIDSkinnedMeshRenderer, nullptr, nullptr));
        renderer.SetMesh(mesh);
        renderer.SetBones(bones);
        // A nonzero quality keeps the pass from looking up the current quality level, so just the
        // test that sets zero has to install a QualitySettings manager.
        renderer.SetQuality(4);
        return renderer;
    }
    // The log entries that start with one of the names, in order; the log is
    // emptied.
    std::vector<std::string> Calls(std::initializer_list<const char*> names)
    {
        // Names match as prefixes, so "SkinMesh" finds both "SkinMesh buffer" and "SkinMesh copy".
        // The 11 characters cut from each match are the "GfxDevice::" prefix.
        std::vector<std::string> calls;
        for (const std::string& entry : m_Log)
            for (const char* name : names)
                if (entry.rfind(std::string("GfxDevice::") + name, 0) == 0)
                    calls.push_back(entry.substr(11));
        // Entries that matched no name are dropped too. A test that wants two kinds of call from
        // the same pass has to ask for them together.
        m_Log.clear();
        return calls;
    }
    std::vector<std::string> SkinningCalls()
    {
        // A pass that skins n renderers yields 4 + n entries, and a pass that prepares none yields
        // an empty list.
        return Calls({"GetNextCpuFence", "BeginSkinning", "SkinMesh", "EndSkinning", "InsertCpuFence"});
    }
    // Position of vertex index in the renderer's buffer or copy.
    static Vector3f Position(const UInt8* vertices, const Mesh& mesh, int index)
    {
        // The position sits at the start of each vertex record, and the record size comes from the
        // mesh as it is now. If the mesh changed layout after the last pass, the offset would be
        // wrong. Copying the bytes avoids reading a Vector3f through a byte pointer.
        Vector3f position;
        std::memcpy(&position, vertices + size_t(index) * mesh.GetVertexData().GetVertexSize(), sizeof(position));
        return position;
    }
    static Vector3f BufferPosition(SkinnedMeshRenderer& renderer, int index)
    {
        // Needs a pass to have run first, because the buffer and the cached mesh are dereferenced
        // without a check.
        return Position(GfxDeviceNull::GetVertexMemory(*renderer.GetVBO()).data(), *renderer.GetCachedMesh(), index);
    }

    RecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    std::vector<std::string> m_Log;
    // Holds IDs and not pointers, since a test may destroy one of these objects itself.
    std::vector<InstanceID> m_Objects;
};

// The tolerance absorbs rounding in the matrix products. A failure is reported at these lines and
// not at the caller, so loops need a trace to tell their rounds apart.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5F);
    EXPECT_NEAR(actual.y, expected.y, 1e-5F);
    EXPECT_NEAR(actual.z, expected.z, 1e-5F);
}

// The passes ---------------------------------------------------------------------------

TEST_F(SkinnedMeshUpdate, NoDeviceCallWithAnEmptyRegistryOrWhenNothingPrepares)
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_TRUE(m_Log.empty());

    // No mesh; a mesh without skin; every bone missing.
    MakeRenderer(nullptr, MakeBones(1));
    MakeRenderer(&MakeMesh({}, 1), MakeBones(1));
    // Default pointers refer to no transform. A renderer with every bone missing is skipped,
    // whereas one with some bones left is skinned, with the identity standing in for the missing
    // ones.
    std::vector<PPtr<Transform>> missing(2);
    MakeRenderer(&MakeMesh({OneBone(1)}, 2), missing);
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_TRUE(m_Log.empty());
    // These renderers are passed over silently, unlike a mismatch between bones and bind poses,
    // which logs a message.
    EXPECT_TRUE(log.Empty());
    EXPECT_TRUE(SkinnedMeshRenderer::GetLastPassRenderers().empty());
}

TEST_F(SkinnedMeshUpdate, APassStampsAFenceAndSkinsEachPreparedRendererBetweenBeginAndEnd)
{
    std::vector<PPtr<Transform>> bones = MakeBones(1);
    // Lifts every vertex by 2, so vertex 3 goes from (1, 1, 0) to (1, 3, 0).
    bones[0]->SetPosition(Vector3f(0, 2, 0));
    SkinnedMeshRenderer& first = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    // Fails between the two: its record is reused by the next renderer.
    MakeRenderer(&MakeMesh({OneBone(0)}, 2), bones);
    SkinnedMeshRenderer& third = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    third.SetQuality(1);

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // The count given to BeginSkinning is 2 and not 3: it covers the renderers that were prepared,
    // not those in the registry.
    EXPECT_EQ(SkinningCalls(), (std::vector<std::string>{"GetNextCpuFence", "BeginSkinning 2", "SkinMesh buffer",
                                                         "SkinMesh buffer", "EndSkinning", "InsertCpuFence"}));
    EXPECT_EQ(SkinnedMeshRenderer::GetLastPassRenderers().size(), 2u);
    for (SkinnedMeshRenderer* renderer : {&first, &third})
    {
        ASSERT_NE(renderer->GetVBO(), nullptr);
        EXPECT_EQ(renderer->GetVBO()->GetStreamModeValue(), 1);
        ExpectNear(BufferPosition(*renderer, 3), Vector3f(1, 3, 0));
    }

    // The pass stamped each skinned mesh: an edit waits for it.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The wait names fence 1, the number the pass took before skinning. Without the stamp, the
    // edit could change vertices that skinning is still reading.
    first.GetCachedMesh()->SetVertices(positions, 4);
    EXPECT_EQ(Calls({"WaitOnCpuFence"}), (std::vector<std::string>{"WaitOnCpuFence 1"}));
}

struct MismatchCase
{
    int bones;
    int bindPoses;
    // Used by vertices 1 to 3, while vertex 0 stays on bone 0.
    int largestIndex;
    bool skinned;
};

class SkinnedMeshMismatch : public SkinnedMeshUpdate, public testing::WithParamInterface<MismatchCase>
{
};

TEST_P(SkinnedMeshMismatch, BonesBindPosesAndIndicesMustAgree)
{
    const MismatchCase& param = GetParam();
    SkinnedMeshRenderer& renderer =
        MakeRenderer(&MakeMesh({OneBone(0), OneBone(param.largestIndex)}, param.bindPoses), MakeBones(param.bones));
    LogCapture log;
    // Two passes, so a failing case logs its message twice and a good one leaves two runs of five
    // skinning calls, 10 in all.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // The message repeats every pass while the mismatch lasts.
    EXPECT_EQ(log.Count(kMismatch), param.skinned ? 0 : 2);
    for (const LoggedEntry& entry : log.Entries())
        EXPECT_EQ(entry.instanceID, renderer.GetInstanceID());
    EXPECT_EQ(SkinningCalls().size(), param.skinned ? 10u : 0u);
}

// With 9 bones the valid indices are 0 to 8, so index 9 fails even though the bone and bind pose
// counts agree. With 10 of each, the same index is the largest allowed.
INSTANTIATE_TEST_SUITE_P(Cases, SkinnedMeshMismatch,
                         testing::Values(MismatchCase{9, 10, 0, false}, MismatchCase{9, 9, 9, false},
                                         MismatchCase{10, 10, 9, true},
                                         // A negative index would read before the
                                         // matrices.
                                         MismatchCase{4, 4, -1, false}));

TEST_F(SkinnedMeshUpdate, TheRootIsTheRenderersOwnTransformWhenUnsetAndFlag4KeepsOnlyItsPosition)
{
    std::vector<PPtr<Transform>> bones = MakeBones(1);
    bones[0]->SetPosition(Vector3f(1, 2, 3));
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    Transform& own = *renderer.GetGameObject().QueryTransform();
    own.SetPosition(Vector3f(5, 0, 0));
    own.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964F));
    // Scale is not part of root space.
    own.SetLocalScale(Vector3f(2, 2, 2));

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // The bone at (1, 2, 3) takes vertex 3 to (2, 3, 3) in world space.
    const Vector3f world = bones[0]->TransformPoint(Vector3f(1, 1, 0));
    // The pass has already run with scale 2. Going back to 1 makes InverseTransformPoint undo just
    // the position and rotation, which is what the renderer is expected to have done.
    own.SetLocalScale(Vector3f(1, 1, 1));
    ExpectNear(BufferPosition(renderer, 3), own.InverseTransformPoint(world));

    // The cloth pass while the world runs (flags 6): world space moved to
    // the root's position, into the skinned vertex copy.
    int cloth = 0;
    renderer.SetCloth(reinterpret_cast<SkinnedCloth*>(&cloth));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    // Subtracting the root's position gives (-3, 3, 3). The quarter turn set above has no effect
    // here, whereas the buffer result was also turned back by it.
    ExpectNear(Position(renderer.GetSkinnedVertexCopy().data(), *renderer.GetCachedMesh(), 3),
               world - Vector3f(5, 0, 0));
}

TEST_F(SkinnedMeshUpdate, AMissingBoneCountsAsTheIdentity)
{
    std::vector<PPtr<Transform>> bones = MakeBones(3);
    // The neighbours of the missing bone sit far off, so using one of their matrices by mistake
    // would show up at once in vertices 1 and 2.
    bones[0]->SetPosition(Vector3f(9, 9, 9));
    bones[2]->SetPosition(Vector3f(9, 9, 9));
    bones[1] = PPtr<Transform>();
    Mesh& mesh = MakeMesh({OneBone(0), OneBone(1), OneBone(1), OneBone(2)}, 3);
    Matrix4x4f poses[3];
    // The bind pose still applies to a missing bone: vertex 1 moves from (1, 0, 0) to (1, 0, 3).
    // An offset here tells that apart from leaving the vertex untouched.
    poses[1].SetTranslate(Vector3f(0, 0, 3));
    mesh.SetBindposes(poses, 3);
    SkinnedMeshRenderer& renderer = MakeRenderer(&mesh, bones);

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    ExpectNear(BufferPosition(renderer, 1), Vector3f(1, 0, 3));
    ExpectNear(BufferPosition(renderer, 2), Vector3f(0, 1, 3));
    ExpectNear(BufferPosition(renderer, 3), Vector3f(10, 10, 9));
}

TEST_F(SkinnedMeshUpdate, AClothWhileTheWorldRunsMovesTheRendererToTheClothPass)
{
    std::vector<PPtr<Transform>> bones = MakeBones(1);
    bones[0]->SetPosition(Vector3f(0, 0, 4));
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    int cloth = 0;
    renderer.SetCloth(reinterpret_cast<SkinnedCloth*>(&cloth));

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // While the world runs, the player-loop pass leaves a renderer with a cloth to the other pass,
    // so it isn't skinned twice in a frame.
    EXPECT_TRUE(SkinningCalls().empty());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_EQ(SkinningCalls(), (std::vector<std::string>{"GetNextCpuFence", "BeginSkinning 1", "SkinMesh copy",
                                                         "EndSkinning", "InsertCpuFence"}));
    const dynamic_array<UInt8>& copy = renderer.GetSkinnedVertexCopy();
    ASSERT_EQ(copy.size(), renderer.GetCachedMesh()->GetVertexData().GetDataSize());
    ExpectNear(Position(copy.data(), *renderer.GetCachedMesh(), 3), Vector3f(1, 1, 4));
    EXPECT_EQ(gClothInput.calls, 1);
    EXPECT_EQ(gClothInput.positions, copy.data());
    // The position takes three floats, 12 bytes, and the normal follows it with 12 more, which
    // gives the stride of 24.
    EXPECT_EQ(gClothInput.normals, copy.data() + 12);
    EXPECT_EQ(gClothInput.stride, 24);

    // After the cloth step the copy reaches the buffer; a buffer that cannot
    // be mapped is skipped.
    GfxDeviceNull::SetMapVertexStreamFails(*renderer.GetVBO(), true);
    SkinnedMeshRenderer::UploadClothVertices();
    // Zero, and not the rest position (1, 1, 0), shows that neither the cloth pass nor the failed
    // upload has written this vertex.
    ExpectNear(BufferPosition(renderer, 3), Vector3f(0, 0, 0));
    GfxDeviceNull::SetMapVertexStreamFails(*renderer.GetVBO(), false);
    SkinnedMeshRenderer::UploadClothVertices();
    ExpectNear(BufferPosition(renderer, 3), Vector3f(1, 1, 4));

    // With the world stopped the player-loop pass takes it, into its buffer.
    SetWorldRunningForTests(false);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_TRUE(SkinningCalls().empty());
    // Moving the bone from 4 to 6 makes a freshly skinned buffer differ from the earlier upload,
    // which would still read z = 4.
    bones[0]->SetPosition(Vector3f(0, 0, 6));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(SkinningCalls(), (std::vector<std::string>{"GetNextCpuFence", "BeginSkinning 1", "SkinMesh buffer",
                                                         "EndSkinning", "InsertCpuFence"}));
    ExpectNear(BufferPosition(renderer, 3), Vector3f(1, 1, 6));
}

TEST_F(SkinnedMeshUpdate, TheClothUploadIsCutToTheMappedBufferOfAShrunkMesh)
{
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({OneBone(0)}, 1, 6), MakeBones(1));
    int cloth = 0;
    renderer.SetCloth(reinterpret_cast<SkinnedCloth*>(&cloth));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    ASSERT_EQ(renderer.GetSkinnedVertexCopy().size(), 6u * 24u);

    // Four vertices now: the player-loop pass refills the buffer at that
    // size, while the copy keeps six vertices' bytes.
    Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {7, 7, 7}};
    renderer.GetCachedMesh()->SetVertices(positions, 4);
    // Without a cloth the player-loop pass takes the renderer even though the world is running.
    renderer.SetCloth(nullptr);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    ASSERT_EQ(GfxDeviceNull::GetVertexMemory(*renderer.GetVBO()).size(), 4u * 24u);
    ExpectNear(BufferPosition(renderer, 3), Vector3f(7, 7, 7));
    EXPECT_EQ(renderer.GetSkinnedVertexCopy().size(), 6u * 24u);
    // The copy holds 144 bytes and the buffer 96, so only the first four records fit. Vertex 3
    // returns to the copy's (1, 1, 0), and writing the whole copy would run past the end of the
    // buffer.
    SkinnedMeshRenderer::UploadClothVertices();
    ExpectNear(BufferPosition(renderer, 3), Vector3f(1, 1, 0));
}

TEST_F(SkinnedMeshUpdate, QualityZeroTakesTheCurrentLevelsBlendWeights)
{
    GameManager* previous = GetGameManagerIfExists(ManagerContext::kQualitySettings);
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(kClassIDQualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    quality->CheckConsistency();
    SetGameManager(ManagerContext::kQualitySettings, quality);
    quality->GetCurrentForWriting().blendWeights = 2;

    std::vector<PPtr<Transform>> bones = MakeBones(2);
    bones[0]->SetPosition(Vector3f(2, 0, 0));
    bones[1]->SetPosition(Vector3f(4, 0, 0));
    BoneInfluence half;
    // Half of 2 plus half of 4 puts vertex 0 at x = 3. A pass that used just one of the bones
    // would not land there.
    half.weight[0] = half.weight[1] = 0.5F;
    half.boneIndex[1] = 1;
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({half}, 2), bones);
    renderer.SetQuality(0);
    EXPECT_EQ(SkinnedMeshRenderer::GetBonesPerVertex(renderer), 2);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    ExpectNear(BufferPosition(renderer, 0), Vector3f(3, 0, 0));

    // The slot is restored before the object is destroyed, so the global table doesn't keep a
    // pointer to a dead manager.
    SetGameManager(ManagerContext::kQualitySettings, previous);
    DestroySingleObject(quality);
}

TEST_F(SkinnedMeshUpdate, TheBufferIsRefilledWhenLostOrWhenTheMeshChangesShape)
{
    std::vector<PPtr<Transform>> bones = MakeBones(1);
    bones[0]->SetPosition(Vector3f(0, 5, 0));
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(Calls({"CreateVBO", "UpdateVertexData"}),
              (std::vector<std::string>{"CreateVBO", "UpdateVertexData 3 4"}));
    EXPECT_FALSE(renderer.IsRefillPending());
    // Nothing changed, so this pass writes just the skinned vertices into the existing buffer and
    // doesn't copy the mesh again.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_TRUE(Calls({"CreateVBO", "UpdateVertexData"}).empty());

    GfxDeviceNull::SetVertexBufferLost(*renderer.GetVBO(), true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(Calls({"UpdateVertexData"}).size(), 1u);

    // Grown to six vertices, then given tangents: copied again before the
    // skinning writes the larger records.
    Mesh& mesh = *renderer.GetCachedMesh();
    std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}};
    mesh.SetVertices(positions.data(), 6);
    // The weights set earlier covered four vertices, so the grown mesh gets a full set of six.
    std::vector<BoneInfluence> skin(6, OneBone(0));
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 6));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    ASSERT_EQ(GfxDeviceNull::GetVertexMemory(*renderer.GetVBO()).size(), 6u * 24u);
    ExpectNear(BufferPosition(renderer, 5), Vector3f(2, 7, 0));

    std::vector<Vector4f> tangents(6, Vector4f(1, 0, 0, -1));
    mesh.SetTangents(tangents.data(), 6);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // A tangent adds four floats, 16 bytes, to the 24-byte record. Skinning the 40-byte records
    // into the old 144-byte buffer would overrun it, as they need 240.
    ASSERT_EQ(GfxDeviceNull::GetVertexMemory(*renderer.GetVBO()).size(), 6u * 40u);
    ExpectNear(BufferPosition(renderer, 5), Vector3f(2, 7, 0));
}

TEST_F(SkinnedMeshUpdate, DestroyingTheRendererOrItsMeshTakesItOutOfThePasses)
{
    std::vector<PPtr<Transform>> bones = MakeBones(1);
    // The two renderers have separate meshes, so destroying one renderer and the other's mesh
    // tests the two ways out independently.
    SkinnedMeshRenderer& kept = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    SkinnedMeshRenderer& dropped = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    m_Log.clear();

    DestroyObjectImmediate(&dropped, true);
    EXPECT_EQ(Calls({"DeleteVBO"}), (std::vector<std::string>{"DeleteVBO"}));
    // The destroyed renderer also leaves the list of the last pass, which would otherwise hold a
    // dangling pointer until the next one.
    EXPECT_EQ(SkinnedMeshRenderer::GetLastPassRenderers().size(), 1u);
    DestroySingleObject(kept.GetCachedMesh());
    EXPECT_EQ(kept.GetCachedMesh(), nullptr);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_TRUE(SkinningCalls().empty());
}

// The device may be removed before the scene's objects go: a renderer still
// owns its buffer then, and frees it.
TEST_F(SkinnedMeshUpdate, ARendererDestroyedAfterItsDeviceWasRemovedStillFreesItsBuffer)
{
    std::vector<PPtr<Transform>> bones = MakeBones(1);
    SkinnedMeshRenderer& kept = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    SkinnedMeshRenderer& dropped = MakeRenderer(&MakeMesh({OneBone(0)}, 1), bones);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    ASSERT_EQ(m_Device.LiveBuffers(), 2);

    // The buffers belong to the device object and not to the current-device slot, so m_Device
    // keeps counting them while it is not installed.
    SetGfxDevice(nullptr);
    DestroyObjectImmediate(&dropped, true);
    // Put back before the kept renderer is cleaned up, so that TearDown runs with the recording
    // device in place.
    SetGfxDevice(&m_Device);
    EXPECT_EQ(m_Device.LiveBuffers(), 1);
    EXPECT_NE(kept.GetVBO(), nullptr);
}

TEST_F(SkinnedMeshUpdate, ThePlayerLoopSlotRunsThePasses)
{
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({OneBone(0)}, 1), MakeBones(1));
    int cloth = 0;
    renderer.SetCloth(reinterpret_cast<SkinnedCloth*>(&cloth));
    ASSERT_NE(GetPlayerLoopSeams().updateAllSkinnedMeshes, nullptr);
    // An argument of 1 selects the player-loop pass and 0 the cloth pass. The cloth on this
    // renderer makes the difference visible: only the second call skins it.
    GetPlayerLoopSeams().updateAllSkinnedMeshes(1);
    EXPECT_TRUE(SkinningCalls().empty());
    GetPlayerLoopSeams().updateAllSkinnedMeshes(0);
    EXPECT_EQ(Calls({"SkinMesh"}), (std::vector<std::string>{"SkinMesh copy"}));
    renderer.SetCloth(nullptr);
    GetPlayerLoopSeams().updateAllSkinnedMeshes(1);
    EXPECT_EQ(Calls({"SkinMesh"}), (std::vector<std::string>{"SkinMesh buffer"}));
}

// Job records stay on the stack up to 31 renderers, bone temporaries up to 30
// bones; past that each pass takes one "Skinning" heap block for them.
struct ScratchCase
{
    int renderers;
    int bones;
    int heapBlocks;
};

class SkinnedMeshScratch : public SkinnedMeshUpdate, public testing::WithParamInterface<ScratchCase>
{
};

TEST_P(SkinnedMeshScratch, HeapOnlyPastTheStackCounts)
{
    const ScratchCase& param = GetParam();
    std::vector<PPtr<Transform>> bones = MakeBones(param.bones);
    // Weights on the highest bone make the index check cover the whole bone list.
    Mesh& mesh = MakeMesh({OneBone(param.bones - 1)}, param.bones);
    for (int i = 0; i < param.renderers; ++i)
        MakeRenderer(&mesh, bones);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // Counted from the second pass, so blocks taken while buffers are first set up don't enter the
    // result.
    const int before = gSkinningScratchHeapBlocks;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(gSkinningScratchHeapBlocks - before, param.heapBlocks);
    EXPECT_EQ(int(SkinnedMeshRenderer::GetLastPassRenderers().size()), param.renderers);
}

// Each limit is tested on both sides, with the other count held at 1 so that just one of the two
// scratch areas can spill to the heap.
INSTANTIATE_TEST_SUITE_P(Thresholds, SkinnedMeshScratch,
                         testing::Values(ScratchCase{31, 1, 0}, ScratchCase{32, 1, 1}, ScratchCase{1, 30, 0},
                                         ScratchCase{1, 31, 1}));

// Animation moves the bones in the frame's animation step, and the skinning
// pass later in the same frame reads their new world matrices.
TEST_F(SkinnedMeshUpdate, AnimatedBonesDriveTheSkinnedVerticesFrameByFrame)
{
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope(clock);
    clock.SetStopped(true);
    auto* time =
        static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(time->GetInstanceID());
    time->AfterLoad(kAfterLoadDefault);
    // A high limit keeps the 0.25 second steps below from being cut short.
    time->SetMaximumDeltaTime(1000.0F);
    SetGameManager(ManagerContext::kTimeManager, time);
    time->Update();
    time->Update();
    auto* manager = static_cast<AnimationManager*>(
        Object::Produce(kClassIDAnimationManager, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(manager->GetInstanceID());
    SetGameManager(ManagerContext::kAnimationManager, manager);

    Orvex::GameObject* rig = MakeGameObject("Rig");
    Track(rig);
    Orvex::GameObject* boneObject = MakeGameObject("Bone");
    Track(boneObject);
    Transform& bone = GetTransform(*boneObject);
    bone.SetParent(&GetTransform(*rig), kNoSetParentOption);
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(clip->GetInstanceID());
    clip->SetName("lift");
    clip->SetWrapMode(2);
    clip->GetPositionCurves().emplace_back();
    // The path is looked up from the object that carries the Animation, so it has to equal the
    // name of the rig's child.
    clip->GetPositionCurves().back().path = "Bone";
    KeyframeTpl<Vector3f> keys[] = {KeyframeTpl<Vector3f>(0.0F, Vector3f(0, 0, 0)),
                                    KeyframeTpl<Vector3f>(1.0F, Vector3f(0, 4, 0))};
    // Slopes of 4 make the curve the straight line y = 4t, which gives 1 at 0.25 s and 2 at 0.5 s.
    // With flat slopes it would ease in and reach just 0.625 at 0.25 s.
    keys[0].outSlope = keys[1].inSlope = Vector3f(0, 4, 0);
    clip->GetPositionCurves().back().curve.Assign(keys, keys + 2);
    clip->AfterLoad(kAfterLoadDefault);
    auto* animation = static_cast<Animation*>(AddComponentUnchecked(*rig, kClassIDAnimation, nullptr, nullptr));
    animation->GetClips().push_back(PPtr<AnimationClip>(clip));
    animation->Play("lift", 0);

    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeMesh({OneBone(0)}, 1), {PPtr<Transform>(&bone)});
    // Runs before the first animation step, so the bone is still at the origin and vertex 3 is at
    // its rest position.
    GetPlayerLoopSeams().updateAllSkinnedMeshes(1);
    ExpectNear(BufferPosition(renderer, 3), Vector3f(1, 1, 0));
    for (float lift : {1.0F, 2.0F})
    {
        SCOPED_TRACE(lift);
        clock.Advance(0.25);
        time->Update();
        // The animation step has to come before the skinning pass. In the other order each check
        // would see the bone where the previous frame left it.
        RunPlayerLoopStep(GetPlayerLoopSeams().animationUpdate);
        GetPlayerLoopSeams().updateAllSkinnedMeshes(1);
        ExpectNear(BufferPosition(renderer, 3), Vector3f(1, 1 + lift, 0));
    }
    // Both slots are emptied before TearDown destroys the managers through m_Objects, so neither
    // slot is left pointing at a destroyed object.
    SetGameManager(ManagerContext::kAnimationManager, nullptr);
    SetGameManager(ManagerContext::kTimeManager, nullptr);
}
} // namespace
