#pragma once

// The meshes of the dynamic batching benchmarks: 100 instances of one mesh of
// 24 vertices (position, normal, one uv: 32 bytes, one interleaved stream, as
// meshes hand them over) and 36 list indices, under 100 matrices that place
// them in a 10 × 10 grid over clip space.

#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

struct BatchingBenchmarkMeshes
{
    static constexpr int kMeshes = 100;
    static constexpr int kVertices = 24;
    static constexpr int kIndices = 36;
    static constexpr int kStride = 32;
    static constexpr UInt32 kMask =
        (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal) | (1U << kShaderChannelTexCoord0);

    BatchingBenchmarkMeshes() : vertices(size_t(kStride) * kVertices), indices(kIndices), matrices(kMeshes)
    {
        // Points of the unit square, normal +z, uv = position.
        float* v = reinterpret_cast<float*>(vertices.data());
        for (int i = 0; i < kVertices; ++i, v += kStride / 4)
        {
            v[0] = float(i % 5) * 0.25F;
            v[1] = float(i / 5) * 0.2F;
            v[2] = 0.0F;
            v[3] = 0.0F;
            v[4] = 0.0F;
            v[5] = 1.0F;
            v[6] = v[0];
            v[7] = v[1];
        }
        for (int i = 0; i < kIndices; ++i)
            indices[size_t(i)] = UInt16((i * 7) % kVertices);
        const int offsets[] = {0, 12, 24};
        const int channels[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0};
        for (int i = 0; i < 3; ++i)
        {
            data.channels[channels[i]].data = vertices.data() + offsets[i];
            data.channels[channels[i]].stride = kStride;
        }
        data.vertexCount = kVertices;
        indexData.indices = indices.data();
        indexData.count = kIndices;
        for (int m = 0; m < kMeshes; ++m)
        {
            Matrix4x4f& matrix = matrices[size_t(m)];
            matrix.Get(0, 0) = 0.15F;
            matrix.Get(1, 1) = 0.15F;
            matrix.Get(0, 3) = -1.0F + float(m % 10) * 0.2F;
            matrix.Get(1, 3) = -1.0F + float(m / 10) * 0.2F;
        }
    }

    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    std::vector<Matrix4x4f> matrices;
    VertexBufferData data;
    IndexBufferData indexData;
};
