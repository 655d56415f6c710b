#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <vector>

class Mesh;
class Object;
struct ParticleSystemParticles;

// Where new particles start and where they head: inside or on a sphere or
// hemisphere, in a cone, in a box or on a mesh, drawing from a generator of
// its own. The module joins its mesh's user list, so the mesh's change and
// destruction messages reach the owning system, which passes them on.
class ShapeModule : public ParticleSystemModule
{
public:
    enum Type
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemisphere = 2,
        kHemisphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
    };
    enum PlacementMode
    {
        kVertex = 0,
        kEdge = 1,
        kTriangle = 2,
    };

    // One triangle of the mesh: its area and its three vertex indices.
    struct MeshTriangle
    {
        float area = 0.0F;
        UInt16 indices[3] = {0, 0, 0};
    };

    // owner: the system whose messages the mesh's user list delivers.
    explicit ShapeModule(Object* owner);
    // Leaves the mesh's user list.
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // "type" to 0 ... 6; by type: the mesh's placement mode to 0 ... 2, the
    // spheres' radius at least 0.01, the cone's angle to 0 ... 90 and radius
    // at least 0, the box sizes at least 0.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // SetMesh with the stored reference, then seeds the generator with
    // randomSeed, or, when that is 0, with the next value of the shape's own
    // seed counter.
    void AfterLoad(UInt32 randomSeed);
    // Resolves the reference, joins the mesh's user list (leaving the old
    // one's) and builds the triangle table.
    void SetMesh(PPtr<Mesh> mesh);
    // The triangle table of sub-mesh 0 of the resolved mesh: strips as
    // triangles, triangles with a repeated index or an index beyond the
    // vertices skipped, sorted by area, largest first, equal areas in mesh
    // order. Without a resolved mesh the table is kept.
    void BuildTriangleTable();
    // The mesh is being destroyed: forget it, keep the triangle table.
    void OnMeshDeleted() { m_CachedMesh = nullptr; }

    // Places particles [first, count) by type and points them, through
    // emitterMatrix (see ApplyShapeToParticle). A mesh shape without a
    // resolved mesh, without vertices, or (edge and triangle placement)
    // without triangles leaves the particles as InitialModule started them;
    // otherwise the sampled mesh colour multiplies the particle's colour.
    void Start(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix, std::size_t first);

    // A random vertex: its position, normal (zero without normals) and
    // colour (white without colours). The mesh has vertices.
    void SampleMeshVertex(const Mesh& mesh, Vector3f& position, Vector3f& normal, ColorRGBA32& color);
    // A triangle by area (one draw), then barycentric weights on an edge or
    // on the surface: the blended position, normal (zero without normals)
    // and colour (blended in floats; white without colours). The triangle
    // table is not empty.
    void SampleMeshTriangle(const Mesh& mesh, bool onEdge, Vector3f& position, Vector3f& normal, ColorRGBA32& color);

    Rand& GetRandom() { return m_Random; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const std::vector<MeshTriangle>& GetTriangleTable() const { return m_Triangles; }
    float GetTotalArea() const { return m_TotalArea; }
    // The last value the shape's seed counter gave (first value 4919).
    static UInt32 GetSeedCounter();

    int type = kCone;
    float radius = 1.0F;
    // Cone opening in degrees.
    float angle = 25.0F;
    float boxX = 1.0F;
    float boxY = 1.0F;
    float boxZ = 1.0F;
    int placementMode = kVertex;
    PPtr<Mesh> mesh;
    bool randomDirection = false;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "ShapeModule"; }

private:
    // Points particle i (direction and velocity) and moves it by the rotated
    // offset of p; with an axis array, picks its rotation axis.
    void ApplyShapeToParticle(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix, std::size_t i,
                              const Vector3f& p, Vector3f direction);

    Mesh* m_CachedMesh = nullptr;
    std::vector<MeshTriangle> m_Triangles;
    // Running sums of m_Triangles' areas in table order: element k is the
    // area of triangles 0 ... k, so a draw is one binary search. Ends before
    // the first NaN sum, so it may be shorter than m_Triangles.
    std::vector<float> m_CumulativeAreas;
    float m_TotalArea = 0.0F;
    ListNode<Object> m_MeshUserNode;
    Rand m_Random;
};

template <class TransferFunction> void ShapeModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(mesh, "m_Mesh");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
}
