#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct GfxDeviceStats;

// The vertices an OpenGL ES device gathers between ImmediateBegin and
// ImmediateEnd, and the vertex being built. Vertex is the device's layout as
// GL reads it: position[3] and normal[3] floats, color[4] bytes (R, G, B, A)
// and texture coordinates; value-initialised, it is all zero.
template <class Vertex> struct ImmediateBatchGLES
{
    std::vector<Vertex> vertices;
    Vertex current = {};
    // A GfxPrimitiveType: 0 triangles, 1 triangle strip, 2 quads, 3 lines.
    int type = kPrimitiveTriangles;
    // Quad q (vertices 4q to 4q + 3) as the triangles 4q + 1, 4q + 2, 4q and
    // 4q + 2, 4q + 3, 4q (MakeQuadIndicesGLES).
    std::vector<uint16_t> quadIndices;

    void Begin(int primitiveType)
    {
        type = primitiveType;
        vertices.clear();
    }
    void SetNormal(float x, float y, float z)
    {
        current.normal[0] = x;
        current.normal[1] = y;
        current.normal[2] = z;
    }
    // Each component clamped to [0, 1], scaled to 255 and truncated.
    void SetColor(float r, float g, float b, float a)
    {
        const float values[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i)
            current.color[i] = static_cast<uint8_t>(std::clamp(values[i], 0.0F, 1.0F) * 255.0F);
    }
    // Whether the batch is to be drawn before the next vertex: more than
    // limit vertices, ending on a whole triangle (quad, for the other types).
    bool IsFull(size_t limit) const
    {
        const size_t count = vertices.size();
        return count > limit && count % (type == kPrimitiveTriangles ? 3 : 4) == 0;
    }
    // The vertex being built at (x, y, z), appended.
    void Append(float x, float y, float z)
    {
        current.position[0] = x;
        current.position[1] = y;
        current.position[2] = z;
        vertices.push_back(current);
    }
};

// The quad index table of count indices (count / 6 quads).
std::vector<uint16_t> MakeQuadIndicesGLES(int count);

// The draw that ends an immediate-mode batch on both OpenGL ES devices, from
// the vertex arrays the device set up: count vertices of the primitive type
// (0 triangles, 1 triangle strip, 2 quads, 3 lines), quads as two triangles
// each through the quad index table at quadIndices (an offset into the bound
// element buffer, or client memory). One draw call with its triangles goes
// into stats; an unknown type draws and counts nothing.
void DrawImmediateGLES(int type, int count, const void* quadIndices, GfxDeviceStats& stats);
