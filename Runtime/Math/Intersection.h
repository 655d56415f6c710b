#pragma once

// Distance and overlap tests between boxes, spheres and planes. A frustum is
// six planes with inward normals (any order); a box or sphere is culled only
// when it lies wholly on the negative side of one plane. Every overlap test is
// strict: shapes that merely touch do not intersect.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Sphere.h"

class Matrix4x4f;

const int kFrustumPlaneCount = 6;

// Squared distance from point to the box; 0 inside or on the surface.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);

// SqrDistancePointAABB (sphere center, box) < radius^2.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// False as soon as the box lies wholly on the negative side of one plane.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount);
bool IntersectAABBFrustum(const AABB& box, const Plane* frustum);

// False as soon as the sphere lies wholly on the negative side of one plane.
bool IntersectSpherePlanes(const Vector3f& center, float radius, const Plane* planes, int planeCount);
bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane* frustum);

// True when the boxes overlap on all three axes: |b.center - a.center| <
// a.extent + b.extent on each.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

// The eight corners of the cube -1 ... 1 carried through m with the perspective
// divide, in the order (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1), (-1,-1,1),
// (1,-1,1), (1,1,1), (-1,1,1). With m the inverse of projection * view the
// first four lie on the near plane, the last four on the far plane. A corner
// with |w| not above 0.0000001 comes out as the zero vector.
void GetFrustumPoints(const Matrix4x4f& m, Vector3f* out);
