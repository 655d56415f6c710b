/*
 * Turns a mesh's triangles into physics kit shapes and caches one convex and one triangle shape.
 * Cooking runs from extracted, welded triangles to a memory stream, and the kit then creates the
 * shape from that stream. A slot moves from empty to stream to shape, or straight from empty to
 * shape when GetMesh cooks on demand. CookThreaded only leaves streams behind; AfterLoad or the
 * first request converts them.
 */
#include "Runtime/Filters/Mesh/CollisionMeshData.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/WeldVertices.h"

#include <cstring>

namespace
{
// Slot streams are allocated under the physics label, so they must be destroyed through
// DeleteStream, which uses the same label.
MemoryStream* NewStream()
{
    return OrvexNew<MemoryStream>(kMemPhysics, nullptr, 0u);
}

void DeleteStream(MemoryStream* stream)
{
    OrvexDelete(stream, kMemPhysics);
}
} // namespace

CollisionMeshData::~CollisionMeshData()
{
    Release();
}

bool CollisionMeshData::ExtractTriangles(const Mesh& mesh, std::vector<Vector3f>& positions,
                                         std::vector<UInt16>& triangles, std::vector<int>& remap)
{
    const VertexData& data = mesh.GetVertexData();
    const UInt32 vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0 || !data.HasChannel(kShaderChannelVertex))
        return false;
    positions.resize(vertexCount);
    const VertexData::ChannelInfo& info = data.GetChannel(kShaderChannelVertex);
    // Positions are copied one by one because the channel may be interleaved with others: vertex v
    // starts at offset + v * stride.
    for (UInt32 v = 0; v < vertexCount; ++v)
        std::memcpy(&positions[v], data.GetDataPtr() + info.offset + std::size_t(v) * info.stride, sizeof(Vector3f));

    // Every submesh in order; the loop names only submeshes that exist.
    triangles.clear();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const UInt16* indices = mesh.GetSubMeshBuffer16(s);
        const std::size_t first = triangles.size();
        if (subMesh.isTriStrip != 0)
        {
            // The strip's triangles are counted first, so the array has its final size before
            // Destripify writes behind the earlier submeshes' indices.
            triangles.resize(first + 3 * std::size_t(CountTrianglesInStrip(indices, int(subMesh.indexCount))));
            Destripify(indices, int(subMesh.indexCount), triangles.data() + first);
        }
        else
            triangles.insert(triangles.end(), indices, indices + subMesh.indexCount);
    }

    std::vector<BoneInfluence> noSkin;
    // Welding can leave fewer positions than the mesh has vertices, so CookToStream takes its
    // counts from the vectors afterwards.
    WeldVertices(positions, noSkin, triangles, remap);
    return true;
}

bool CollisionMeshData::CookToStream(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, UInt32 transformType,
                                     MemoryStream& stream)
{
    std::vector<Vector3f> positions;
    std::vector<UInt16> triangles;
    std::vector<int> remap;
    if (!ExtractTriangles(mesh, positions, triangles, remap))
        return false;
    // Only the two scale bits matter here: type 8 (mirrored alone) leaves the positions as they
    // are, while 10 (uniform scale and mirrored) transforms them. The vector is a local copy, so
    // the mesh itself is not changed.
    if (transformType & (kTransformUniformScale | kTransformNonUniformScale))
        for (Vector3f& position : positions)
            position = matrix.MultiplyVector3(position);
    // The kit needs more than one triangle: a single one is given twice.
    if (triangles.size() == 3)
        triangles.insert(triangles.end(), {triangles[0], triangles[1], triangles[2]});

    // The hull is computed from the points alone; neither the triangles nor the mirrored bit is
    // used on this path.
    if (convex)
    {
        ConvexMeshDesc desc;
        desc.pointCount = UInt32(positions.size());
        desc.pointStride = sizeof(Vector3f);
        desc.points = positions.data();
        desc.flags = PhysicsMeshCooking::kConvexComputeConvex;
        return PhysicsMeshCooking::CookConvexMesh(desc, stream);
    }
    TriangleMeshDesc desc;
    desc.pointCount = UInt32(positions.size());
    // Three indices make a triangle, so a mesh of one triangle, doubled above to 6 indices, is
    // passed as 2.
    desc.triangleCount = UInt32(triangles.size() / 3);
    desc.pointStride = sizeof(Vector3f);
    desc.triangleStride = 3 * sizeof(UInt16);
    desc.points = positions.data();
    desc.triangles = triangles.data();
    desc.flags = PhysicsMeshCooking::kMesh16BitIndices;
    if (transformType & kTransformMirrored)
        desc.flags |= PhysicsMeshCooking::kMeshFlipNormals;
    return PhysicsMeshCooking::CookTriangleMesh(desc, stream);
}

PhysicsMesh* CollisionMeshData::CreateShape(const Mesh& mesh, bool convex, const Matrix4x4f& matrix,
                                            UInt32 transformType)
{
    MemoryStream stream(nullptr, 0);
    if (!CookToStream(mesh, convex, matrix, transformType, stream))
        return nullptr;
    return convex ? PhysicsMeshCooking::CreateConvexMesh(stream) : PhysicsMeshCooking::CreateTriangleMesh(stream);
}

PhysicsMesh* CollisionMeshData::GetMesh(const Mesh& mesh, bool convex)
{
    Slot& slot = GetSlot(convex);
    // A pending stream is converted first. If that fails the slot becomes empty, and the mesh is
    // cooked anew in the same call.
    if (slot.kind == Slot::kStream)
        StreamToShape(slot, convex);
    if (slot.kind == Slot::kEmpty)
    {
        if (PhysicsMesh* shape = CreateShape(mesh, convex, Matrix4x4f::identity, kTransformNoScale))
        {
            slot.pointer = shape;
            slot.kind = Slot::kShape;
        }
    }
    // No stream can be left in the slot at this point, so the pointer is a shape, or null when
    // cooking failed.
    return static_cast<PhysicsMesh*>(slot.pointer);
}

PhysicsMesh* CollisionMeshData::GetConvexMesh(const Mesh& mesh)
{
    return GetMesh(mesh, true);
}

PhysicsMesh* CollisionMeshData::GetTriangleMesh(const Mesh& mesh)
{
    return GetMesh(mesh, false);
}

void CollisionMeshData::CookThreaded(const Mesh& mesh, SInt32 usageFlags)
{
    // Pairs each usage bit with its slot: flags 4 cook only the triangle mesh, flags 6 cook both.
    const struct
    {
        SInt32 flag;
        bool convex;
    } kCooks[] = {{kCookTrianglesOnLoad, false}, {kCookConvexOnLoad, true}};
    for (const auto& cook : kCooks)
    {
        Slot& slot = GetSlot(cook.convex);
        // A filled slot is skipped, since overwriting its pointer would leak the stream or shape
        // it owns.
        if ((usageFlags & cook.flag) == 0 || slot.kind != Slot::kEmpty)
            continue;
        MemoryStream* stream = NewStream();
        if (CookToStream(mesh, cook.convex, Matrix4x4f::identity, kTransformNoScale, *stream))
        {
            // From here the slot owns the stream; a failed cook deletes it instead and the slot
            // stays empty.
            slot.pointer = stream;
            slot.kind = Slot::kStream;
        }
        else
            DeleteStream(stream);
    }
}

void CollisionMeshData::AfterLoad(int mode)
{
    // Tested before the conversion below, because a stream that yields no shape empties its slot
    // and would no longer count as set.
    if ((m_Convex.kind != Slot::kEmpty || m_Triangles.kind != Slot::kEmpty) && (mode & kAfterLoadFromDisk) == 0)
        m_Dirty = true;
    if ((mode & kAfterLoadThreadedFlag) != 0)
    {
        StreamToShape(m_Triangles, false);
        StreamToShape(m_Convex, true);
    }
}

void CollisionMeshData::StreamToShape(Slot& slot, bool convex)
{
    // Slots of another kind are left alone, so AfterLoad can call this for both without checking.
    if (slot.kind != Slot::kStream)
        return;
    MemoryStream* stream = static_cast<MemoryStream*>(slot.pointer);
    PhysicsMesh* shape =
        convex ? PhysicsMeshCooking::CreateConvexMesh(*stream) : PhysicsMeshCooking::CreateTriangleMesh(*stream);
    // The stream is destroyed whether or not a shape came out of it, so a failure leaves nothing
    // to retry from except the mesh.
    DeleteStream(stream);
    slot.pointer = shape;
    slot.kind = shape != nullptr ? Slot::kShape : Slot::kEmpty;
}

void CollisionMeshData::ReleaseSlot(Slot& slot, bool convex)
{
    if (slot.kind == Slot::kStream)
        DeleteStream(static_cast<MemoryStream*>(slot.pointer));
    else if (slot.kind == Slot::kShape)
    {
        PhysicsMesh* shape = static_cast<PhysicsMesh*>(slot.pointer);
        // The kit releases the two kinds through different calls, so convex must match the slot
        // being passed.
        if (convex)
            PhysicsMeshCooking::ReleaseConvexMesh(shape);
        else
            PhysicsMeshCooking::ReleaseTriangleMesh(shape);
    }
    // Resetting the slot makes a second Release harmless, as when the destructor runs after an
    // explicit one.
    slot = Slot();
}

void CollisionMeshData::Release()
{
    ReleaseSlot(m_Triangles, false);
    ReleaseSlot(m_Convex, true);
}

void CollisionMeshData::SetDirty()
{
    // With both slots empty there is no outdated shape to report; the next request cooks from the
    // current mesh. The flag does not empty the slots.
    if (m_Convex.kind != Slot::kEmpty || m_Triangles.kind != Slot::kEmpty)
        m_Dirty = true;
}

// Only looks: unlike GetMesh it neither cooks nor converts, so a slot still holding a stream gives
// null.
PhysicsMesh* CollisionMeshData::GetCachedShape(bool convex) const
{
    const Slot& slot = GetSlot(convex);
    return slot.kind == Slot::kShape ? static_cast<PhysicsMesh*>(slot.pointer) : nullptr;
}

// The slot keeps ownership, and the pointer dies when the stream is converted or released.
MemoryStream* CollisionMeshData::GetCookedStream(bool convex) const
{
    const Slot& slot = GetSlot(convex);
    return slot.kind == Slot::kStream ? static_cast<MemoryStream*>(slot.pointer) : nullptr;
}
