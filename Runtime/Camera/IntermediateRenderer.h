#pragma once

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Filters/BaseRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class MemoryPool;

// A renderer made for one frame by immediate drawing: a mesh with a material
// at a world placement, without a game object. It carries its own scene node
// and is culled from the lists of the scene and of each camera, never from
// the scene's node arrays. Instances come from one pool.
class IntermediateRenderer : public BaseRenderer
{
public:
    // worldBounds is the box culling tests; the transform info's world
    // matrix is matrix, its local box localBounds.
    IntermediateRenderer(const Matrix4x4f& matrix, const AABB& localBounds, const AABB& worldBounds, Mesh* mesh,
                         PPtr<Orvex::Material> material, int layer);
    ~IntermediateRenderer() override;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    // Draws through the slot of the mesh drawing code; nothing while it is
    // empty.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    // The placement is fixed at construction.
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Node.layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return m_Material; }

    SceneNode& GetSceneNode() { return m_Node; }
    const SceneNode& GetSceneNode() const { return m_Node; }
    Mesh* GetMesh() const { return m_Mesh; }
    // The mesh was deleted: nothing is drawn any more.
    void OnMeshDeleted() { m_Mesh = nullptr; }

    // Draws the renderer's (non-null) mesh; installed by the scene's class
    // initialisation (Orvex::Scene::InitializeClass), which the player's
    // start-up runs.
    static void (*s_DrawMesh)(IntermediateRenderer& renderer, int subsetIndex, const ChannelBinding* channels);

    // The pool every instance comes from ("IntermediateRenderer", blocks of
    // the class's size in 65536-byte chunks); made on first use, released at
    // exit.
    static MemoryPool& GetPool();

private:
    SceneNode m_Node;
    Mesh* m_Mesh;
    PPtr<Orvex::Material> m_Material;
};

typedef dynamic_array<IntermediateRenderer*> IntermediateRendererList;

// Deletes every renderer from firstIndex to the end (null entries are
// skipped), then sizes the list to exactly firstIndex (a shorter list grows
// with null entries).
void ClearIntermediateRenderers(IntermediateRendererList& list, size_t firstIndex = 0);
