#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/AABB.h"

// The largest index a mesh's 16-bit index buffer holds.
inline constexpr UInt32 kMaxMeshIndex = 0xFFFF;

// One drawable range of a mesh's 16-bit index buffer.
struct SubMesh
{
    // Byte offset of the first index (even).
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    // 0: a triangle list; any other value: one triangle strip.
    UInt32 isTriStrip = 0;
    UInt32 triangleCount = 0;
    // The smallest index used, and largest - smallest + 1 (0 without indices).
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    AABB localAABB;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
    static const char* GetTypeString() { return "SubMesh"; }
};
