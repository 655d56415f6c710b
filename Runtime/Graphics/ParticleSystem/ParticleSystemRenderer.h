#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

// Draws the particles of the ParticleSystem on its game object. The system's
// update reports the particles' world bounds (SetBounds), which queues the
// renderer; its end-of-frame update keeps it visible while a system is
// present. It is made invisible and does not set its world bounds itself:
// the renderer base derives them from the local bounds through the full
// world matrix, scale included, while the particles are drawn without the
// transform's scale.
class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, kClassIDParticleSystemRenderer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum RenderMode
    {
        kBillboard = 0,
        kStretched = 1,
        kHorizontalBillboard = 2,
        kVerticalBillboard = 3,
        kMesh = 4,
    };

    // Invisible until the first UpdateRenderer that finds a system.
    ParticleSystemRenderer(MemLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    // Object
    // The renderer's, then the mesh cache.
    void AfterLoad(AfterLoadMode mode) override;
    // The renderer's; m_MaxParticleSize becomes 0 unless it is above 0 (NaN
    // too).
    void CheckConsistency() override;
    void Reset() override;

    // BaseRenderer
    // Draws nothing yet: the particle geometry comes with the drawing.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // Renderer
    // The world bounds brought into the transform's space by its world
    // position and rotation (no scale).
    void UpdateLocalAABB() override;
    // With a ParticleSystem on the game object: visible and bounds changed;
    // without one: off the update list. Then the renderer's update.
    void UpdateRenderer() override;

    // The particles' world bounds as the system reports them; queues the
    // renderer for the end-of-frame update.
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_WorldBounds; }
    // m_Mesh resolved when it has exactly one sub-mesh, with its indices as
    // a triangle list (strips converted); else none and no indices.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const dynamic_array<UInt16>& GetMeshIndices() const { return m_MeshIndices; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }

    static void RegisterClass();

private:
    int m_RenderMode = kBillboard;
    // 0 none, 1 by distance, 2 and 3 by remaining lifetime.
    int m_SortMode = 0;
    // Largest drawn size as a share of the view width; never negative.
    float m_MaxParticleSize = 0.5F;
    float m_CameraVelocityScale = 0.0F;
    float m_VelocityScale = 0.0F;
    float m_LengthScale = 2.0F;
    float m_SortingFudge = 0.0F;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<UInt16> m_MeshIndices;
    AABB m_WorldBounds;
};
