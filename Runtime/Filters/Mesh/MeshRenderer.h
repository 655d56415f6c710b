#pragma once

#include "Runtime/Filters/Renderer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>

class ChannelBinding;
class Mesh;
struct BatchInstanceData;

// Draws the mesh its game object's MeshFilter hands it, one submesh per
// material, and is the only renderer the batch collector gathers: runs of
// collected instances are drawn as one static batch (renderers sharing one
// combined mesh), one dynamic batch (small meshes transformed on the
// processor into one buffer) or one by one. A non-uniformly scaled renderer
// draws a private copy of its mesh with the residual scale applied, built
// lazily at the next draw. Its stored form is the Renderer's.
//
// The renderer sits in its mesh's user list, so that the mesh's change
// messages ("OnDidModifyMesh", "OnDidModifyMeshBounds",
// "OnDidModifyMeshDelete") reach it. Main thread only.
class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, kClassIDMeshRenderer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshRenderer(MemLabel label, ObjectCreationMode mode);
    // Destroys the scaled copy and leaves the mesh's user list.
    ~MeshRenderer() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;

    // BaseRenderer
    // Draws submesh subsetIndex of the mesh used for rendering, after the
    // custom property block (when there is one) reached the device.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    // The cached mesh's instance ID for a statically batched renderer (one
    // with subset indices), else 0.
    int GetStaticBatchMeshID() const override;

    // Renderer
    // No mesh: the zero box. Not statically batched: the mesh's bounds.
    // Statically batched: the bounds of the submesh its one material draws,
    // or the union over its materials; subset indices are clamped to the
    // mesh's submeshes, and a mesh without any gives the zero box.
    void UpdateLocalAABB() override;

    // Stores the reference and follows it (UpdateCachedMesh).
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Resolves the reference. When it names another mesh than the cached
    // one: the cached mesh changes, the scaled copy, mesh and transform are
    // marked dirty, the bounds change, and the renderer moves from the old
    // mesh's user list to the end of the new one's.
    void UpdateCachedMesh();
    // Null once the mesh was destroyed.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh to draw: the cached mesh, or its scaled copy while the
    // renderer is non-uniformly scaled (statically batched renderers never
    // get a new copy). Rebuilds the copy when the mesh changed or the
    // residual scale moved; destroys it when the scale became uniform.
    Mesh* GetMeshUsedForRendering();
    // The private scaled copy, or null.
    Mesh* GetScaledMesh() const;

    // Draws count collected instances (all of them mesh renderers) with the
    // pass's channels: runs of one combined mesh as static batches, runs of
    // small meshes as dynamic batches, the rest one by one.
    static void RenderMultiple(const BatchInstanceData* instances, int count, const ChannelBinding& channels);

    static void RegisterClass();
    // The message handlers, the mesh filter's hand-over and the batch
    // collector's seams.
    static void InitializeClass();

private:
    // The copy drawn while the renderer is non-uniformly scaled: the residual
    // scale it was built for and the hidden mesh holding it.
    struct ScaledMesh
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh = nullptr;
    };

    void DestroyScaledMesh();
    void OnTransformChanged(int changeMask);
    void OnDidModifyMesh();

    ListNode<Object> m_MeshUserNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    std::unique_ptr<ScaledMesh> m_ScaledMesh;
    bool m_ScaledMeshDirty = true;
    bool m_MeshWasModified = false;
};

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
