#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class Mesh;

// Emits particles on the vertices, or inside the triangles, of a mesh in the
// game object's space (scaled by its world scale), optionally pushed along
// the surface normal. The first sub-mesh gives the triangles. Without a
// usable mesh it emits none.
class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, kClassIDMeshParticleEmitter, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshParticleEmitter(MemLabel label, ObjectCreationMode mode);

    // Both flags off, both normal velocities 0.
    void Reset() override;

    // Stores the mesh the particles start on; the mesh filter on the game
    // object calls it when its mesh changes.
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetVertexCounter() const { return m_VertexCounter; }

    // The mesh emitter unit's generator, seeded with 4 at start-up and by
    // every replacing level load.
    static Rand& GetRandom();

    static void RegisterClass();

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0F;
    float m_MaxNormalVelocity = 0.0F;

protected:
    // Particles it cannot place (no usable mesh) are removed again.
    void SetupParticles(std::vector<Particle>& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        size_t first) override;

private:
    PPtr<Mesh> m_Mesh;
    // The next vertex of systematic emission.
    int m_VertexCounter = 0;
};

template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
