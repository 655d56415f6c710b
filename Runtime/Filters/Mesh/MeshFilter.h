#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

class Mesh;

// The component that tells its game object which mesh it shows, and hands
// that mesh to the object's mesh renderer and mesh particle emitter. Script
// "mesh" gives the object a private copy of a shared mesh; "sharedMesh" the
// asset itself.
class MeshFilter : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Orvex::Component, kClassIDMeshFilter, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // How the filter reaches the components it feeds: a mesh renderer (the
    // exact renderer class) and a mesh particle emitter (that class or one
    // derived). Filled by the areas that own those components; an empty
    // slot means the component has no mesh to take.
    struct Receivers
    {
        PPtr<Mesh> (*getRendererMesh)(Orvex::Component& renderer) = nullptr;
        void (*setRendererMesh)(Orvex::Component& renderer, PPtr<Mesh> mesh) = nullptr;
        PPtr<Mesh> (*getEmitterMesh)(Orvex::Component& emitter) = nullptr;
        void (*setEmitterMesh)(Orvex::Component& emitter, PPtr<Mesh> mesh) = nullptr;
    };
    static Receivers& GetReceivers();

    MeshFilter(MemLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    // Renames older data used, and the hand-over when a component is added.
    static void InitializeClass();

    void AfterLoad(AfterLoadMode mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the renderer and the emitter.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Hands the mesh over where the receiver shows another one.
    void AssignMeshToRenderer();
    // Script "mesh": this filter's private copy, made on first use.
    Mesh* GetInstantiatedMesh();

private:
    PPtr<Mesh> m_Mesh;
};

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kDebugPropertyMask);
}
