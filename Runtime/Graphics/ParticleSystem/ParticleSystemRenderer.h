#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/dynamic_array.h"

class ChannelBinding;
class Mesh;
class ParticleSystem;
struct ParticleSystemParticles;
class ParticleSystemRenderer;

// What one draw of one camera hands every vertex generator; one record
// serves the root system and every sub-emitter drawn through it.
struct ParticleSystemDrawRecord
{
    // World to camera, as the device held it when the draw began.
    Matrix4x4f viewMatrix;
    // The identity for particles in world space, else the emitter matrix.
    Matrix4x4f particleToWorld;
    // The drawing camera's velocity, world units per second.
    Vector3f cameraVelocity;
    Mesh* mesh = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    const UInt16* meshIndices = nullptr;
    int meshIndexCount = 0;
    int renderMode = 0;
    int tilesX = 1;
    int tilesY = 1;
    float maxParticleSize = 0.0F;
    float cameraVelocityScale = 0.0F;
    float lengthScale = 0.0F;
    float velocityScale = 0.0F;
    // World-space width of the view at the far plane.
    float farPlaneWidth = 0.0F;
    float farClip = 1.0F;
    bool orthographic = false;
};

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
    // Draws the system's live particles and those of the sub-emitters
    // without a renderer of their own for the render manager's current
    // camera, in chunks of the device's dynamic buffer (sorted by distance
    // in sort mode 1). Nothing without a system, particles in the system
    // itself, a current camera or channels. The render values and the
    // combined set live in scratch memory kept from draw to draw, so a
    // steady frame allocates nothing. Main thread.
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

    // Reorders the particles by key, ascending (equal keys in no defined
    // order): mode 1 the depth row of particleToCamera (elements 2, 6, 10)
    // applied to the position, mode 2 -remaining lifetime, mode 3
    // +remaining lifetime, each x 40000, truncated and saturated to the int
    // range (NaN as 0). Every array of the set moves, the optional ones
    // too. The sort entries live in temporary memory. Any thread, on a set
    // no other thread touches.
    static void SortParticles(const Matrix4x4f& particleToCamera, ParticleSystemParticles& particles, int sortMode);
    // Gives every particle of system and of the sub-emitters its draw walk
    // reaches (ParticleSystem::WalkDrawnSubEmitters) a rotation axis, when
    // it has none yet. isRoot: the system itself is the renderer's own, so
    // it is never skipped. Main thread.
    static void SetUsesAxisOfRotationRecursive(ParticleSystem& system, bool isRoot);
    // Draws one particle set with the record: quads in chunks of at most
    // kMaxQuadsPerChunk (large chunks generated by jobs), or copies of the
    // record's mesh. A refused chunk ends the set. Main thread.
    static void DrawParticleSystem(ParticleSystem& system, const ParticleSystemDrawRecord& record,
                                   ParticleSystemParticles& particles, const ChannelBinding& channels);

    // Quads per chunk of the quad modes, under every device's quad index
    // table.
    static constexpr int kMaxQuadsPerChunk = 5333;
    // Chunks of this many quads or more are generated by jobs, one per slice
    // of at most kQuadsPerJob.
    static constexpr int kMinQuadsForJobs = 1536;
    static constexpr int kQuadsPerJob = 1024;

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
