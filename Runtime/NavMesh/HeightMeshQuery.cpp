/*
 * Finds the ground height under a point from two sources, the detail triangles of a navigation
 * polygon and the listed terrains. GetHeight raises the point once and hands the same raised point
 * to both searches, each of which reports a flag and a height. The candidate nearer to the raised
 * point wins. Terrain data is looked up through one resolver shared by all query objects, then
 * sampled by SampleTerrainHeight. A source that is not set up just finds nothing, and the other
 * can still answer.
 */
#include "Runtime/NavMesh/HeightMeshQuery.h"

#include "Runtime/NavMesh/Heightmap.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourStatus.h>

#include <cmath>

namespace
{
HeightMeshQuery::HeightmapResolver gHeightmapResolver = nullptr;

const float* VertexOf(const dtMeshTile& tile, unsigned short index)
{
    return &tile.verts[size_t(index) * 3];
}
} // namespace

bool SampleTerrainHeight(const Vector3f& terrainPosition, const Heightmap& heightmap, const Vector3f& position,
                         float* height)
{
    if (!heightmap.IsSampleable())
        return false;
    const Vector3f size = heightmap.GetSize();
    // A map 5 samples wide at scale 2 has size 8, so a point 6 units in gives u = 0.75. A map one
    // sample wide has size 0: u is then infinite or not a number, and the range test rejects it.
    const float u = (position.x - terrainPosition.x) / size.x;
    const float v = (position.z - terrainPosition.z) / size.z;
    // Written so that not a number fails too.
    if (!(u >= 0.0F && u <= 1.0F) || !(v >= 0.0F && v <= 1.0F))
        return false;
    *height = terrainPosition.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

HeightMeshQuery::HeightmapResolver HeightMeshQuery::SetHeightmapResolver(HeightmapResolver resolver)
{
    HeightmapResolver previous = gHeightmapResolver;
    gHeightmapResolver = resolver;
    return previous;
}

UInt32 HeightMeshQuery::GetHeight(UInt32 polygonReference, const Vector3f& position, float* height) const
{
    Vector3f query = position;
    // Raising the point lets ground slightly above it still count as below: with offset 1.05 and
    // position height 10, terrain at 10.8 is accepted.
    query.y += m_VerticalOffset;

    float meshHeight = 0.0F;
    float terrainHeight = 0.0F;
    const bool meshFound = GetMeshHeight(polygonReference, query, &meshHeight);
    const bool terrainFound = GetTerrainHeight(query, &terrainHeight);
    if (!meshFound && !terrainFound)
    {
        *height = position.y;
        return DT_FAILURE;
    }
    // With the raised point at 11, mesh at 10.2 and terrain at 10.5, the distances are 0.8 and 0.5
    // and terrain wins. A tie also goes to terrain.
    if (meshFound && terrainFound)
        *height = std::fabs(meshHeight - query.y) < std::fabs(terrainHeight - query.y) ? meshHeight : terrainHeight;
    else
        *height = meshFound ? meshHeight : terrainHeight;
    return DT_SUCCESS;
}

bool HeightMeshQuery::GetMeshHeight(UInt32 polygonReference, const Vector3f& query, float* height) const
{
    if (m_NavMeshQuery == nullptr || m_NavMeshQuery->getAttachedNavMesh() == nullptr)
        return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // A zero or stale reference fails here, before tile and poly are read.
    if (dtStatusFailed(m_NavMeshQuery->getAttachedNavMesh()->getTileAndPolyByRef(polygonReference, &tile, &poly)))
        return false;

    const float* q = &query.x;
    if (poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const float* a = VertexOf(*tile, poly->verts[0]);
        const float* b = VertexOf(*tile, poly->verts[1]);
        const float toA = dtVdist(q, a);
        const float toB = dtVdist(q, b);
        // End heights 2 and 6 with distances 1 and 3 give 2 + 4 * 1 / 4 = 3.
        const float total = toA + toB;
        // With both end points at q the weight is 0 / 0: the first end
        // point's height stands.
        *height = total > 0.0F ? a[1] + (b[1] - a[1]) * toA / total : a[1];
        return true;
    }

    // Detail triangle corners below the polygon's vertex count are polygon
    // vertices; the others are the polygon's detail vertices.
    const unsigned int polygonIndex = unsigned(poly - tile->polys);
    // Only ground polygons have a detail mesh, so connections must have returned before this index
    // is used.
    const dtPolyDetail& detail = tile->detailMeshes[polygonIndex];
    bool found = false;
    for (int triangle = 0; triangle < detail.triCount; ++triangle)
    {
        // Each triangle takes four bytes: three corner indices, then edge flags that are not
        // needed here.
        const unsigned char* corners = &tile->detailTris[(size_t(detail.triBase) + size_t(triangle)) * 4];
        const float* vertices[3];
        for (int corner = 0; corner < 3; ++corner)
        {
            if (corners[corner] < poly->vertCount)
                vertices[corner] = VertexOf(*tile, poly->verts[corners[corner]]);
            else
                vertices[corner] =
                    &tile->detailVerts[(size_t(detail.vertBase) + size_t(corners[corner] - poly->vertCount)) * 3];
        }
        float triangleHeight = 0.0F;
        // Containment is tested in x and z only, so the height of q does not matter until the
        // comparison below.
        if (!dtClosestHeightPointTriangle(q, vertices[0], vertices[1], vertices[2], triangleHeight))
            continue;
        // found is tested first because *height holds no candidate until a triangle has matched.
        if (!found || std::fabs(triangleHeight - query.y) < std::fabs(*height - query.y))
            *height = triangleHeight;
        found = true;
    }
    return found;
}

bool HeightMeshQuery::GetTerrainHeight(const Vector3f& query, float* height) const
{
    if (m_TerrainRecords == nullptr || gHeightmapResolver == nullptr)
        return false;
    bool found = false;
    for (const TerrainHeightRecord& record : *m_TerrainRecords)
    {
        const Heightmap* heightmap = gHeightmapResolver(record.terrainData.GetInstanceID());
        float sampled = 0.0F;
        if (heightmap == nullptr || !SampleTerrainHeight(record.position, *heightmap, query, &sampled))
            continue;
        // With the raised point at 8, terrains at 3, 7 and 9 give 7.
        if (sampled < query.y && (!found || sampled > *height))
        {
            *height = sampled;
            found = true;
        }
    }
    return found;
}
