#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class PhysicsSDK;
struct NxCCDSkeleton;

// The coarse closed meshes the primitive colliders give their bodies for
// continuous collision, built from the unscaled parameters times s.
struct PrimitiveSkeleton
{
    std::vector<Vector3f> vertices;
    // Three vertex indices a triangle.
    std::vector<UInt32> indices;
};

// 8 corners of the box of half sizes s x size / 2, moved by the centre.
PrimitiveSkeleton MakeBoxSkeleton(const Vector3f& size, const Vector3f& center, float s);
// 6 tips at s x radius, moved by the centre.
PrimitiveSkeleton MakeSphereSkeleton(float radius, const Vector3f& center, float s);
// 10 points along Y (radius s x radius, half shaft s x height / 2), neither
// moved by the centre nor turned by the direction.
PrimitiveSkeleton MakeCapsuleSkeleton(float radius, float height, float s);
// The kit skeleton of the mesh (12-byte strides, flags 0), or null.
NxCCDSkeleton* CreateSkeleton(PhysicsSDK& kit, const PrimitiveSkeleton& skeleton);
