/*
 * Checks a mesh's initial state, its stored form, its notifications on destruction, its skin
 * caches and its handling of damaged files. Serialization is tested from two sides: meshes are
 * written and read back, and the same bytes are produced or parsed through StoredMesh, which
 * describes the layout separately from Mesh. Event order is checked through MeshEventLog, into
 * which the probes, a skinning user and a recording graphics device all write. LogCapture is
 * created just before a read, so that the messages counted are those of the read.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{

// A null device that also records fence waits.
class FenceRecordingDevice : public GfxDeviceNull
{
public:
    // Records the wait in place of the base behaviour; fence 7 gives the line "WaitOnCpuFence 7".
    void WaitOnCpuFence(UInt32 fence) override { MeshEventLog().push_back("WaitOnCpuFence " + std::to_string(fence)); }
};

// Installs a null device that records its calls into MeshEventLog.
class ScopedRecordingDevice
{
public:
    // Installing the device hands back the one it replaces, which is kept for the destructor.
    // Objects that own device resources must be destroyed while this scope is alive, so declare it
    // before them.
    ScopedRecordingDevice() : m_Previous(SetGfxDevice(&m_Device)) { m_Device.SetCallLog(&MeshEventLog()); }
    ~ScopedRecordingDevice()
    {
        // The log is detached and the former device restored before m_Device is destroyed, since
        // members are destroyed after this body has run.
        m_Device.SetCallLog(nullptr);
        SetGfxDevice(m_Previous);
    }

private:
    // Declared ahead of m_Previous so that it is fully constructed before m_Previous's initialiser
    // installs its address.
    FenceRecordingDevice m_Device;
    GfxDevice* m_Previous;
};

TEST(Mesh, NewMeshHasOneZeroSubMesh)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassID(), kClassIDMesh);
    EXPECT_TRUE(mesh->SkipReferencesInAssetGC());
    EXPECT_EQ(mesh->GetRuntimeMemorySize(), 0);
    // Even an empty mesh has one submesh; the damaged-file test relies on the same count for an
    // emptied mesh.
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const UInt32 fields[] = {subMesh.firstByte,     subMesh.indexCount,  subMesh.isTriStrip,
                             subMesh.triangleCount, subMesh.firstVertex, subMesh.vertexCount};
    for (UInt32 field : fields)
        EXPECT_EQ(field, 0u);
    EXPECT_EQ(subMesh.localAABB.GetExtent(), Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0u);
    EXPECT_EQ(mesh->GetIndexCount(), 0);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0);
}

TEST(Mesh, RoundTripsByteIdentically)
{
    // Positions and normals lie in the first stream, colours and UVs in the second. The unused
    // streams still carry an alignment of 16, because unused entries are stored too.
    const StreamInfo twoStreams[kMaxVertexStreams] = {
        MakeStreamInfo(kVertex | kNormal, 16), MakeStreamInfo(kColor | kUV0, 16), {0, 0, 0, 16}, {0, 0, 0, 16}};
    struct Case
    {
        const char* label;
        MeshSample sample;
    };
    const Case cases[] = {
        {"skinned, bind poses, colours", {9, kVertex | kNormal | kColor | kUV0, nullptr, true, 3}},
        {"two streams", {6, kVertex | kNormal | kColor | kUV0, twoStreams, false, 0}},
    };
    for (const Case& c : cases)
    {
        ObjectHandle<Mesh> mesh = MakeMesh();
        mesh->SetName("Sample");
        FillMesh(*mesh, c.sample);
        const std::vector<UInt8> first = WriteMesh(*mesh);

        ObjectHandle<Mesh> copy = MakeMesh();
        LogCapture log;
        // Consuming exactly the bytes written shows that reader and writer agree on the length;
        // writing the copy again shows that nothing was lost or altered on the way.
        EXPECT_EQ(ReadMesh(first, *copy), first.size()) << c.label;
        EXPECT_TRUE(log.Empty()) << c.label;
        EXPECT_EQ(WriteMesh(*copy), first) << c.label;

        EXPECT_STREQ(copy->GetName(), "Sample");
        ASSERT_EQ(copy->GetSubMeshCount(), 3) << c.label;
        EXPECT_EQ(copy->GetSubMesh(1).isTriStrip, 2u) << c.label;
        // One triangle from the first list, two from the four-index strip and two from the
        // six-index list.
        EXPECT_EQ(copy->GetTotalTriangleCount(), 1 + 2 + 2) << c.label;
        EXPECT_EQ(copy->GetBindPose().size(), std::size_t(c.sample.bindPoses)) << c.label;
        EXPECT_EQ(copy->GetSkin().size(), c.sample.skinned ? c.sample.vertexCount : 0u) << c.label;
        // FillMesh puts vertex i at (i, 2i, 3i), so stepping to the second vertex must give (1, 2,
        // 3). This also proves the stride in both stream layouts.
        auto position = copy->GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        ++position;
        EXPECT_EQ(*position, Vector3f(1, 2, 3)) << c.label;
        // The strip covers the last four vertices, so it starts at 5 for nine vertices and at 2
        // for six.
        const UInt16* strip = copy->GetSubMeshBuffer16(1);
        EXPECT_EQ(strip[0], UInt16(c.sample.vertexCount - 4)) << c.label;
    }
}

TEST(Mesh, WritesTheStoredLayoutFieldForField)
{
    // The same mesh described by the independent stored form gives the same
    // bytes: field order, alignment and element layouts agree.
    ObjectHandle<Mesh> mesh = MakeMesh();
    mesh->SetName("Sample");
    FillMesh(*mesh, {5, kVertex | kNormal, nullptr, true, 2});

    StoredMesh stored;
    stored.name = "Sample";
    // The contents are copied from the mesh itself, so a mismatch at the end points to the layout
    // rather than to the data.
    stored.subMeshes.assign(mesh->GetSubMeshes().begin(), mesh->GetSubMeshes().end());
    stored.indexBuffer.assign(mesh->GetIndexBuffer().begin(), mesh->GetIndexBuffer().end());
    stored.skin.assign(mesh->GetSkin().begin(), mesh->GetSkin().end());
    stored.bindPoses.assign(mesh->GetBindPose().begin(), mesh->GetBindPose().end());
    const VertexData& vertices = mesh->GetVertexData();
    stored.vertexData.channels = vertices.GetChannelMask();
    stored.vertexData.vertexCount = vertices.GetVertexCount();
    // All the stream entries are copied, used or not, because the stored form writes the whole
    // array.
    std::copy(vertices.GetStreams(), vertices.GetStreams() + kMaxVertexStreams, stored.vertexData.streams);
    stored.vertexData.bytes.assign(vertices.GetDataPtr(), vertices.GetDataPtr() + vertices.GetDataSize());
    stored.bounds = mesh->GetLocalAABB();
    // Given as a literal, matching the value FillMesh sets, instead of being read from the mesh.
    stored.usageFlags = 4;
    EXPECT_EQ(WriteMesh(*mesh), stored.Write());
}

TEST(Mesh, TypeTreeHasVersion6AndMetaFlag1OnEveryField)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    TypeTree tree;
    GenerateTypeTree(*mesh, tree);
    EXPECT_EQ(tree.m_Type, "Mesh");
    EXPECT_EQ(tree.m_Version, 6);
    const char* names[] = {"m_Name",     "m_SubMeshes",  "m_MeshCompression", "m_IndexBuffer", "m_Skin",
                           "m_BindPose", "m_VertexData", "m_CompressedMesh",  "m_LocalAABB",   "m_MeshUsageFlags"};
    const char* types[] = {"string", "vector",     "UInt8",          "vector", "vector",
                           "vector", "VertexData", "CompressedMesh", "AABB",   "SInt32"};
    // Has to stop the test on a mismatch, because the loop below indexes both arrays by child
    // position.
    ASSERT_EQ(tree.m_Children.size(), std::size(names));
    int index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[index]);
        EXPECT_EQ(child.m_Type, types[index]) << names[index];
        // Masking first lets a field carry other flags without failing the check.
        EXPECT_EQ(child.m_MetaFlag & kHideInEditorMask, kHideInEditorMask) << names[index];
        ++index;
    }
    // Nested names of the stored records.
    auto find = [](const TypeTree& parent, const std::string& name) -> const TypeTree*
    {
        // Looks at direct children only and returns the first match, so deeper nodes are reached
        // by chaining calls. Callers assert on the result before they dereference it.
        for (const TypeTree& child : parent.m_Children)
            if (child.m_Name == name)
                return &child;
        return nullptr;
    };
    const TypeTree* vertexData = find(tree, "m_VertexData");
    ASSERT_NE(vertexData, nullptr);
    // The index is part of the node's name; finding entry 3 shows that the streams are separate
    // named fields and not one array node.
    const TypeTree* stream = find(*vertexData, "m_Streams[3]");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->m_Type, "StreamInfo");
    EXPECT_NE(find(*stream, "align"), nullptr);
    const TypeTree* dataSize = find(*vertexData, "m_DataSize");
    ASSERT_NE(dataSize, nullptr);
    EXPECT_EQ(dataSize->m_Type, "TypelessData");
    const TypeTree* compressed = find(tree, "m_CompressedMesh");
    ASSERT_NE(compressed, nullptr);
    ASSERT_EQ(compressed->m_Children.size(), 11u);
    const TypeTree* weights = find(*compressed, "m_Weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->m_Type, "PackedBitVector");
    EXPECT_NE(find(*weights, "m_BitSize"), nullptr);
    // The weights' packed vector must have a bit size but no range field, so null is the expected
    // answer here.
    EXPECT_EQ(find(*weights, "m_Range"), nullptr);
    const TypeTree* bindPose = find(tree, "m_BindPose");
    ASSERT_NE(bindPose, nullptr);
    // The vector's first child holds the array, and the last child of that is the element, here
    // the matrix.
    const TypeTree& matrix = bindPose->m_Children.front().m_Children.back();
    EXPECT_EQ(matrix.m_Type, "Matrix4x4f");
    // The first two names fix the order in which the matrix elements are stored: e00, then e01.
    EXPECT_EQ(matrix.m_Children.front().m_Name, "e00");
    EXPECT_EQ(std::next(matrix.m_Children.begin())->m_Name, "e01");
}

TEST(Mesh, CompressedMeshWritesEmptyPlainFieldsAndReadsBackFromTheRecord)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    mesh->SetName("Packed");
    FillMesh(*mesh, {6, kVertex | kNormal, nullptr, true, 2});
    // Set after filling, since it is the write below that picks the compressed form.
    mesh->SetMeshCompression(2);
    const std::vector<UInt8> bytes = WriteMesh(*mesh);

    StoredMesh stored;
    // StoredMesh reads with the same Transfer it writes with, which exposes the raw fields without
    // Mesh unpacking them.
    EXPECT_EQ(ReadValue(bytes, stored), bytes.size());
    EXPECT_EQ(stored.compression, 2);
    EXPECT_TRUE(stored.indexBuffer.empty());
    EXPECT_TRUE(stored.skin.empty());
    EXPECT_EQ(stored.vertexData.vertexCount, 0u);
    EXPECT_TRUE(stored.vertexData.bytes.empty());
    // Bind poses remain in their plain field even when the mesh is compressed.
    EXPECT_EQ(stored.bindPoses.size(), 2u);
    // Six vertices of three coordinates each give 18 packed items, at 20 bits an item for this
    // compression setting.
    EXPECT_EQ(stored.compressed.m_Vertices.m_NumItems, 18u);
    EXPECT_EQ(stored.compressed.m_Vertices.m_BitSize, 20);

    ObjectHandle<Mesh> copy = MakeMesh();
    LogCapture log;
    EXPECT_EQ(ReadMesh(bytes, *copy), bytes.size());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(copy->GetMeshCompression(), 2);
    // Only counts are compared with the source mesh, not vertex values.
    EXPECT_EQ(copy->GetVertexCount(), 6u);
    EXPECT_EQ(copy->GetIndexBuffer().size(), mesh->GetIndexBuffer().size());
    EXPECT_EQ(copy->GetSubMeshCount(), mesh->GetSubMeshCount());
    EXPECT_EQ(copy->GetBindPose().size(), 2u);
}

TEST(Mesh, DestructionNotifiesUsersBeforeDeletingTheBuffer)
{
    // Called directly because the probes are produced before MakeMesh, which would otherwise do
    // the set-up.
    InitializeMeshTests();
    // Declared before the mesh so that the mesh's buffer is deleted while this device is still
    // installed.
    ScopedRecordingDevice device;
    ObjectHandle<MeshUserProbe> first = ProduceForTest<MeshUserProbe>();
    ObjectHandle<MeshUserProbe> second = ProduceForTest<MeshUserProbe>();
    first->m_Label = "first";
    second->m_Label = "second";
    Mesh::UserNode firstNode(first.get());
    Mesh::UserNode secondNode(second.get());

    struct SkinningUser : MeshSkinningUser
    {
        void ForgetMesh() override { MeshEventLog().push_back("skinning user forgets"); }
    } skinningUser;
    Mesh::SkinningUserNode skinningNode(&skinningUser);

    ObjectHandle<Mesh> mesh = MakeMesh();
    // Loading is what gives the mesh its vertex buffer; without one there would be no DeleteVBO
    // line to place in the order.
    mesh->AfterLoad(kAfterLoadFromDisk);
    ASSERT_NE(mesh->GetVBO(), nullptr);
    mesh->AddUser(firstNode);
    mesh->AddUser(secondNode);
    mesh->AddSkinningUser(skinningNode);
    mesh->SetCpuFence(7);

    // Drops whatever the set-up logged, so the comparison below can cover the entire log.
    MeshEventLog().clear();
    mesh->NotifyUsers(kOnDidModifyMesh);
    // Destroys the mesh while the probes and nodes still exist. The fence wait must come first,
    // then the users in the order they were added, then the skinning user, and the buffer last.
    mesh.reset();
    const std::vector<std::string> expected = {
        "first OnDidModifyMesh",        "second OnDidModifyMesh", "WaitOnCpuFence 7",     "first OnDidModifyMeshDelete",
        "second OnDidModifyMeshDelete", "skinning user forgets",  "GfxDevice::DeleteVBO",
    };
    EXPECT_EQ(MeshEventLog(), expected);
    // The dying mesh has to unlink its users' nodes, or they would be left pointing into a
    // destroyed list.
    EXPECT_FALSE(firstNode.IsInList());
    EXPECT_FALSE(skinningNode.IsInList());
}

TEST(Mesh, SkinInfluenceByBonesPerVertex)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    // With no skin, every bone count tried here answers null.
    EXPECT_EQ(mesh->GetSkinInfluence(1), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluence(4), nullptr);

    Mesh::BoneInfluenceContainer& skin = mesh->GetSkinForEditing();
    BoneInfluence a;
    // The first two weights sum to 0.8, so the two-bone form must rescale them to 0.6 / 0.8 = 0.75
    // and 0.2 / 0.8 = 0.25.
    a.weight[0] = 0.6F;
    a.weight[1] = 0.2F;
    a.weight[2] = 0.2F;
    a.boneIndex[0] = 3;
    a.boneIndex[1] = 5;
    // This slot has no weight, yet its 9 is the highest index reported below: the maximum looks at
    // all four slots whatever their weights.
    a.boneIndex[3] = 9;
    BoneInfluence zero;
    // All the weight sits in the third slot, so the two-bone form has nothing to rescale for this
    // vertex.
    zero.weight[2] = 1.0F;
    zero.boneIndex[0] = 4;
    zero.boneIndex[1] = 2;
    skin.push_back(a);
    skin.push_back(zero);

    // Four bones is the skin's own format, so its storage is returned directly, without a copy.
    // Counts of 3 and 0 have no form and give null.
    EXPECT_EQ(mesh->GetSkinInfluence(4), skin.data());
    EXPECT_EQ(mesh->GetSkinInfluence(3), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluence(0), nullptr);
    // The one-bone form is a packed array of ints holding each vertex's first bone index, here 3
    // and 4.
    const int* one = static_cast<const int*>(mesh->GetSkinInfluence(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(one[1], 4);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75F);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25F);
    EXPECT_EQ(two[0].boneIndex[1], 5);
    // First two weights summing to 0: the one-bone answer, no division by 0.
    EXPECT_EQ(two[1].weight[0], 1.0F);
    EXPECT_EQ(two[1].weight[1], 0.0F);
    EXPECT_EQ(two[1].boneIndex[0], 4);
    EXPECT_EQ(two[1].boneIndex[1], 2);
    // The caches are built once.
    EXPECT_EQ(mesh->GetSkinInfluence(2), two);

    EXPECT_EQ(mesh->GetMaxBoneIndex(), 9);
    // Writing through the reference taken earlier does not reach the cached maximum, so 9 is still
    // returned. Code that edits the skin this way must call ClearSkinCache before 20 is seen.
    skin[0].boneIndex[2] = 20;
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 9) << "cached";
    mesh->ClearSkinCache();
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 20);
}

// One damaged file per check: each reads as the empty mesh with one error
// naming the mesh and the check.
TEST(Mesh, DamagedMeshesReadAsEmpty)
{
    struct Case
    {
        const char* check;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*damage)(StoredMesh& stored);
    };
    const UInt32 twoChannels = kVertex | kNormal;
    (void)twoChannels;
    // Each case damages a mesh of four vertices and six indices, 96 vertex bytes and 12 index
    // bytes. Seven indices would need 14 bytes; a first vertex of 1 plus four vertices ends at 5;
    // and index byte 10 is the low byte of the last index, raised from 3 to 4.
    const Case cases[] = {
        {"a vertex stream's alignment is not a power of two",
         [](StoredMesh& s) { s.vertexData.streams[0].align = 12; }},
        {"a vertex channel lies in two streams",
         [](StoredMesh& s) { s.vertexData.streams[1] = MakeStreamInfo(1u << kShaderChannelNormal, 16); }},
        {"a vertex stream names an unknown channel", [](StoredMesh& s) { s.vertexData.streams[3].channelMask = 64; }},
        {"a vertex channel lies in no stream",
         [](StoredMesh& s) { s.vertexData.channels |= 1u << kShaderChannelColor; }},
        {"the mesh has vertices but no positions",
         [](StoredMesh& s)
         {
             // Mask and stream change together so that they still agree, leaving the missing
             // positions as the one fault.
             s.vertexData.channels = 1u << kShaderChannelNormal;
             s.vertexData.streams[0] = MakeStreamInfo(1u << kShaderChannelNormal, 16);
         }},
        {"the vertex data is shorter than its layout", [](StoredMesh& s) { s.vertexData.bytes.resize(24 * 4 - 1); }},
        {"a submesh reaches past the index buffer", [](StoredMesh& s) { s.subMeshes[0].indexCount = 7; }},
        {"a submesh starts on an odd byte",
         [](StoredMesh& s)
         {
             s.subMeshes[0].firstByte = 1;
             // Shortened so that the range ends at byte 1 + 4 = 5. Six indices would end at 13,
             // past the 12-byte buffer, and break a second rule.
             s.subMeshes[0].indexCount = 2;
         }},
        {"a submesh overlaps or precedes the one before it",
         [](StoredMesh& s)
         {
             // The first submesh takes bytes 6 to 11 and the second bytes 0 to 5. Both fit and
             // neither overlaps, so only their order is wrong.
             s.subMeshes[0].firstByte = 6;
             s.subMeshes[0].indexCount = 3;
             SubMesh second = s.subMeshes[0];
             second.firstByte = 0;
             s.subMeshes.push_back(second);
         }},
        {"an index is not below the vertex count", [](StoredMesh& s) { s.indexBuffer[10] = 4; }},
        {"the skin does not hold one entry per vertex", [](StoredMesh& s) { s.skin.resize(3); }},
        {"a submesh's vertex range reaches past the vertices", [](StoredMesh& s) { s.subMeshes[0].firstVertex = 1; }},
    };
    for (const Case& c : cases)
    {
        StoredMesh stored = StoredMesh::Valid(4, {0, 1, 2, 2, 1, 3});
        stored.name = "Broken";
        // Gives the file bind poses, so that finding none afterwards proves they were dropped.
        stored.bindPoses.resize(2);
        c.damage(stored);
        const std::vector<UInt8> bytes = stored.Write();

        ObjectHandle<Mesh> mesh = MakeMesh();
        LogCapture log;
        ReadMesh(bytes, *mesh);
        // Exactly one entry: reading must report the first fault and not add follow-on errors. The
        // next check ties that entry to the mesh's name and the expected reason.
        EXPECT_EQ(log.Entries().size(), 1u) << c.check;
        EXPECT_EQ(log.Count(std::string("Mesh 'Broken' is damaged and was emptied: ") + c.check), 1) << c.check;
        // The name survives although the contents are dropped.
        EXPECT_STREQ(mesh->GetName(), "Broken");
        EXPECT_EQ(mesh->GetVertexCount(), 0u) << c.check;
        EXPECT_EQ(mesh->GetIndexCount(), 0) << c.check;
        EXPECT_EQ(mesh->GetSubMeshCount(), 1) << c.check;
        EXPECT_TRUE(mesh->GetSkin().empty()) << c.check;
        EXPECT_TRUE(mesh->GetBindPose().empty()) << c.check;
    }

    // The undamaged file reads cleanly, gaps between submeshes allowed.
    StoredMesh valid = StoredMesh::Valid(4, {0, 1, 2, 9, 9, 2, 1, 3});
    valid.subMeshes[0].indexCount = 3;
    SubMesh second = valid.subMeshes[0];
    // The first submesh covers bytes 0 to 5 and the second starts at byte 10 with indices 2, 1, 3,
    // which leaves the two indices in bytes 6 to 9 unused.
    second.firstByte = 10;
    valid.subMeshes.push_back(second);
    // Bytes 6 and 8 are the low bytes of the two 9s in the gap. Setting them to 3 keeps every
    // index in the buffer below the vertex count of 4, so the gap is the only unusual thing about
    // this file.
    valid.indexBuffer[6] = valid.indexBuffer[8] = 3;
    ObjectHandle<Mesh> mesh = MakeMesh();
    LogCapture log;
    ReadMesh(valid.Write(), *mesh);
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
}
} // namespace
