/*
 * Places new particles on or in a shape and turns their velocity to match. Start draws a point and
 * a direction for each particle from the module's own generator, and ApplyShapeToParticle carries
 * both through the emitter matrix into the particle arrays. Mesh shapes also need the area table
 * that SetMesh rebuilds whenever the mesh reference is set; triangle and edge placement search it
 * so that larger triangles receive more particles. The order of the random draws decides the
 * result for a given seed, so reordering them changes how an effect looks.
 */
#include "Runtime/Graphics/ParticleSystem/ShapeModule.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/RandomSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The shape's own seed counter; the first system without a seed gets 4920.
UInt32 gShapeSeedCounter = 4919;

constexpr float kMinimumSphereRadius = 0.01F;
// An axis candidate at most this long (squared) is not used.
constexpr float kMinimumAxisSqrLength = 0.01F;
constexpr ColorRGBA32 kWhite32(255, 255, 255, 255);

// Element index of a vertex channel, or false when the channel is absent or
// the vertex is not there (the table may be older than a resize that sent no
// message).
template <class T> bool ReadChannel(const Mesh& mesh, ShaderChannel channel, UInt32 index, T& out)
{
    const VertexData& data = mesh.GetVertexData();
    StrideIterator<T> it = data.MakeStrideIterator<T>(channel);
    if (it.GetPointer() == nullptr || index >= data.GetVertexCount())
        return false;
    // The copy needs no alignment of T, wherever the stride puts the element.
    std::memcpy(&out, it.GetPointer() + std::size_t(it.GetStride()) * index, sizeof(T));
    return true;
}

// Half the cross product of two edges: legs of 3 and 4 at a right angle give 6. The read results
// are ignored, so the caller must have checked the vertex channel and the indices.
float TriangleAreaOf(const Mesh& mesh, const UInt16* indices)
{
    Vector3f p[3];
    for (int k = 0; k < 3; ++k)
        ReadChannel(mesh, kShaderChannelVertex, indices[k], p[k]);
    return 0.5F * Magnitude(Cross(p[1] - p[0], p[2] - p[0]));
}
} // namespace

ShapeModule::ShapeModule(Object* owner) : ParticleSystemModule(true), m_MeshUserNode(owner)
{
}

ShapeModule::~ShapeModule()
{
    // Without this the mesh's user list would still link to a destroyed node.
    m_MeshUserNode.RemoveFromList();
}

UInt32 ShapeModule::GetSeedCounter()
{
    return gShapeSeedCounter;
}

// The type is clamped first so that the switch sees a known shape. Only the fields of that shape
// are bounded; the others keep their values until their shape is chosen and this runs again.
void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, int(kSphere), int(kMesh));
    switch (type)
    {
    case kSphere:
    case kSphereShell:
    case kHemisphere:
    case kHemisphereShell:
        radius = FloatMax(radius, kMinimumSphereRadius);
        break;
    case kCone:
        angle = Clamp(angle, 0.0F, 90.0F);
        radius = FloatMax(radius, 0.0F);
        break;
    case kBox:
        boxX = FloatMax(boxX, 0.0F);
        boxY = FloatMax(boxY, 0.0F);
        boxZ = FloatMax(boxZ, 0.0F);
        break;
    // After the clamp only kMesh arrives here.
    default:
        placementMode = std::clamp(placementMode, int(kVertex), int(kTriangle));
        break;
    }
}

void ShapeModule::AfterLoad(UInt32 randomSeed)
{
    SetMesh(mesh);
    // A non-zero seed repeats the same placements. Zero takes the next counter value, 4920 and
    // then 4921, so unseeded systems differ from each other.
    m_Random.SetSeed(randomSeed != 0 ? randomSeed : ++gShapeSeedCounter);
}

// Leaves the old mesh's user list before joining the new one, as the single node serves one mesh
// at a time. The table is built last because it reads m_CachedMesh.
void ShapeModule::SetMesh(PPtr<Mesh> reference)
{
    mesh = reference;
    m_CachedMesh = reference;
    m_MeshUserNode.RemoveFromList();
    if (m_CachedMesh != nullptr)
        m_CachedMesh->AddUser(m_MeshUserNode);
    BuildTriangleTable();
}

// Lists the usable triangles by falling area with their running sums, which lets
// SampleMeshTriangle pick by area with a binary search.
void ShapeModule::BuildTriangleTable()
{
    // The old table stays in place here; Start tests the mesh before it looks at the table.
    if (m_CachedMesh == nullptr)
        return;
    const Mesh& source = *m_CachedMesh;
    m_Triangles.clear();
    m_CumulativeAreas.clear();
    m_TotalArea = 0.0F;
    if (source.GetSubMeshCount() < 1 || !source.GetVertexData().HasChannel(kShaderChannelVertex))
        return;
    // Only sub-mesh 0 is sampled. Indices take 2 bytes each, so byte 12 is index 6.
    const SubMesh& subMesh = source.GetSubMesh(0);
    // A sub-mesh that claims indices beyond the buffer has none.
    const std::size_t firstIndex = subMesh.firstByte / 2;
    if (firstIndex + subMesh.indexCount > std::size_t(source.GetIndexCount()))
        return;
    const UInt16* indices = source.GetSubMeshBuffer16(0);
    const int indexCount = int(subMesh.indexCount);

    std::vector<UInt16> list;
    if (subMesh.isTriStrip != 0)
    {
        list.resize(std::size_t(CountTrianglesInStrip(indices, indexCount)) * 3);
        if (!list.empty())
            Destripify(indices, indexCount, list.data());
    }
    else
        list.assign(indices, indices + (indexCount / 3) * 3);

    const UInt32 vertexCount = source.GetVertexCount();
    for (std::size_t t = 0; t + 3 <= list.size(); t += 3)
    {
        MeshTriangle triangle;
        std::copy(list.begin() + std::ptrdiff_t(t), list.begin() + std::ptrdiff_t(t) + 3, triangle.indices);
        const UInt16* v = triangle.indices;
        // A repeated vertex means no area, and an index beyond the vertex count has no position to
        // read.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2] || v[0] >= vertexCount || v[1] >= vertexCount ||
            v[2] >= vertexCount)
            continue;
        triangle.area = TriangleAreaOf(source, v);
        m_TotalArea += triangle.area;
        m_Triangles.push_back(triangle);
    }
    // The stable sort keeps mesh order among equal areas, so a given draw picks the same triangle
    // each time.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const MeshTriangle& a, const MeshTriangle& b) { return a.area > b.area; });
    m_CumulativeAreas.reserve(m_Triangles.size());
    // Kept up to the first NaN sum only (a NaN area): no threshold is reached
    // from there on, and the sums before it stay sorted.
    float sum = 0.0F;
    // Entry i belongs to triangle i: areas 3, 2 and 1 give sums 3, 5 and 6.
    for (const MeshTriangle& triangle : m_Triangles)
    {
        sum += triangle.area;
        if (std::isnan(sum))
            break;
        m_CumulativeAreas.push_back(sum);
    }
}

// Picks by vertex and not by area, so densely modelled regions receive more particles. The mesh
// must have vertices, which Start checks.
void ShapeModule::SampleMeshVertex(const Mesh& source, Vector3f& position, Vector3f& normal, ColorRGBA32& color)
{
    const UInt32 index = UInt32(RandomRange(m_Random, 0, int(std::min<UInt32>(source.GetVertexCount(), INT32_MAX))));
    position = Vector3f(0.0F, 0.0F, 0.0F);
    ReadChannel(source, kShaderChannelVertex, index, position);
    // A zero normal stays zero through NormalizeOrZero, so the particle gets no velocity unless
    // randomDirection replaces it.
    if (!ReadChannel(source, kShaderChannelNormal, index, normal))
        normal = Vector3f(0.0F, 0.0F, 0.0F);
    if (!ReadChannel(source, kShaderChannelColor, index, color))
        color = kWhite32;
}

// Needs at least one triangle in the table, which Start checks, because the fallback pick is entry
// 0.
void ShapeModule::SampleMeshTriangle(const Mesh& source, bool onEdge, Vector3f& position, Vector3f& normal,
                                     ColorRGBA32& color)
{
    const float u = m_Random.GetFloat();
    // With sums 3, 5 and 6 and u = 0.25 the threshold is 4.5, which picks the second triangle.
    const float threshold = m_TotalArea * (1.0F - u);
    // The first triangle whose running sum reaches the threshold; the first
    // triangle when none does (a total summed in another order, or NaN).
    const auto reached = std::lower_bound(m_CumulativeAreas.begin(), m_CumulativeAreas.end(), threshold);
    const std::size_t pick = reached != m_CumulativeAreas.end() ? std::size_t(reached - m_CumulativeAreas.begin()) : 0;
    const MeshTriangle* chosen = &m_Triangles[pick];
    const Vector3f w = onEdge ? RandomBarycentricOnEdge(m_Random) : RandomBarycentric(m_Random);

    position = Vector3f(0.0F, 0.0F, 0.0F);
    normal = Vector3f(0.0F, 0.0F, 0.0F);
    ColorRGBAf blended(0.0F, 0.0F, 0.0F, 0.0F);
    const bool hasNormals = source.GetVertexData().HasChannel(kShaderChannelNormal);
    const bool hasColors = source.GetVertexData().HasChannel(kShaderChannelColor);
    // Position, normal and colour share the same weights, so they belong to the same point. The
    // blended normal may be shorter than 1; ApplyShapeToParticle normalises it.
    for (int k = 0; k < 3; ++k)
    {
        const UInt16 index = chosen->indices[k];
        Vector3f p(0.0F, 0.0F, 0.0F);
        ReadChannel(source, kShaderChannelVertex, index, p);
        position = position + p * w[k];
        Vector3f n(0.0F, 0.0F, 0.0F);
        if (hasNormals && ReadChannel(source, kShaderChannelNormal, index, n))
            normal = normal + n * w[k];
        ColorRGBA32 c = kWhite32;
        if (hasColors && ReadChannel(source, kShaderChannelColor, index, c))
            blended += ColorRGBAf(c) * w[k];
    }
    color = hasColors ? ColorRGBA32::FromColorRGBAf(blended) : kWhite32;
}

// Handles the particles from first to the end. Their velocities must be set beforehand, since the
// shape keeps only the speed and replaces the direction.
void ShapeModule::Start(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix, std::size_t first)
{
    const std::size_t count = particles.Count();
    for (std::size_t i = first; i < count; ++i)
    {
        Vector3f p(0.0F, 0.0F, 0.0F);
        Vector3f direction(0.0F, 0.0F, 1.0F);
        switch (type)
        {
        case kSphere:
            p = RandomPointInsideUnitSphere(m_Random) * radius;
            // The point itself serves as the direction away from the centre; its length is removed
            // later.
            direction = p;
            break;
        case kSphereShell:
            p = RandomUnitVector(m_Random) * radius;
            direction = p;
            break;
        case kHemisphere:
            p = RandomPointInsideUnitSphere(m_Random) * radius;
            // Folding the lower half upwards keeps every draw, with no need to reject and redraw.
            p.z = std::fabs(p.z);
            direction = p;
            break;
        case kHemisphereShell:
            p = RandomUnitVector(m_Random) * radius;
            p.z = std::fabs(p.z);
            direction = p;
            break;
        case kCone:
        {
            // The angle is measured from the z axis: 90 degrees gives pi / 2. A draw d on the rim
            // of the unit circle tilts by the full angle, one at its centre not at all, and angle
            // 0 sends every particle straight along z.
            const float alpha = angle / 360.0F * 2.0F * kPI;
            const Vector2f c = RandomPointInsideUnitCircle(m_Random);
            p = Vector3f(radius * c.x, radius * c.y, 0.0F);
            const Vector2f d = RandomPointInsideUnitCircle(m_Random);
            const float s = std::sin(alpha);
            direction = Vector3f(s * d.x, s * d.y, std::cos(alpha));
            break;
        }
        // The direction stays at its initial +z.
        case kBox:
            p = RandomPointInsideCube(m_Random, Vector3f(boxX * 0.5F, boxY * 0.5F, boxZ * 0.5F));
            break;
        case kMesh:
        {
            // Skipped particles keep the position, velocity and colour they came with.
            if (m_CachedMesh == nullptr || m_CachedMesh->GetVertexCount() == 0)
                continue;
            // Vertex placement does not read the table, so it works without triangles.
            if (placementMode != kVertex && m_Triangles.empty())
                continue;
            ColorRGBA32 color;
            if (placementMode == kVertex)
                SampleMeshVertex(*m_CachedMesh, p, direction, color);
            else
                SampleMeshTriangle(*m_CachedMesh, placementMode == kEdge, p, direction, color);
            ApplyShapeToParticle(particles, emitterMatrix, i, p, direction);
            particles.color[i] = particles.color[i] * color;
            continue;
        }
        default:
            continue;
        }
        ApplyShapeToParticle(particles, emitterMatrix, i, p, direction);
    }
}

// Common last step of the shapes; p and direction are in the emitter's local space. The
// randomDirection draw follows the shape's own draws.
void ShapeModule::ApplyShapeToParticle(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix,
                                       std::size_t i, const Vector3f& p, Vector3f direction)
{
    if (randomDirection)
        direction = RandomUnitVector(m_Random);
    direction = NormalizeOrZero(direction);
    // The old speed is read before the velocity is overwritten. A matrix without scale preserves
    // it.
    particles.velocity[i] = emitterMatrix.MultiplyVector3(direction * Magnitude(particles.velocity[i]));
    // Taking the emitter's position off again leaves only the turned p, which is added to the
    // position the particle already has.
    const Vector3f offset = emitterMatrix.MultiplyPoint3(p) - emitterMatrix.GetPosition();
    particles.position[i] = particles.position[i] + offset;
    if (!particles.usesAxisOfRotation)
        return;
    const Vector3f forward(0.0F, 0.0F, 1.0F);
    // Direction (1, 0, 0) gives the axis (0, 1, 0). Near the z axis the cross product shrinks
    // towards zero, so a length of 0.1 or less falls back to the offset and then to +y.
    Vector3f axis = Cross(direction * -1.0F, forward);
    if (SqrMagnitude(axis) <= kMinimumAxisSqrLength)
        axis = Cross(offset * -1.0F, forward);
    if (SqrMagnitude(axis) <= kMinimumAxisSqrLength)
        axis = Vector3f(0.0F, 1.0F, 0.0F);
    particles.axisOfRotation[i] = NormalizeOrZero(axis);
}
