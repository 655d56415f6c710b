#include "Runtime/NavMesh/NavMeshTileCheck.h"

#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <DetourNavMesh.h>
#include <DetourStatus.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

static_assert(sizeof(dtPolyRef) == sizeof(UInt32) && sizeof(dtTileRef) == sizeof(UInt32),
              "the library must use 32-bit polygon references (DT_POLYREF64 off): the engine passes them as UInt32");
static_assert(sizeof(dtStatus) == sizeof(UInt32));
static_assert(kNavMeshStatusSuccess == DT_SUCCESS && kNavMeshStatusFailure == DT_FAILURE &&
              kNavMeshStatusInvalidParam == DT_INVALID_PARAM);

namespace
{
// The crowd's maximum agent radius is 10 agent radii, and its proximity grid
// cell 3 of those.
const float kCrowdGridRadii = 30.0F;

UInt64 Align4(UInt64 value)
{
    return (value + 3) & ~UInt64(3);
}

// World positions and sizes, in world units. The library squares coordinate
// differences in float; beyond about 1e19 a square overflows to infinity and
// its nearest-edge searches come back with no edge, which it then reads.
const float kMaxCoordinate = 1.0e9F;

// Whether every value is a number within kMaxCoordinate of 0 (not a number
// fails).
bool IsWithinWorld(const float* values, UInt64 count)
{
    for (UInt64 index = 0; index < count; ++index)
    {
        if (!(std::fabs(values[index]) <= kMaxCoordinate))
            return false;
    }
    return true;
}

// Where each section of a tile starts, as the library lays it out.
struct TileLayout
{
    UInt64 verts = 0;
    UInt64 polys = 0;
    UInt64 links = 0;
    UInt64 detailMeshes = 0;
    UInt64 detailVerts = 0;
    UInt64 detailTris = 0;
    UInt64 bvTree = 0;
    UInt64 offMeshCons = 0;
    UInt64 end = 0;
};

TileLayout ComputeLayout(const dtMeshHeader& header)
{
    TileLayout layout;
    UInt64 offset = Align4(sizeof(dtMeshHeader));
    layout.verts = offset;
    offset += Align4(UInt64(sizeof(float)) * 3 * UInt64(header.vertCount));
    layout.polys = offset;
    offset += Align4(UInt64(sizeof(dtPoly)) * UInt64(header.polyCount));
    layout.links = offset;
    offset += Align4(UInt64(sizeof(dtLink)) * UInt64(header.maxLinkCount));
    layout.detailMeshes = offset;
    offset += Align4(UInt64(sizeof(dtPolyDetail)) * UInt64(header.detailMeshCount));
    layout.detailVerts = offset;
    offset += Align4(UInt64(sizeof(float)) * 3 * UInt64(header.detailVertCount));
    layout.detailTris = offset;
    offset += Align4(UInt64(4) * UInt64(header.detailTriCount));
    layout.bvTree = offset;
    offset += Align4(UInt64(sizeof(dtBVNode)) * UInt64(header.bvNodeCount));
    layout.offMeshCons = offset;
    offset += Align4(UInt64(sizeof(dtOffMeshConnection)) * UInt64(header.offMeshConCount));
    layout.end = offset;
    return layout;
}

bool Refuse(const std::string& reason)
{
    ErrorString("Navigation mesh tile refused: " + reason);
    return false;
}

// The sections, typed, once the layout is known to fit the data.
struct TileView
{
    const dtMeshHeader& header;
    const float* verts;
    const dtPoly* polys;
    const dtPolyDetail* detailMeshes;
    const float* detailVerts;
    const unsigned char* detailTris;
    const dtBVNode* bvTree;
    const dtOffMeshConnection* offMeshCons;
};

bool IsOffMeshPolygon(const dtPoly& poly)
{
    return poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
}

bool CheckHeader(const dtMeshHeader& header)
{
    const struct
    {
        const char* name;
        int value;
    } counts[] = {
        {"polyCount", header.polyCount},
        {"vertCount", header.vertCount},
        {"maxLinkCount", header.maxLinkCount},
        {"detailMeshCount", header.detailMeshCount},
        {"detailVertCount", header.detailVertCount},
        {"detailTriCount", header.detailTriCount},
        {"bvNodeCount", header.bvNodeCount},
        {"offMeshConCount", header.offMeshConCount},
    };
    for (const auto& count : counts)
    {
        if (count.value < 0)
            return Refuse(Format("its %s is negative (%d).", count.name, count.value));
    }
    const float sizes[] = {header.walkableHeight, header.walkableRadius, header.walkableClimb,
                           header.bmin[0],        header.bmin[1],        header.bmin[2],
                           header.bmax[0],        header.bmax[1],        header.bmax[2]};
    if (!IsWithinWorld(sizes, std::size(sizes)) || !std::isfinite(header.bvQuantFactor))
        return Refuse(Format("its bounds, agent sizes or bounding-volume factor are not finite or lie beyond %g units.",
                             double(kMaxCoordinate)));
    // A mesh made from one tile takes the tile's extent in x and z as its tile
    // size, and the library's area queries step through every tile cell
    // their box covers: a tile narrower than its agent radius (or of no
    // extent) makes a query box of a few radii cover cells past counting.
    if (!(header.bmin[0] <= header.bmax[0] && header.bmin[1] <= header.bmax[1] && header.bmin[2] <= header.bmax[2]))
        return Refuse("its bounds are not ordered (a minimum above its maximum).");
    if (header.bmax[0] - header.bmin[0] < header.walkableRadius ||
        header.bmax[2] - header.bmin[2] < header.walkableRadius)
        return Refuse(Format("its extent of %g by %g units is narrower than its agent radius %g.",
                             double(header.bmax[0] - header.bmin[0]), double(header.bmax[2] - header.bmin[2]),
                             double(header.walkableRadius)));
    // The crowd set up on the mesh sizes its proximity grid's cells by
    // kCrowdGridRadii x the agent radius; the library asserts a positive
    // cell, and a cell that underflows or overflows breaks its grid walk.
    const float gridCell = kCrowdGridRadii * header.walkableRadius;
    if (!(header.walkableRadius > 0.0F) || !std::isnormal(gridCell) || !std::isfinite(gridCell) ||
        !std::isnormal(1.0F / gridCell))
        return Refuse(
            Format("its agent radius %g is not a positive size a crowd can use.", double(header.walkableRadius)));
    return true;
}

bool CheckPolygons(const TileView& tile)
{
    const dtMeshHeader& header = tile.header;
    const SInt64 offMeshEnd = SInt64(header.offMeshBase) + SInt64(header.offMeshConCount);
    if (header.offMeshBase < 0 || offMeshEnd > header.polyCount)
        return Refuse(Format("its off-mesh base %d with %d connections lies outside its %d polygons.",
                             header.offMeshBase, header.offMeshConCount, header.polyCount));

    for (int index = 0; index < header.polyCount; ++index)
    {
        const dtPoly& poly = tile.polys[index];
        if (poly.vertCount > DT_VERTS_PER_POLYGON)
            return Refuse(
                Format("polygon %d has %d vertices, more than %d.", index, int(poly.vertCount), DT_VERTS_PER_POLYGON));
        for (int corner = 0; corner < poly.vertCount; ++corner)
        {
            if (poly.verts[corner] >= header.vertCount)
                return Refuse(
                    Format("polygon %d names vertex %d of %d.", index, int(poly.verts[corner]), header.vertCount));
            const unsigned short neighbour = poly.neis[corner];
            // Internal neighbours are stored as index + 1.
            if ((neighbour & DT_EXT_LINK) == 0 && neighbour > header.polyCount)
                return Refuse(Format("polygon %d names neighbour %d of %d polygons.", index, int(neighbour) - 1,
                                     header.polyCount));
        }

        if (IsOffMeshPolygon(poly))
        {
            if (index < header.offMeshBase || index >= offMeshEnd)
                return Refuse(Format("off-mesh connection polygon %d lies outside the off-mesh range %d to %lld.",
                                     index, header.offMeshBase, static_cast<long long>(offMeshEnd)));
            if (poly.vertCount != 2)
                return Refuse(
                    Format("off-mesh connection polygon %d has %d vertices, not 2.", index, int(poly.vertCount)));
            continue;
        }

        // The library's height and closest-point lookups take the detail
        // mesh of a polygon by the polygon's index.
        if (index >= header.detailMeshCount)
            return Refuse(Format("polygon %d has no detail mesh (%d detail meshes).", index, header.detailMeshCount));
        // Its closest-point lookups wrap around the polygon's vertices
        // (index modulo the count).
        if (poly.vertCount < 3)
            return Refuse(Format("polygon %d has %d vertices, fewer than 3.", index, int(poly.vertCount)));
        const dtPolyDetail& detail = tile.detailMeshes[index];
        if (UInt64(detail.vertBase) + detail.vertCount > UInt64(header.detailVertCount))
            return Refuse(Format("the detail mesh of polygon %d names detail vertices %u to %u of %d.", index,
                                 detail.vertBase, detail.vertBase + detail.vertCount, header.detailVertCount));
        if (UInt64(detail.triBase) + detail.triCount > UInt64(header.detailTriCount))
            return Refuse(Format("the detail mesh of polygon %d names detail triangles %u to %u of %d.", index,
                                 detail.triBase, detail.triBase + detail.triCount, header.detailTriCount));
        // The closest-point lookups keep the nearest boundary edge of the
        // detail triangles and read it unchecked.
        bool boundaryEdge = false;
        const int vertexLimit = poly.vertCount + detail.vertCount;
        for (int triangle = 0; triangle < detail.triCount; ++triangle)
        {
            const unsigned char* indices = tile.detailTris + (UInt64(detail.triBase) + UInt64(triangle)) * 4;
            for (int corner = 0; corner < 3; ++corner)
            {
                if (indices[corner] >= vertexLimit)
                    return Refuse(Format("detail triangle %d of polygon %d names vertex %d of %d.", triangle, index,
                                         int(indices[corner]), vertexLimit));
                if ((dtGetDetailTriEdgeFlags(indices[3], corner) & DT_DETAIL_EDGE_BOUNDARY) != 0)
                    boundaryEdge = true;
            }
        }
        if (!boundaryEdge)
            return Refuse(
                Format("the detail mesh of polygon %d has no triangle edge on the polygon's boundary.", index));
    }
    return true;
}

// The library links a polygon to its internal neighbour through the edge
// that names it, without looking at the neighbour. Its ray walk follows those
// links until the ray leaves the mesh: a link that leads to a polygon not on
// the other side of that edge can send it round in a circle for ever. Each
// internal neighbour must be a ground polygon sharing the edge, reversed,
// and naming the polygon back through it.
bool CheckNeighbours(const TileView& tile)
{
    const dtMeshHeader& header = tile.header;
    for (int index = 0; index < header.polyCount; ++index)
    {
        const dtPoly& poly = tile.polys[index];
        if (IsOffMeshPolygon(poly))
            continue;
        for (int edge = 0; edge < poly.vertCount; ++edge)
        {
            const unsigned short neighbour = poly.neis[edge];
            if (neighbour == 0 || (neighbour & DT_EXT_LINK) != 0)
                continue;
            const dtPoly& other = tile.polys[neighbour - 1];
            const unsigned short from = poly.verts[edge];
            const unsigned short to = poly.verts[(edge + 1) % poly.vertCount];
            bool namesBack = false;
            for (int otherEdge = 0; otherEdge < other.vertCount && !IsOffMeshPolygon(other); ++otherEdge)
            {
                if (other.verts[otherEdge] == to && other.verts[(otherEdge + 1) % other.vertCount] == from &&
                    other.neis[otherEdge] == index + 1)
                    namesBack = true;
            }
            if (!namesBack)
                return Refuse(Format("polygon %d names neighbour %d through edge %d, which that polygon does not "
                                     "share back.",
                                     index, int(neighbour) - 1, edge));
        }
    }
    return true;
}

bool CheckBoundingVolumes(const TileView& tile)
{
    const dtMeshHeader& header = tile.header;
    for (int index = 0; index < header.bvNodeCount; ++index)
    {
        const int value = tile.bvTree[index].i;
        if (value >= 0)
        {
            if (value >= header.polyCount)
                return Refuse(
                    Format("bounding-volume node %d names polygon %d of %d.", index, value, header.polyCount));
        }
        else if (value == INT_MIN || SInt64(index) - SInt64(value) > header.bvNodeCount)
        {
            return Refuse(Format("bounding-volume node %d escapes by %lld past its %d nodes.", index,
                                 -static_cast<long long>(value), header.bvNodeCount));
        }
    }
    return true;
}

bool CheckOffMeshConnections(const TileView& tile)
{
    const dtMeshHeader& header = tile.header;
    for (int index = 0; index < header.offMeshConCount; ++index)
    {
        const dtOffMeshConnection& connection = tile.offMeshCons[index];
        if (connection.poly >= header.polyCount || !IsOffMeshPolygon(tile.polys[connection.poly]))
            return Refuse(Format("off-mesh connection %d names polygon %d, not an off-mesh connection polygon.", index,
                                 int(connection.poly)));
        if (!IsWithinWorld(connection.pos, 6) || !IsWithinWorld(&connection.rad, 1))
            return Refuse(Format("off-mesh connection %d has an end point or radius that is not finite or lies "
                                 "beyond %g units.",
                                 index, double(kMaxCoordinate)));
    }
    return true;
}
} // namespace

bool CheckNavMeshTileData(const unsigned char* data, std::size_t dataSize)
{
    if (data == nullptr || reinterpret_cast<std::uintptr_t>(data) % 4 != 0)
        return Refuse("the data does not start on a 4-byte boundary.");
    if (dataSize < sizeof(dtMeshHeader))
        return Refuse(Format("its %zu bytes do not hold a tile header (%zu bytes).", dataSize, sizeof(dtMeshHeader)));
    dtMeshHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (header.magic != DT_NAVMESH_MAGIC)
        return Refuse(
            Format("its magic number is %08x, not %08x.", unsigned(header.magic), unsigned(DT_NAVMESH_MAGIC)));
    if (header.version != DT_NAVMESH_VERSION)
        return Refuse(Format("its version is %d, not %d.", header.version, DT_NAVMESH_VERSION));
    if (!CheckHeader(header))
        return false;

    const TileLayout layout = ComputeLayout(header);
    if (UInt64(dataSize) < layout.end)
        return Refuse(Format("its %zu bytes are fewer than the %llu its counts need.", dataSize,
                             static_cast<unsigned long long>(layout.end)));
    // The library writes link maxLinkCount - 1 and starts its free list at
    // link 0 whatever the count.
    if (header.maxLinkCount < 1)
        return Refuse("it has no link (maxLinkCount 0).");

    const TileView tile = {
        *reinterpret_cast<const dtMeshHeader*>(data),
        reinterpret_cast<const float*>(data + layout.verts),
        reinterpret_cast<const dtPoly*>(data + layout.polys),
        reinterpret_cast<const dtPolyDetail*>(data + layout.detailMeshes),
        reinterpret_cast<const float*>(data + layout.detailVerts),
        data + layout.detailTris,
        reinterpret_cast<const dtBVNode*>(data + layout.bvTree),
        reinterpret_cast<const dtOffMeshConnection*>(data + layout.offMeshCons),
    };
    if (!IsWithinWorld(tile.verts, UInt64(header.vertCount) * 3) ||
        !IsWithinWorld(tile.detailVerts, UInt64(header.detailVertCount) * 3))
        return Refuse(Format("a vertex coordinate is not finite or lies beyond %g units.", double(kMaxCoordinate)));
    return CheckPolygons(tile) && CheckNeighbours(tile) && CheckBoundingVolumes(tile) && CheckOffMeshConnections(tile);
}

UInt32 InitNavMeshWithTile(dtNavMesh& mesh, unsigned char* data, int dataSize, int flags)
{
    if (dataSize < 0 || !CheckNavMeshTileData(data, std::size_t(dataSize)))
        return DT_FAILURE | DT_INVALID_PARAM;
    return mesh.init(data, dataSize, flags);
}

UInt32 AddNavMeshTile(dtNavMesh& mesh, unsigned char* data, int dataSize, int flags, UInt32 lastReference,
                      UInt32* result)
{
    if (dataSize < 0 || !CheckNavMeshTileData(data, std::size_t(dataSize)))
        return DT_FAILURE | DT_INVALID_PARAM;
    // Polygon references hold as many polygon bits as the mesh's parameters
    // ask for; a larger tile's references would spill into the tile bits.
    const dtMeshHeader* header = reinterpret_cast<const dtMeshHeader*>(data);
    if (header->polyCount > mesh.getParams()->maxPolys)
    {
        Refuse(Format("it has %d polygons, more than the %d a tile of this mesh may hold.", header->polyCount,
                      mesh.getParams()->maxPolys));
        return DT_FAILURE | DT_INVALID_PARAM;
    }
    return mesh.addTile(data, dataSize, flags, lastReference, result);
}
