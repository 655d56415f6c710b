/*
 * Checks how a MeshFilter takes a private copy of its mesh and passes its mesh on to other
 * components of the same game object. The base fixture builds one object with a filter and keeps
 * the instance IDs of the meshes made, so that teardown can destroy the object first and the
 * meshes after it. The second fixture swaps the filter's shared receiver table for functions that
 * write into a MeshSlot, which lets a test count hand-overs, and puts the table back before the
 * base teardown. The last test needs no object and looks up the rename registries and the class
 * hierarchy.
 */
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
        // The object is reset, named, loaded and activated before the filter joins it, so the
        // tests start with a filter on an object that has been through its whole start-up.
        m_GameObject->Reset();
        m_GameObject->SetName("Crate");
        m_GameObject->AfterLoad(kAfterLoadInstantiateOrCode);
        m_GameObject->Activate();
        m_Filter = static_cast<MeshFilter*>(AddComponentUnchecked(*m_GameObject, kClassIDMeshFilter, nullptr, nullptr));
        // A fatal failure here makes the test framework skip the test body, which is why the tests
        // use m_Filter unchecked. TearDown still runs.
        ASSERT_NE(m_Filter, nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_GameObject, true);
        for (InstanceID id : m_Meshes)
            DestroySingleObject(Object::LookupInstanceID(id));
    }
    // Skips null and meshes already listed, since a repeated ID would be destroyed twice. If
    // GetInstantiatedMesh handed back the shared mesh itself, tracking both results would still
    // leave one entry.
    void Track(Mesh* mesh)
    {
        if (mesh != nullptr && std::find(m_Meshes.begin(), m_Meshes.end(), mesh->GetInstanceID()) == m_Meshes.end())
            m_Meshes.push_back(mesh->GetInstanceID());
    }

    Orvex::GameObject* m_GameObject = nullptr;
    MeshFilter* m_Filter = nullptr;
    std::vector<InstanceID> m_Meshes;
};

// The first request must copy the mesh: same 3 vertices and 3 indices, but a new name and the
// filter as owner. The second request must return that same copy.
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
    // Tracked ahead of the assertions, so the copy is destroyed even if a check ends the test
    // early.
    Track(first);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, shared);
    EXPECT_STREQ(first->GetName(), "Box Instance");
    EXPECT_EQ(first->GetOwner(), m_Filter->GetInstanceID());
    EXPECT_EQ(first->GetVertexCount(), 3u);
    EXPECT_EQ(first->GetIndexCount(), 3);
    EXPECT_EQ(m_Filter->GetSharedMesh(), PPtr<Mesh>(first));
    // Owner 0 shows that the source mesh was not claimed along with its copy.
    EXPECT_EQ(shared->GetOwner(), 0);

    Mesh* second = m_Filter->GetInstantiatedMesh();
    EXPECT_EQ(second, first);
}

TEST_F(MeshFilterTest, ScriptMeshWithoutAMeshGivesAnEmptyMeshNamedAfterTheFilter)
{
    Mesh* made = m_Filter->GetInstantiatedMesh();
    Track(made);
    ASSERT_NE(made, nullptr);
    // The name is the one SetUp gave the game object, here without the " Instance" ending a copy
    // gets. The mesh has no vertices but still one submesh.
    EXPECT_STREQ(made->GetName(), "Crate");
    EXPECT_EQ(made->GetVertexCount(), 0u);
    EXPECT_EQ(made->GetSubMeshCount(), 1);
    EXPECT_EQ(m_Filter->GetSharedMesh(), PPtr<Mesh>(made));
}

// Stand-ins for the mesh renderer (class 23) and the mesh particle emitter
// (class 87), whose own code does not exist yet, and for a class derived from
// each. They record what the filter hands them through its receivers.
struct MeshSlot
{
    PPtr<Mesh> mesh;
    // Counts calls of the set receiver, not changes of mesh; a mesh preset by Add is not counted.
    int handOvers = 0;
};

class RendererStandIn : public Orvex::Component, public MeshSlot
{
    DECLARE_OBJECT_CLASS(RendererStandIn, Orvex::Component, kClassIDMeshRenderer, false)

public:
    RendererStandIn(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
};

// A renderer by inheritance but with a class ID of its own, which an exact class match has to pass
// over.
class DerivedRendererStandIn : public RendererStandIn
{
    DECLARE_OBJECT_CLASS(DerivedRendererStandIn, RendererStandIn, kDerivedRendererStandInID, false)

public:
    DerivedRendererStandIn(MemLabel label, ObjectCreationMode mode) : RendererStandIn(label, mode) {}
};

class EmitterStandIn : public Orvex::Component, public MeshSlot
{
    DECLARE_OBJECT_CLASS(EmitterStandIn, Orvex::Component, kClassIDMeshParticleEmitter, false)

public:
    EmitterStandIn(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
};

// Also has its own class ID, yet the filter must find it, because emitters are matched by
// derivation.
class DerivedEmitterStandIn : public EmitterStandIn
{
    DECLARE_OBJECT_CLASS(DerivedEmitterStandIn, EmitterStandIn, kDerivedEmitterStandInID, false)

public:
    DerivedEmitterStandIn(MemLabel label, ObjectCreationMode mode) : EmitterStandIn(label, mode) {}
};

// The filter's receivers filled with the stand-ins for one test. Classes 23
// and 87 keep the records the class table gives them; the derived stand-ins
// are entered beneath them by InitializeMeshTests.
class MeshFilterHandOver : public MeshFilterTest
{
protected:
    void SetUp() override
    {
        MeshFilterTest::SetUp();
        m_Saved = MeshFilter::GetReceivers();
        MeshFilter::Receivers& receivers = MeshFilter::GetReceivers();
        receivers.getRendererMesh = &GetMesh;
        receivers.setRendererMesh = &SetMesh;
        receivers.getEmitterMesh = &GetMesh;
        receivers.setEmitterMesh = &SetMesh;
        m_Mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        Track(m_Mesh);
    }
    void TearDown() override
    {
        MeshFilter::GetReceivers() = m_Saved;
        MeshFilterTest::TearDown();
    }

    static PPtr<Mesh> GetMesh(Orvex::Component& component) { return dynamic_cast<MeshSlot&>(component).mesh; }
    static void SetMesh(Orvex::Component& component, PPtr<Mesh> mesh)
    {
        MeshSlot& slot = dynamic_cast<MeshSlot&>(component);
        slot.mesh = mesh;
        ++slot.handOvers;
    }

    // Made as a factory would make it, then added (which sends
    // "OnDidAddComponent"); presetMesh is what it shows before.
    template <class T> T& Add(PPtr<Mesh> presetMesh = PPtr<Mesh>())
    {
        T* component =
            static_cast<T*>(ConstructObjectWithLabel<T>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
        Object::AllocateInstanceIDLocked(component);
        // Written straight into the slot, so handOvers stays 0, and before the component is added,
        // because the filter reacts to the adding.
        component->mesh = presetMesh;
        m_GameObject->AddComponentInternal(component);
        return *component;
    }

    MeshFilter::Receivers m_Saved;
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshFilterHandOver, RendererMustBeExactlyTheMeshRendererAndTheEmitterMayDerive)
{
    RendererStandIn& derivedRenderer = Add<DerivedRendererStandIn>();
    EmitterStandIn& derivedEmitter = Add<DerivedEmitterStandIn>();
    m_Filter->SetSharedMesh(m_Mesh);
    EXPECT_EQ(derivedRenderer.handOvers, 0);
    EXPECT_EQ(derivedRenderer.mesh, PPtr<Mesh>());
    // Exactly 1 means that adding the emitter while the filter had no mesh handed nothing over.
    EXPECT_EQ(derivedEmitter.handOvers, 1);
    EXPECT_EQ(derivedEmitter.mesh, PPtr<Mesh>(m_Mesh));

    RendererStandIn& renderer = Add<RendererStandIn>();
    EXPECT_EQ(renderer.mesh, PPtr<Mesh>(m_Mesh)) << "handed over when added";
    m_Filter->SetSharedMesh(PPtr<Mesh>());
    // An empty mesh is handed over like any other, so the renderer does not keep showing the old
    // one.
    EXPECT_EQ(renderer.mesh, PPtr<Mesh>());
    EXPECT_EQ(derivedRenderer.handOvers, 0);
}

TEST_F(MeshFilterHandOver, ComponentAddedLaterGetsTheMeshUnlessItShowsItAlready)
{
    m_Filter->SetSharedMesh(m_Mesh);
    RendererStandIn& renderer = Add<RendererStandIn>();
    EXPECT_EQ(renderer.mesh, PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(renderer.handOvers, 1);
    EmitterStandIn& emitter = Add<EmitterStandIn>();
    EXPECT_EQ(emitter.mesh, PPtr<Mesh>(m_Mesh));
    EXPECT_EQ(emitter.handOvers, 1);
    EXPECT_EQ(renderer.handOvers, 1) << "the renderer already shows the mesh";

    // A new mesh reaches both; asking again hands nothing over.
    Mesh* other = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    Track(other);
    m_Filter->SetSharedMesh(other);
    EXPECT_EQ(renderer.mesh, PPtr<Mesh>(other));
    EXPECT_EQ(emitter.mesh, PPtr<Mesh>(other));
    m_Filter->AssignMeshToRenderer();
    // One hand-over came from adding the component and one from setting the other mesh; a count of
    // 3 would mean AssignMeshToRenderer passed on a mesh already shown.
    EXPECT_EQ(renderer.handOvers, 2);
    EXPECT_EQ(emitter.handOvers, 2);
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
    // Several renames can share one key, so the whole range is searched. The values are C strings,
    // and comparing them with == would compare addresses.
    for (auto range = types.equal_range("PPtr<LodMesh>"); range.first != range.second; ++range.first)
        typeRenamed |= std::strcmp(range.first->second, "PPtr<Mesh>") == 0;
    EXPECT_TRUE(typeRenamed);
    ObjectHandle<MeshFilter> filter = ProduceForTest<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(IsDerivedFromClassID(kClassIDMeshFilter, kClassIDComponent));
}
} // namespace
