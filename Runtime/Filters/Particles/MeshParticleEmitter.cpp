/*
 * Starts particles on the surface of a mesh, using only its first submesh for triangles.
 * SetupParticles first checks that there is something to pick from, copies out positions and
 * normals, then picks a point for each new particle in one of three ways: vertices in turn, a
 * random spot in a random triangle, or a random vertex. m_Systematic wins over
 * m_InterpolateTriangles. The point is scaled, rotated and added to the particle, with a push
 * along the normal.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/RandomSampling.h"

#include <cstring>

namespace
{
// Two equal indices make a triangle without area, as strips use to join their parts. i is the last
// of the three corners and must be at least 2.
bool RepeatsAnIndex(const UInt16* s, int i)
{
    return s[i - 2] == s[i - 1] || s[i - 1] == s[i] || s[i - 2] == s[i];
}
} // namespace

MeshParticleEmitter::MeshParticleEmitter(MemLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

void MeshParticleEmitter::RegisterClass()
{
    RegisterDerivedClass<MeshParticleEmitter>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<MeshParticleEmitter>(label, mode, __FILE__, __LINE__); });
}

Rand& MeshParticleEmitter::GetRandom()
{
    static Rand generator(4);
    return generator;
}

// The mesh and m_VertexCounter are not touched here.
void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0F;
    m_MaxNormalVelocity = 0.0F;
}

void MeshParticleEmitter::SetupParticles(std::vector<Particle>& particles, const Vector3f& velocity,
                                         const Matrix3x3f& rotation, size_t first)
{
    Mesh* mesh = m_Mesh;
    const UInt32 vertexCount = mesh != nullptr ? mesh->GetVertexCount() : 0;
    bool usable =
        mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount != 0 && vertexCount > 0;
    const UInt16* indices = nullptr;
    int indexCount = 0;
    bool strip = false;
    if (usable)
    {
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        // firstByte is an offset in bytes, so it is added before the cast to 16-bit indices.
        indices = reinterpret_cast<const UInt16*>(mesh->GetIndexBuffer().data() + subMesh.firstByte);
        indexCount = int(subMesh.indexCount);
        strip = subMesh.isTriStrip != 0;
        if (m_InterpolateTriangles && !m_Systematic)
        {
            // A whole triangle must exist, or the strip's walk would draw
            // again for ever.
            bool whole = false;
            if (strip)
                for (int i = 2; i < indexCount && !whole; ++i)
                    whole = !RepeatsAnIndex(indices, i);
            else
                whole = indexCount >= 3;
            // A strip of 0, 1, 1, 2 fails: both of its triples, 0 1 1 and 1 1 2, repeat an index.
            usable = whole;
        }
    }
    if (!usable)
    {
        // Drops the particles this call was meant to set up and keeps the older ones before first.
        particles.resize(first);
        return;
    }

    std::vector<Vector3f> positions(vertexCount);
    mesh->GetVertices(positions.data());
    const bool hasNormals = (mesh->GetAvailableChannels() & (1u << kShaderChannelNormal)) != 0;
    // Zeros stand in when the mesh has no normals, so the picking code below can read them
    // regardless.
    std::vector<Vector3f> normals(vertexCount, Vector3f(0.0F, 0.0F, 0.0F));
    if (hasNormals)
        mesh->GetNormals(normals.data());

    Transform& transform = *GetGameObject().QueryTransform();
    Matrix4x4f scale4;
    transform.GetWorldScaleMatrix(scale4);
    const Matrix3x3f scale(scale4);
    // The inverse transpose keeps normals at right angles to an unevenly scaled surface. Scaling x
    // by 2 turns the normal (1, 1, 0) into (0.5, 1, 0), which still fits the stretched edge (2,
    // -1, 0).
    Matrix3x3f normalMatrix = rotation;
    normalMatrix *= scale;
    normalMatrix.InvertTranspose();

    Rand& generator = GetRandom();
    const float deltaTime = GetTimeManager().GetDeltaTime();
    for (size_t n = first; n < particles.size(); ++n)
    {
        Vector3f point;
        Vector3f normal;
        if (m_Systematic)
        {
            // The counter lives on between calls, so emission resumes where it stopped. The test
            // wraps it at the end and also catches a mesh that now has fewer vertices.
            if (m_VertexCounter < 0 || UInt32(m_VertexCounter) >= vertexCount)
                m_VertexCounter = 0;
            point = positions[size_t(m_VertexCounter)];
            normal = normals[size_t(m_VertexCounter)];
            ++m_VertexCounter;
        }
        else if (m_InterpolateTriangles)
        {
            UInt32 a = 0;
            UInt32 b = 0;
            UInt32 c = 0;
            if (strip)
            {
                int i = RandomRange(generator, 2, indexCount);
                // Draw again and walk forward to the first whole triangle;
                // reaching the end draws again.
                while (RepeatsAnIndex(indices, i))
                {
                    i = RandomRange(generator, 2, indexCount);
                    while (RepeatsAnIndex(indices, i) && i + 1 < indexCount)
                        ++i;
                }
                a = indices[i - 2];
                b = indices[i - 1];
                c = indices[i];
            }
            else
            {
                // The division drops an incomplete triangle: 7 indices count as 2. Triangles are
                // picked without regard to area, so large ones are covered more thinly.
                const int t = RandomRange(generator, 0, indexCount / 3);
                a = indices[t * 3];
                b = indices[t * 3 + 1];
                c = indices[t * 3 + 2];
            }
            // The same weights blend position and normal. A blend of unit normals can be shorter
            // than one, hence the normalising below.
            const Vector3f w = RandomBarycentric(generator);
            point = positions[a] * w.x + positions[b] * w.y + positions[c] * w.z;
            normal = normals[a] * w.x + normals[b] * w.y + normals[c] * w.z;
        }
        else
        {
            const int k = RandomRange(generator, 0, int(vertexCount));
            point = positions[size_t(k)];
            normal = normals[size_t(k)];
        }
        const Vector3f offset = scale.MultiplyVector3(point);
        // normalMatrix already contains the rotation, so the normal is final here, while offset is
        // only scaled and gets its rotation in the callback.
        normal = hasNormals ? NormalizeFast(normalMatrix.MultiplyVector3(normal)) : Vector3f(0.0F, 0.0F, 0.0F);
        SetupParticle(generator, particles[n], velocity, rotation, deltaTime,
                      [&](Particle& particle)
                      {
                          particle.position = particle.position + rotation.MultiplyVector3(offset);
                          // The push is drawn even when the normal is zero, so a mesh without
                          // normals uses up the same random numbers.
                          const float push = RangedRandom(generator, m_MinNormalVelocity, m_MaxNormalVelocity);
                          particle.velocity = particle.velocity + normal * push;
                      });
    }
}

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)
