#pragma once

// Unit cubes (edges from -0.5 to 0.5) made as mesh assets, for tests,
// benchmarks and fuzz targets that need a small mesh of their own.

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector3.h"

#include <iterator>

// Eight corners with normals pointing out of them and 16-bit list indices:
// what drawing paths (mesh particles, mesh emitters) read.
inline Mesh* MakeDrawableCubeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    Vector3f positions[8];
    Vector3f normals[8];
    for (int i = 0; i < 8; ++i)
    {
        positions[i] = Vector3f(i & 1 ? 0.5F : -0.5F, i & 2 ? 0.5F : -0.5F, i & 4 ? 0.5F : -0.5F);
        normals[i] = positions[i] * 2.0F;
    }
    mesh->SetVertices(positions, 8);
    mesh->SetNormals(normals, 8);
    const UInt16 indices[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh->SetSubMeshCount(1);
    mesh->SetSubMeshIndices16(indices, 36, 0, false);
    return mesh;
}

// The collision cube's corner index (bit 0: x, bit 1: y, bit 2: z at +0.5)
// and its twelve triangles over those corners, for benchmarks that hand the
// same cube to the physics library directly.
inline Vector3f CollisionCubeCorner(int index)
{
    return Vector3f((index & 1) - 0.5F, ((index >> 1) & 1) - 0.5F, ((index >> 2) & 1) - 0.5F);
}
inline constexpr UInt32 kCollisionCubeTriangles[] = {0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3, 0, 4, 5, 0, 5, 1,
                                                     2, 3, 7, 2, 7, 6, 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5};

// Positions only, set as triangles with their bounds: what mesh colliders cook.
inline Mesh* MakeCollisionCubeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    Vector3f corners[8];
    for (int index = 0; index < 8; ++index)
        corners[index] = CollisionCubeCorner(index);
    mesh->SetVertices(corners, 8);
    mesh->SetSubMeshTriangles(kCollisionCubeTriangles, int(std::size(kCollisionCubeTriangles)), 0, false);
    mesh->RecalculateBounds();
    return mesh;
}
