#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

class Collider;

// One ray hit, laid out as scripts receive it: 40 bytes of values, then the
// hit collider (its address here; its wrapper in a script array). With
// 8-byte pointers the record is 48 bytes, the collider last.
struct RaycastHit
{
    // World position and surface normal at the hit.
    Vector3f point;
    Vector3f normal;
    // The hit triangle of a triangle-mesh collider, else 0.
    UInt32 faceID = 0;
    // Along the ray from its origin: point = origin + distance x direction.
    float distance = 0.0F;
    // Barycentric coordinates of the point in the hit triangle, else 0.
    Vector2f uv;
    Collider* collider = nullptr;
};

static_assert(offsetof(RaycastHit, point) == 0, "RaycastHit::point");
static_assert(offsetof(RaycastHit, normal) == 12, "RaycastHit::normal");
static_assert(offsetof(RaycastHit, faceID) == 24, "RaycastHit::faceID");
static_assert(offsetof(RaycastHit, distance) == 28, "RaycastHit::distance");
static_assert(offsetof(RaycastHit, uv) == 32, "RaycastHit::uv");
static_assert(offsetof(RaycastHit, collider) == 40 && sizeof(RaycastHit) == 40 + sizeof(Collider*),
              "RaycastHit: 40 bytes of values, then the collider");
