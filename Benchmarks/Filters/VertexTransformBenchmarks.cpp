// The strided vertex transform per vertex beside a plain loop of point and
// vector transforms over the same data; smooth normals per triangle beside
// summing the raw cross products.

#include "Runtime/Filters/Mesh/VertexTransform.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Times two geometry routines, the strided vertex transform and the smooth normal calculation,
// each beside a plain loop. The transform benchmarks share a synthetic vertex buffer and one
// matrix, and differ in which streams they pass and how far apart records lie. The normal
// benchmarks share a small grid. Rates are per vertex for the first group and per triangle for the
// second, so only figures within a group compare.
const int kVertices = 4096;

// Position, normal, colour, uv0, uv1, tangent interleaved: 60 bytes.
struct Source
{
    std::vector<UInt8> bytes;
    int stride = 60;
    Source() : bytes(std::size_t(kVertices) * 60)
    {
        // Fills the whole buffer as floats without regard to the layout, so the colour is just the
        // bits of such a float. The bytes are copied in, which avoids writing floats through a
        // byte pointer.
        for (std::size_t i = 0; i < bytes.size() / 4; ++i)
        {
            const float value = float(i % 97) * 0.25F - 5.0F;
            std::memcpy(bytes.data() + 4 * i, &value, 4);
        }
    }
};

// Turns in the xy plane, scales by about 0.94 and shifts x by 3: the point (1, 0, 0) goes to (3.5,
// 0.8, 0). A normal is turned and scaled but not shifted.
Matrix4x4f BenchMatrix()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.5F;
    m.Get(0, 1) = -0.8F;
    m.Get(1, 0) = 0.8F;
    m.Get(1, 1) = 0.5F;
    m.Get(0, 3) = 3;
    return m;
}

void BM_TransformStrided_XYZN_2(benchmark::State& state)
{
    // Position, normal, uv0: stride 32.
    Source source;
    std::vector<UInt8> out(std::size_t(kVertices) * 32);
    const Matrix4x4f m = BenchMatrix();
    const UInt8* p = source.bytes.data();
    for (auto _ : state)
    {
        // The buffer is read with a stride of 32 although it was sized for 60. That stays in
        // range, 4096 * 32 = 131072 of 245760 bytes, and works because every four bytes hold a
        // usable float.
        TransformVerticesStrided(p, p + 12, nullptr, p + 24, nullptr, nullptr, out.data(), m, kVertices, 32);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_TransformStrided_XYZNT_5(benchmark::State& state)
{
    Source source;
    std::vector<UInt8> out(std::size_t(kVertices) * 60);
    const Matrix4x4f m = BenchMatrix();
    const UInt8* p = source.bytes.data();
    for (auto _ : state)
    {
        // The offsets follow the 60-byte record: a 4-byte colour at 24, two 8-byte uvs at 28 and
        // 36, and a 16-byte tangent at 44. Each must equal the end of the stream before it.
        TransformVerticesStrided(p, p + 12, p + 24, p + 28, p + 36, p + 44, out.data(), m, kVertices, 60);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Raw baseline: MultiplyPoint3 and MultiplyVector3 over the same records.
void BM_Baseline_PointAndVectorLoop(benchmark::State& state)
{
    Source source;
    std::vector<Vector3f> out(std::size_t(kVertices) * 2);
    const Matrix4x4f m = BenchMatrix();
    for (auto _ : state)
    {
        const UInt8* p = source.bytes.data();
        // Steps over whole 60-byte records but uses only the first 24 bytes, so colour, uvs and
        // tangent are neither read nor copied here.
        for (int i = 0; i < kVertices; ++i, p += 60)
        {
            m.MultiplyPoint3(*reinterpret_cast<const Vector3f*>(p), out[2 * i]);
            m.MultiplyVector3(*reinterpret_cast<const Vector3f*>(p + 12), out[2 * i + 1]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// A grid of 64 x 64 vertices, two triangles per cell.
struct Grid
{
    std::vector<Vector3f> positions;
    std::vector<int> triangles;
    Grid()
    {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                positions.push_back(Vector3f(float(x), float((x * y) % 5) * 0.1F, float(y)));
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 63; ++x)
            {
                const int a = y * 64 + x;
                // The two triangles wind the same way, so on flat ground both cross products point
                // along +y and add up instead of cancelling. 63 * 63 cells give 7938 triangles.
                triangles.insert(triangles.end(), {a, a + 64, a + 1, a + 1, a + 64, a + 65});
            }
    }
    int TriangleCount() const { return int(triangles.size() / 3); }
};

void BM_CalculateNormals(benchmark::State& state)
{
    Grid grid;
    std::vector<Vector3f> normals(grid.positions.size());
    for (auto _ : state)
    {
        // The vertex count comes before the triangle count, both as plain ints, so swapping them
        // would still compile.
        CalculateNormals(StrideIterator<Vector3f>(grid.positions.data(), sizeof(Vector3f)), grid.triangles.data(),
                         int(grid.positions.size()), grid.TriangleCount(),
                         StrideIterator<Vector3f>(normals.data(), sizeof(Vector3f)));
        benchmark::DoNotOptimize(normals.data());
    }
    state.SetItemsProcessed(state.iterations() * grid.TriangleCount());
}

// Raw baseline: the cross products added into a zeroed array, no normalising.
void BM_Baseline_RawCrossSums(benchmark::State& state)
{
    Grid grid;
    std::vector<Vector3f> normals(grid.positions.size());
    for (auto _ : state)
    {
        // The sums must start from zero in every pass or they would keep growing; all-zero bytes
        // are 0.0 as a float.
        std::memset(static_cast<void*>(normals.data()), 0, normals.size() * sizeof(Vector3f));
        const int* t = grid.triangles.data();
        for (int i = 0; i < grid.TriangleCount(); ++i, t += 3)
        {
            const Vector3f& a = grid.positions[t[0]];
            // The length of the cross product is twice the triangle's area, so larger triangles
            // weigh more in the sum at each corner.
            const Vector3f n = Cross(grid.positions[t[1]] - a, grid.positions[t[2]] - a);
            normals[t[0]] += n;
            normals[t[1]] += n;
            normals[t[2]] += n;
        }
        benchmark::DoNotOptimize(normals.data());
    }
    // Counts triangles, as the CalculateNormals benchmark does, although the array cleared in each
    // pass is per vertex.
    state.SetItemsProcessed(state.iterations() * grid.TriangleCount());
}

} // namespace

BENCHMARK(BM_TransformStrided_XYZN_2);
BENCHMARK(BM_TransformStrided_XYZNT_5);
BENCHMARK(BM_Baseline_PointAndVectorLoop);
BENCHMARK(BM_CalculateNormals);
BENCHMARK(BM_Baseline_RawCrossSums);
