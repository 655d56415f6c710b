/*
 * Holds a game object's mesh reference and passes it to the mesh renderer and mesh particle
 * emitter on the same object. The filter reaches both through a shared table of function pointers,
 * so it needs no knowledge of their classes. A new mesh is passed on at once, while loading and
 * adding a component pass it on only where the receiver holds a different one.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/FieldRenames.h"

MeshFilter::Receivers& MeshFilter::GetReceivers()
{
    // Created on the first call, so it can be filled during start-up whatever the order of static
    // initialisation.
    static Receivers receivers;
    return receivers;
}

MeshFilter::MeshFilter(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode)
{
}

void MeshFilter::RegisterClass()
{
    RegisterDerivedClass<MeshFilter>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                     { return ConstructObjectWithLabel<MeshFilter>(label, mode, __FILE__, __LINE__); });
}

void MeshFilter::InitializeClass()
{
    // Data saved under the old field and type names still loads into m_Mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeRename("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterMessageCallback(
        kClassIDMeshFilter, kOnDidAddComponent,
        [](Object* receiver, int, MessageData&) { static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer(); },
        kOnDidAddComponent.parameterType);
}

void MeshFilter::AfterLoad(AfterLoadMode mode)
{
    // The base class finishes its own loading step before the mesh is handed over.
    Super::AfterLoad(mode);
    AssignMeshToRenderer();
}

namespace
{
// The renderer takes the mesh only when it is exactly a mesh renderer; the
// emitter when it is a mesh particle emitter or derived from one.
Orvex::Component* FindRenderer(const Orvex::GameObject& gameObject)
{
    return gameObject.FindComponentExactClassID(kClassIDMeshRenderer);
}

Orvex::Component* FindEmitter(const Orvex::GameObject& gameObject)
{
    return gameObject.FindComponent(kClassIDMeshParticleEmitter);
}
} // namespace

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored before the early return, so a filter without a game object keeps the mesh for a later
    // hand-over.
    m_Mesh = mesh;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const Receivers& receivers = GetReceivers();
    if (Orvex::Component* renderer = FindRenderer(*gameObject); renderer && receivers.setRendererMesh)
        receivers.setRendererMesh(*renderer, m_Mesh);
    if (Orvex::Component* emitter = FindEmitter(*gameObject); emitter && receivers.setEmitterMesh)
        receivers.setEmitterMesh(*emitter, m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const Receivers& receivers = GetReceivers();
    Orvex::Component* renderer = FindRenderer(*gameObject);
    // Both slots are needed here, as the current mesh is compared first; SetSharedMesh needs just
    // the setter.
    if (renderer && receivers.getRendererMesh && receivers.setRendererMesh &&
        receivers.getRendererMesh(*renderer) != m_Mesh)
        receivers.setRendererMesh(*renderer, m_Mesh);
    Orvex::Component* emitter = FindEmitter(*gameObject);
    if (emitter && receivers.getEmitterMesh && receivers.setEmitterMesh && receivers.getEmitterMesh(*emitter) != m_Mesh)
        receivers.setEmitterMesh(*emitter, m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh;
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, *this);
    // A new copy replaces the shared mesh in this filter and its receivers. If the same mesh comes
    // back, nothing is reassigned.
    if (instance != shared)
        SetSharedMesh(instance);
    return instance;
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
