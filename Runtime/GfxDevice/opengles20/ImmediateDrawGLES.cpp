/*
 * Builds the index table that splits quads into triangle pairs and issues the draw for a gathered
 * immediate-mode batch. Quad draws read that table, so it must hold at least six indices for every
 * four vertices drawn.
 */
#include "Runtime/GfxDevice/opengles20/ImmediateDrawGLES.h"

#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint16_t> MakeQuadIndicesGLES(int count)
{
    // A negative count gives an empty table. Entries past the last whole quad stay 0: a count of 8
    // fills six and leaves two.
    std::vector<uint16_t> indices(static_cast<size_t>(std::max(count, 0)));
    for (int quad = 0; quad < count / 6; ++quad)
    {
        const int first = quad * 4;
        const int corners[6] = {first + 1, first + 2, first, first + 2, first + 3, first};
        for (int i = 0; i < 6; ++i)
            indices[static_cast<size_t>(quad * 6 + i)] = static_cast<uint16_t>(corners[i]);
    }
    return indices;
}

void DrawImmediateGLES(int type, int count, const void* quadIndices, GfxDeviceStats& stats)
{
    const GlesApi& gl = GetGlesApi();
    int triangles = -1;
    switch (type)
    {
    case kPrimitiveTriangles:
        gl.DrawArrays(GL_TRIANGLES, 0, count);
        triangles = count / 3;
        break;
    case kPrimitiveTriangleStripDeprecated:
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, count);
        triangles = count - 2;
        break;
    case kPrimitiveQuads:
        // Here count is vertices, not indices: 8 vertices are 2 quads, so 12 indices and 4
        // triangles.
        gl.DrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, quadIndices);
        triangles = count / 2;
        break;
    case kPrimitiveLines:
        gl.DrawArrays(GL_LINES, 0, count);
        triangles = count / 2;
        break;
    default:
        break;
    }
    if (triangles >= 0)
        stats.AddDrawCall(triangles, count, 0, false, 0);
}
