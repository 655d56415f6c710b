#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

// A renderer's world placement and bounds as culling and the render loops use
// them; copied verbatim into every visible-node entry.
struct TransformInfo
{
    // Local-to-world, column-major. For a non-uniformly scaled renderer the
    // world rotation-and-translation only: its scale is already carried into
    // localAABB.
    Matrix4x4f worldMatrix;
    // World-space bounds.
    AABB worldAABB;
    // Bounds in the space worldMatrix maps from.
    AABB localAABB;
    // 1 / the uniform world scale; 1 when unscaled or non-uniformly scaled.
    float invScale = 1.0F;
    // The TransformType bits of the renderer's transform chain.
    UInt32 transformType = 0;
};
