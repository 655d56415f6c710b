#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>

class dtNavMesh;

// The one gate in front of the navigation library for tile data. Tiled mesh
// data arrives with assets, and assets can come from downloaded bundles; the
// library checks a tile's magic number and version and then trusts its counts,
// offsets and indices. CheckNavMeshTileData checks them against the bytes
// there are and against each other, in 64-bit arithmetic:
// - the data starts on a 4-byte boundary and holds a header;
// - the magic number and the version (first);
// - no count is negative, and the data holds every section the counts imply
//   (each section aligned to 4 bytes);
// - at least one link;
// - the off-mesh base and count lie within the polygons;
// - polygon vertex counts within the library's maximum, vertex indices below
//   the vertex count, internal neighbours within the polygons;
// - an internal neighbour is a ground polygon that shares the edge and names
//   the polygon back through it;
// - off-mesh connection polygons lie in the off-mesh range and have two
//   vertices; each off-mesh connection names such a polygon;
// - every other polygon has a detail mesh whose vertex and triangle ranges
//   lie inside the detail arrays, with at least one triangle and one edge on
//   the polygon's boundary, and whose triangles name vertices of the
//   polygon or of its detail vertices;
// - bounding-volume leaves name polygons, and escape offsets land inside the
//   node array or just past its end;
// - vertex coordinates, end points, bounds and agent sizes are finite and
//   within 1e9 world units of the origin;
// - the bounds are ordered and at least the agent radius wide in x and z;
// - the agent radius is positive, and the crowd grid it sizes neither
//   underflows nor overflows.
// A refused tile is logged as one error naming the check that failed.
bool CheckNavMeshTileData(const unsigned char* data, std::size_t dataSize);

// The library's statuses as the engine passes them on (its status words).
enum NavMeshStatus : UInt32
{
    kNavMeshStatusSuccess = 1u << 30,
    kNavMeshStatusFailure = 1u << 31,
    // Added to a failure: a parameter, here the tile data, was invalid.
    kNavMeshStatusInvalidParam = 1u << 3,
};

// The library's single-tile initialisation and tile addition, each behind
// CheckNavMeshTileData; every caller in the engine goes through these. A
// refused tile answers failure with the invalid-parameter detail and is not
// handed to the library (the caller keeps the data). AddNavMeshTile also
// refuses a tile with more polygons than the mesh's parameters allow per
// tile. flags, lastReference and result are the library's.
UInt32 InitNavMeshWithTile(dtNavMesh& mesh, unsigned char* data, int dataSize, int flags);
UInt32 AddNavMeshTile(dtNavMesh& mesh, unsigned char* data, int dataSize, int flags, UInt32 lastReference,
                      UInt32* result);
