/*
 * Checks how the mesh emitter picks a source point, from vertices in turn, random vertices, or
 * triangles of a list or strip, and what it makes of that point. The fixture places a scaled
 * emitter over a four-vertex mesh; a test gives the mesh its indices with SetIndices and emits by
 * hand. For the random branches a second Rand with the emitter's seed repeats the draws, first
 * those for the source point and then the common ones in ExpectCommonDraws, and the results must
 * agree exactly.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Math/RandomSampling.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Misc/StripRendererTestSupport.h"
#include "Tests/Support/StoredForms.h"

namespace
{
// Serves as the delta time in SetUp and as the upper limit of the path draw in ExpectCommonDraws;
// the two have to be the same.
constexpr float kMeshFrame = 1.0F / 60.0F;

class MeshParticleEmitterTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        // Slot 3 seeds the mesh emitter's generator; the draw-order test repeats its sequence with
        // Rand(4).
        GetEngineSeams().seedRandomGenerator[3](4);
        Orvex::GameObject* gameObject = MakeGameObject("MeshEmitter", false);
        Track(gameObject);
        // An offset and a scale that both show in the result: vertex (1, 0, 0) must come out at
        // (2, 0, 5).
        GetTransform(*gameObject).SetPosition(Vector3f(0, 0, 5));
        GetTransform(*gameObject).SetLocalScale(Vector3f(2, 2, 2));
        m_Emitter = static_cast<MeshParticleEmitter*>(
            AddComponentUnchecked(*gameObject, kClassIDMeshParticleEmitter, nullptr, nullptr));
        gameObject->Activate();
        // Particles then come from direct Emit calls alone.
        m_Emitter->SetEmit(false);
        m_Mesh = ProduceForTest<Mesh>();
        // The corners of a unit square. The mesh gets no indices here, so a test that expects
        // particles calls SetIndices first.
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        m_Mesh->SetVertices(positions, 4);
        m_Mesh->SetNormals(normals, 4);
        m_Emitter->SetMesh(PPtr<Mesh>(m_Mesh.get()));
        NextFrame(kMeshFrame);
    }
    void SetIndices(std::vector<UInt16> indices, bool strip)
    {
        m_Mesh->SetSubMeshCount(1);
        // A failure here returns to the test without ending it, so the test would go on with a
        // mesh whose indices were not set.
        ASSERT_TRUE(m_Mesh->SetSubMeshIndices16(indices.data(), int(indices.size()), 0, strip));
    }
    // Clears first, so the returned size counts the new particles alone: 4, or 0 when the mesh
    // cannot be used.
    size_t EmitFour()
    {
        m_Emitter->GetParticles().clear();
        m_Emitter->Emit(4, 1.0F);
        return m_Emitter->GetParticles().size();
    }

    MeshParticleEmitter* m_Emitter = nullptr;
    ObjectHandle<Mesh> m_Mesh;
};

TEST_F(MeshParticleEmitterTest, ResetAndStoredForm)
{
    m_Emitter->m_Systematic = true;
    m_Emitter->m_MaxNormalVelocity = 3.0F;
    const std::vector<UInt8> bytes = WriteStoredForm(*m_Emitter);
    ObjectHandle<MeshParticleEmitter> copy = ProduceForTest<MeshParticleEmitter>();
    ReadStoredForm(*copy, bytes);
    EXPECT_TRUE(copy->m_Systematic);
    EXPECT_EQ(copy->m_MaxNormalVelocity, 3.0F);
    EXPECT_EQ(copy->GetMesh(), m_Emitter->GetMesh());
    EXPECT_EQ(LastFieldNames(*m_Emitter, 5),
              (std::vector<std::string>{"m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity",
                                        "m_MaxNormalVelocity", "m_Mesh"}));
    // Both fields were changed above, so finding them at false and 0 shows that Reset restores
    // them.
    m_Emitter->Reset();
    EXPECT_FALSE(m_Emitter->m_Systematic);
    EXPECT_EQ(m_Emitter->m_MaxNormalVelocity, 0.0F);
}

// Goes through the ways a mesh can offer no source point: no mesh, no submesh, no indices, less
// than one triangle, and a strip without a usable triangle. Each must give an empty result.
TEST_F(MeshParticleEmitterTest, UnusableMeshesEmitNone)
{
    m_Emitter->SetMesh(PPtr<Mesh>());
    EXPECT_EQ(EmitFour(), 0u);
    m_Emitter->SetMesh(PPtr<Mesh>(m_Mesh.get()));
    m_Mesh->SetSubMeshCount(0);
    EXPECT_EQ(EmitFour(), 0u);
    m_Mesh->SetSubMeshCount(1);
    ASSERT_EQ(m_Mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(EmitFour(), 0u);
    m_Emitter->m_InterpolateTriangles = true;
    // A stored list of two indices (the editing calls refuse one).
    SetIndices({0, 1, 2}, false);
    // Two indices make no whole triangle, so there is nothing to interpolate over.
    m_Mesh->GetSubMeshesForEditing()[0].indexCount = 2;
    EXPECT_EQ(EmitFour(), 0u);
    // The strip's triangles are (0, 0, 1), (0, 1, 1) and (1, 1, 1). Each repeats a vertex and has
    // no area, so the search for a usable one must end without a particle instead of going on
    // forever.
    SetIndices({0, 0, 1, 1, 1}, true);
    EXPECT_EQ(EmitFour(), 0u);
    // The same strip still gives vertices without interpolation.
    m_Emitter->m_InterpolateTriangles = false;
    EXPECT_EQ(EmitFour(), 4u);
}

// Six particles over four vertices take vertices 0, 1, 2, 3, 0, 1 and leave the counter at 2.
// Wrapping at the six indices instead would leave it at 0.
TEST_F(MeshParticleEmitterTest, SystematicCounterWrapsAtTheVertexCount)
{
    SetIndices({0, 1, 2, 2, 1, 3}, false);
    m_Emitter->m_Systematic = true;
    m_Emitter->GetParticles().clear();
    m_Emitter->Emit(6, 1.0F);
    ASSERT_EQ(m_Emitter->GetParticles().size(), 6u);
    EXPECT_EQ(m_Emitter->GetVertexCounter(), 2);
    // Vertex k at scale 2 from the emitter's position, before the tiny
    // path step of the first draws.
    EXPECT_NEAR(m_Emitter->GetParticles()[4].position.x, 0.0F, 1e-6F);
    EXPECT_NEAR(m_Emitter->GetParticles()[5].position.x, 2.0F, 1e-6F);
}

// The draws of one mesh particle after its source branch, each its own
// statement, with the emitter at rest and no rotation.
void ExpectCommonDraws(Rand& r, const MeshParticleEmitter& e, const Particle& got, const Vector3f& offset,
                       const Vector3f& normal)
{
    const float energy = RangedRandom(r, e.m_MinEnergy, e.m_MaxEnergy);
    // With the emitter at rest this scales a zero velocity and changes no position, but it must be
    // drawn for the later values to line up.
    const float along = RangedRandom(r, 0.0F, kMeshFrame);
    r.GetFloat();
    const float push = RangedRandom(r, e.m_MinNormalVelocity, e.m_MaxNormalVelocity);
    const Vector3f sphere = RandomPointInsideUnitSphere(r);
    const float spin = RangedRandom(r, -e.m_RndAngularVelocity, e.m_RndAngularVelocity);
    const float size = RangedRandom(r, e.m_MinSize, e.m_MaxSize);
    EXPECT_EQ(got.startEnergy, energy);
    Vector3f position = Vector3f(0, 0, 5) + Vector3f(0, 0, 0) * along;
    position = position + offset;
    EXPECT_EQ(got.position, position);
    Vector3f velocity = normal * push;
    velocity = velocity + Scale(sphere, e.m_RndVelocity);
    EXPECT_EQ(got.velocity, velocity);
    EXPECT_EQ(got.angularVelocity, (e.m_AngularVelocity + spin) / 360.0F * 6.2831855F);
    EXPECT_EQ(got.size, size);
}

TEST_F(MeshParticleEmitterTest, DrawOrderOfTheFourBranches)
{
    m_Emitter->m_MinEnergy = 1.0F;
    m_Emitter->m_MinSize = 0.5F;
    m_Emitter->m_MinNormalVelocity = 1.0F;
    m_Emitter->m_MaxNormalVelocity = 2.0F;
    m_Emitter->m_RndVelocity = Vector3f(1, 2, 3);
    m_Emitter->m_RndAngularVelocity = 45.0F;
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    // Under a scale of 2 the normal (0, 0, 1) is scaled by the inverse, to 0.5, before it is
    // normalised. The expected value goes through NormalizeFast as well, so that any rounding
    // there is the same on both sides.
    const Vector3f normal = NormalizeFast(Vector3f(0, 0, 0.5F));
    struct Case
    {
        const char* name;
        bool systematic;
        bool interpolate;
        bool strip;
        std::vector<UInt16> indices;
    };
    const Case cases[] = {
        {"systematic", true, false, false, {0, 1, 2}},
        {"strip", false, true, true, {0, 0, 1, 2, 3}},
        {"list", false, true, false, {0, 1, 2, 2, 1, 3}},
        {"vertices", false, false, false, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetIndices(c.indices, c.strip);
        m_Emitter->m_Systematic = c.systematic;
        m_Emitter->m_InterpolateTriangles = c.interpolate;
        // Seeded anew for each case, so that Rand(4) below starts level with the emitter whatever
        // the previous case drew.
        GetEngineSeams().seedRandomGenerator[3](4);
        ASSERT_EQ(EmitFour(), 4u);
        Rand r(4);
        for (size_t n = 0; n < 4; ++n)
        {
            Vector3f point;
            if (c.systematic)
                point = positions[n % 4];
            else if (c.interpolate && c.strip)
            {
                // i is the position of a triangle's last index, from 2 to 4 in this strip of five.
                int i = RandomRange(r, 2, 5);
                // i == 2 is the triangle (0, 0, 1), which has no area. It is drawn once more, and
                // if 2 comes up again the next triangle is taken without another draw: 2 then 2
                // gives 3, the triangle (0, 1, 2).
                while (i == 2)
                {
                    i = RandomRange(r, 2, 5);
                    if (i == 2)
                        i = 3;
                }
                const Vector3f w = RandomBarycentric(r);
                point = positions[c.indices[i - 2]] * w.x + positions[c.indices[i - 1]] * w.y +
                        positions[c.indices[i]] * w.z;
            }
            else if (c.interpolate)
            {
                // Picks one of two triangles; t = 1 reads indices 3 to 5, which are vertices 2, 1
                // and 3.
                const int t = RandomRange(r, 0, 2);
                const Vector3f w = RandomBarycentric(r);
                point = positions[c.indices[t * 3]] * w.x + positions[c.indices[t * 3 + 1]] * w.y +
                        positions[c.indices[t * 3 + 2]] * w.z;
            }
            else
                point = positions[RandomRange(r, 0, 4)];
            // The factor 2 is the object's scale; the position is added inside the helper.
            ExpectCommonDraws(r, *m_Emitter, m_Emitter->GetParticles()[n], point * 2.0F, normal);
        }
        // Reset also clears the normal velocity range, so it is set again to keep the push along
        // the normal in play. Other settings stay as Reset leaves them, and ExpectCommonDraws
        // reads them from the emitter.
        m_Emitter->Reset();
        m_Emitter->m_MinNormalVelocity = 1.0F;
        m_Emitter->m_MaxNormalVelocity = 2.0F;
    }
}

TEST_F(MeshParticleEmitterTest, TheMeshFilterHandsItsMeshOver)
{
    // Drops the mesh given in SetUp, so the final comparison can succeed only if the filter passed
    // its own on.
    m_Emitter->SetMesh(PPtr<Mesh>());
    auto* filter = static_cast<MeshFilter*>(
        AddComponentUnchecked(m_Emitter->GetGameObject(), kClassIDMeshFilter, nullptr, nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(m_Mesh.get()));
    EXPECT_EQ(m_Emitter->GetMesh(), PPtr<Mesh>(m_Mesh.get()));
}
} // namespace
