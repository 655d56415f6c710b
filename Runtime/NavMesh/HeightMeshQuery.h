#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ForeignPPtr.h"

#include <vector>

class dtNavMeshQuery;
class Heightmap;

inline constexpr char kTerrainDataPPtrName[] = "PPtr<TerrainData>";
// The terrain data (class 156): no class of this engine, so a reference is
// kept by its instance ID only.
typedef Orvex::ForeignPPtr<kTerrainDataPPtrName> TerrainDataPPtr;

// One terrain that heights may come from, as the navigation-mesh asset lists
// them (16 bytes): the terrain's world position and its data.
struct TerrainHeightRecord
{
    Vector3f position;
    TerrainDataPPtr terrainData;
};
typedef std::vector<TerrainHeightRecord> TerrainHeightRecords;

// Places positions exactly on the baked detail mesh or on terrains: the
// crowd manager applies it where the crowd's positions leave the navigation
// library (an agent's written-back position and the placed destination).
// Neither the navigation query nor the records are owned.
class HeightMeshQuery
{
public:
    // The heightmap of a terrain data reference, or null. Terrain data has no
    // class in this engine, so without a resolver (the default) no reference
    // resolves; tests install one.
    typedef const Heightmap* (*HeightmapResolver)(InstanceID terrainData);

    HeightMeshQuery() = default;

    void SetNavMeshQuery(const dtNavMeshQuery* query) { m_NavMeshQuery = query; }
    const dtNavMeshQuery* GetNavMeshQuery() const { return m_NavMeshQuery; }
    // Null or empty: no terrain.
    void SetTerrainRecords(const TerrainHeightRecords* records) { m_TerrainRecords = records; }
    const TerrainHeightRecords* GetTerrainRecords() const { return m_TerrainRecords; }
    // World units added to the query position's height before sampling.
    void SetVerticalOffset(float offset) { m_VerticalOffset = offset; }
    float GetVerticalOffset() const { return m_VerticalOffset; }

    // The height at position for the polygon: q is position raised by the
    // vertical offset; the mesh height is the polygon's detail triangle
    // height closest to q's (ground polygons) or the point between the two
    // end points (off-mesh connections, weighted by the distances to q); the
    // terrain height is the highest terrain sample strictly below q. The mesh
    // height wins when it is strictly closer to q's height. Answers the
    // library's success status, or its failure status with *height set to
    // position.y when neither was found.
    UInt32 GetHeight(UInt32 polygonReference, const Vector3f& position, float* height) const;

    // Installs a resolver (null: none) and returns the one before.
    static HeightmapResolver SetHeightmapResolver(HeightmapResolver resolver);

private:
    bool GetMeshHeight(UInt32 polygonReference, const Vector3f& query, float* height) const;
    bool GetTerrainHeight(const Vector3f& query, float* height) const;

    const dtNavMeshQuery* m_NavMeshQuery = nullptr;
    const TerrainHeightRecords* m_TerrainRecords = nullptr;
    float m_VerticalOffset = 0.0F;
};

// The height of one terrain at position's x and z: false outside the
// heightmap (u or v outside 0 ... 1, or not a number) or for a heightmap that
// cannot be sampled; else record.y plus the interpolated heightmap height.
bool SampleTerrainHeight(const Vector3f& terrainPosition, const Heightmap& heightmap, const Vector3f& position,
                         float* height);
