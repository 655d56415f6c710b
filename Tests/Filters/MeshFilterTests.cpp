#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Tests/Filters/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// A game object "Crate" with a filter; everything made is destroyed after.
class MeshFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMeshTests();
        m_GameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        m_GameObject->Reset();
        m_GameObject->SetName("Crate");
        m_GameObject->AfterLoad(kAfterLoadInstantiateOrCode);
        m_GameObject->Activate();
        m_Filter = static_cast<MeshFilter*>(AddComponentUnchecked(*m_GameObject, kClassIDMeshFilter, nullptr, nullptr));
        ASSERT_NE(m_Filter, nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_GameObject, true);
        for (InstanceID id : m_Meshes)
            DestroySingleObject(Object::LookupInstanceID(id));
    }
    void Track(Mesh* mesh)
    {
        if (mesh != nullptr && std::find(m_Meshes.begin(), m_Meshes.end(), mesh->GetInstanceID()) == m_Meshes.end())
            m_Meshes.push_back(mesh->GetInstanceID());
    }

    Orvex::GameObject* m_GameObject = nullptr;
    MeshFilter* m_Filter = nullptr;
    std::vector<InstanceID> m_Meshes;
};

TEST_F(MeshFilterTest, ScriptMeshMakesOnePrivateCopyThatSharedMeshThenRefersTo)
{
    Mesh* shared = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    Track(shared);
    shared->SetName("Box");
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    shared->SetVertices(positions, 3);
    const UInt32 triangle[] = {0, 1, 2};
    ASSERT_TRUE(shared->SetSubMeshTriangles(triangle, 3, 0, false));
    m_Filter->SetSharedMesh(shared);

    Mesh* first = m_Filter->GetInstantiatedMesh();
    Track(first);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, shared);
    EXPECT_STREQ(first->GetName(), "Box Instance");
    EXPECT_EQ(first->GetOwner(), m_Filter->GetInstanceID());
    EXPECT_EQ(first->GetVertexCount(), 3u);
    EXPECT_EQ(first->GetIndexCount(), 3);
    EXPECT_EQ(m_Filter->GetSharedMesh(), PPtr<Mesh>(first));
    EXPECT_EQ(shared->GetOwner(), 0);

    Mesh* second = m_Filter->GetInstantiatedMesh();
    EXPECT_EQ(second, first);
}

TEST_F(MeshFilterTest, ScriptMeshWithoutAMeshGivesAnEmptyMeshNamedAfterTheFilter)
{
    Mesh* made = m_Filter->GetInstantiatedMesh();
    Track(made);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "Crate");
    EXPECT_EQ(made->GetVertexCount(), 0u);
    EXPECT_EQ(made->GetSubMeshCount(), 1);
    EXPECT_EQ(m_Filter->GetSharedMesh(), PPtr<Mesh>(made));
}

TEST(MeshFilter, RegistersItsRenamesAndItsClass)
{
    InitializeMeshTests();
    const FieldRenameRegistry& fields = GetFieldRenameRegistry();
    auto renamed = fields.find({"MeshFilter", "m_Mesh"});
    ASSERT_NE(renamed, fields.end());
    EXPECT_EQ(renamed->second.count("m_LodMesh"), 1u);
    bool typeRenamed = false;
    const TypeRenameRegistry& types = GetTypeRenameRegistry();
    for (auto range = types.equal_range("PPtr<LodMesh>"); range.first != range.second; ++range.first)
        typeRenamed |= std::strcmp(range.first->second, "PPtr<Mesh>") == 0;
    EXPECT_TRUE(typeRenamed);
    ObjectHandle<MeshFilter> filter = ProduceForTest<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(IsDerivedFromClassID(kClassIDMeshFilter, kClassIDComponent));
}
} // namespace
