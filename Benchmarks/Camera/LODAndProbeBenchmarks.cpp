// LOD selection over 10 000 registered groups beside the raw baseline of the
// same run: a bare loop of the same squared distances and comparisons over
// a plain array. Light-probe lookups of objects moving slowly through about
// 1 000 cells beside as many inner-cell weight evaluations on known cells.
// Reported: the ratio of the two times of each pair.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupRegistry.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Camera/LightProbesTestSupport.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace
{
// Both benchmarks build their scene untimed, run the engine's path in the library's iteration
// loop, then run the baseline for as many passes. The order matters: the pass count, and for the
// probes the cell indices too, are known only once the engine's loop has ended. Both loops are
// timed by hand through this helper, because the library times its own loop only and the ratio
// needs both times.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What selection reads of one group, laid out plainly.
struct PlainGroup
{
    Vector3f point;
    // Already squared, unlike the entries of distances, which the baseline squares as it compares.
    float maxDistanceSqr;
    float distances[8];
    // Number of entries of distances in use. Above 8 the level loop would read past the array.
    int count;
};

// The argument is the number of groups and must be above zero, since the sampled mask index is a
// remainder by it.
void BM_CalculateLODMasks(benchmark::State& state)
{
    const int count = int(state.range(0));
    SceneTestBase fixture;
    // Smallest square grid that holds all groups: 10 000 give a side of 100, so with a spacing of
    // 3 the positions run from 0 to 297 on x and z.
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int index = 0; index < count; ++index)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Group");
        fixture.Track(gameObject);
        GetTransform(*gameObject).SetPosition(Vector3f(float(index % side) * 3.0F, 0.0F, float(index / side) * 3.0F));
        LODGroup* group =
            static_cast<LODGroup*>(AddComponentUnchecked(*gameObject, kClassIDLODGroup, nullptr, nullptr));
        group->Reset();
        group->ResetFull();
        group->SetScreenRelativeTransitionHeight(0.05F);
        group->AfterLoad(kAfterLoadInstantiateOrCode);
    }
    LODGroupRegistry& registry = *GetLODGroupRegistryPtr();
    CullingParameters params;
    // Over the middle of the grid, 2 units up. With 10 000 groups this is (150, 2, 150), and the
    // distances spread from 2 to about 212.
    params.lodPosition = Vector3f(float(side) * 1.5F, 2.0F, float(side) * 1.5F);
    params.lodFieldOfView = 60.0F;

    unsigned selected = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        const UInt8* masks = registry.CalculateLODMasks(params);
        // Group records start at index 1, so slot 0 is passed over: 10 000 groups give indices 1
        // to 10 000. The running sum chooses the next slot, which makes each pass depend on the
        // masks read before it.
        selected += masks[1 + (selected % unsigned(count))];
        benchmark::ClobberMemory();
    }
    const double registrySeconds = SecondsSince(start);

    // Copied between the two timed stretches, so that neither time includes it.
    std::vector<PlainGroup> plain;
    for (int index = 1; index < registry.GetGroupCount(); ++index)
    {
        const LODGroupRecord& record = registry.GetRecord(index);
        PlainGroup group{record.worldReferencePoint, record.maxDistanceSqr, {}, record.lodCount};
        std::copy(record.distances, record.distances + 8, group.distances);
        plain.push_back(group);
    }
    std::vector<UInt8> masks(plain.size());
    // Twice the tangent of half the 60 degree field of view set above, about 1.155. It is applied
    // squared, as a factor of about 1.333: a group 2 units away has a squared distance of 4,
    // compared as 5.33. Changing the field of view means changing the 30 here too.
    const float scale = 2.0F * std::tan(30.0F * 3.14159265F / 180.0F);
    const auto baselineStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        for (size_t index = 0; index < plain.size(); ++index)
        {
            const PlainGroup& group = plain[index];
            const float distanceSqr = SqrMagnitude(params.lodPosition - group.point) * scale * scale;
            UInt8 mask = 0;
            // Beyond the group's limit the mask stays 0, meaning no level, and the level loop is
            // skipped.
            if (distanceSqr <= group.maxDistanceSqr)
            {
                for (int level = 0; level < group.count; ++level)
                {
                    // The first level whose distance lies strictly beyond the group wins, so at
                    // most one bit is set: level 2 gives mask 4. If none matches, the mask stays
                    // 0.
                    if (distanceSqr < group.distances[level] * group.distances[level])
                    {
                        mask = UInt8(1u << level);
                        break;
                    }
                }
            }
            masks[index] = mask;
        }
        benchmark::ClobberMemory();
    }
    const double baselineSeconds = SecondsSince(baselineStart);
    benchmark::DoNotOptimize(selected);
    state.counters["baseline_ns_per_pass"] = baselineSeconds * 1e9 / double(state.iterations());
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? registrySeconds / baselineSeconds : 0.0;
}

// A grid of cubes each cut into six tetrahedra along the main diagonal (the
// cuts of neighbouring cubes meet). Faces on the grid's boundary lead back
// to their own cell: the objects stay inside.
LightProbes MakeGridProbes(int cubesX, int cubesY, int cubesZ)
{
    // x runs fastest, then y, then z, matching the order in which the loops below push the
    // positions. In a 6 x 6 x 5 grid, (1, 2, 3) is (3 * 7 + 2) * 7 + 1 = 162.
    auto probeIndex = [&](int x, int y, int z) { return (z * (cubesY + 1) + y) * (cubesX + 1) + x; };
    std::vector<Vector3f> positions;
    for (int z = 0; z <= cubesZ; ++z)
        for (int y = 0; y <= cubesY; ++y)
            for (int x = 0; x <= cubesX; ++x)
                positions.push_back(Vector3f(float(x), float(y), float(z)));
    // The six orders in which the three axes can be stepped. Each order walks the cube's edges
    // from its lowest corner to the opposite one and yields one tetrahedron: {1, 0, 2} visits
    // (0,0,0), (0,1,0), (1,1,0) and (1,1,1).
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::array<int, 4>> tetrahedra;
    for (int z = 0; z < cubesZ; ++z)
        for (int y = 0; y < cubesY; ++y)
            for (int x = 0; x < cubesX; ++x)
                for (const auto& order : orders)
                {
                    int corner[3] = {x, y, z};
                    std::array<int, 4> tetrahedron{};
                    tetrahedron[0] = probeIndex(corner[0], corner[1], corner[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++corner[order[step]];
                        tetrahedron[size_t(step + 1)] = probeIndex(corner[0], corner[1], corner[2]);
                    }
                    tetrahedra.push_back(tetrahedron);
                }
    // Neighbours through the faces shared by two tetrahedra.
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    for (size_t cell = 0; cell < tetrahedra.size(); ++cell)
        for (int opposite = 0; opposite < 4; ++opposite)
        {
            std::array<int, 3> face{};
            int used = 0;
            for (int corner = 0; corner < 4; ++corner)
                if (corner != opposite)
                    face[size_t(used++)] = tetrahedra[cell][size_t(corner)];
            // Sorted, so that two tetrahedra listing the same three probes in different orders
            // arrive at the same map key.
            std::sort(face.begin(), face.end());
            faces[face].push_back({int(cell), opposite});
        }
    std::vector<std::array<int, 4>> neighbours(tetrahedra.size());
    // Start with every face leading back to its own cell. Faces found only once, on the boundary,
    // keep this value.
    for (size_t cell = 0; cell < tetrahedra.size(); ++cell)
        neighbours[cell] = {int(cell), int(cell), int(cell), int(cell)};
    for (const auto& [face, sides] : faces)
        if (sides.size() == 2)
        {
            // Slot i of a cell names the cell across the face opposite its corner i, so each side
            // is written at its own opposite corner.
            neighbours[size_t(sides[0].first)][size_t(sides[0].second)] = sides[1].first;
            neighbours[size_t(sides[1].first)][size_t(sides[1].second)] = sides[0].first;
        }
    std::vector<ProbeCell> cells;
    for (size_t cell = 0; cell < tetrahedra.size(); ++cell)
        cells.push_back(ProbeMeshBuilder::MakeInnerCell(positions, tetrahedra[cell], neighbours[cell]));
    LightProbes probes;
    // One block of coefficients per probe, in the order of positions. All values are equal, so the
    // interpolated result says nothing about which cell was found.
    std::vector<float> coefficients(positions.size() * LightProbes::kCoefficientCount, 0.5F);
    std::vector<Vector3f> rays(positions.size(), Vector3f(0, 0, 1));
    probes.SetData(positions, coefficients, rays, cells);
    return probes;
}

void BM_ProbeLookupOfMovingObjects(benchmark::State& state)
{
    // 6 x 6 x 5 cubes: 1 080 cells.
    const LightProbes probes = MakeGridProbes(6, 6, 5);
    SceneTestBase fixture;
    constexpr int kObjects = 16;
    std::vector<TestRenderer*> renderers;
    for (int index = 0; index < kObjects; ++index)
        renderers.push_back(fixture.Place("Lit", Vector3f(0, 0, 0)).renderer);
    // Each object circles slowly inside the grid: a few hundredths of a cell
    // per lookup.
    auto positionAt = [](int object, long frame)
    {
        const float angle = float(frame) * 0.01F + float(object);
        // Stays inside the grid: x and y lie between 0.5 and 5.5 of 6, z between 0.3 and 4.2 of 5.
        // Objects 14 and 15 share the heights of 0 and 1 but start at other angles.
        return Vector3f(3.0F + 2.5F * std::cos(angle), 3.0F + 2.5F * std::sin(angle), 0.3F + 0.3F * float(object % 14));
    };
    float sh[LightProbes::kCoefficientCount];
    long frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int object = 0; object < kObjects; ++object)
            LightProbes::InterpolateAt(probes, positionAt(object, frame), -1, renderers[size_t(object)], sh);
        // Counts the timed frames. The baseline replays frames 0 to frame - 1 with the same
        // positions.
        ++frame;
        benchmark::ClobberMemory();
    }
    const double lookupSeconds = SecondsSince(start);
    benchmark::DoNotOptimize(sh);

    // The baseline: the weights of the cell each object is known to be in.
    std::vector<int> known(kObjects);
    // Read after the timed lookups, which leave the cell index on the renderer. It is the cell of
    // the last frame, and the baseline keeps it for all passes, so no search is part of its time.
    for (int object = 0; object < kObjects; ++object)
        known[size_t(object)] = renderers[size_t(object)]->GetLastLightProbeTetIndex();
    float weights[4] = {};
    float sink = 0.0F;
    const auto baselineStart = std::chrono::steady_clock::now();
    for (long pass = 0; pass < frame; ++pass)
    {
        for (int object = 0; object < kObjects; ++object)
        {
            probes.GetCells()[size_t(known[size_t(object)])].InnerWeights(probes, positionAt(object, pass), weights);
            // Summed and handed to DoNotOptimize below, so that the compiler can't drop the weight
            // evaluations as unused.
            sink += weights[0];
        }
        benchmark::ClobberMemory();
    }
    const double baselineSeconds = SecondsSince(baselineStart);
    benchmark::DoNotOptimize(sink);
    state.counters["cells"] = double(probes.GetCells().size());
    state.counters["baseline_ns_per_frame"] = baselineSeconds * 1e9 / double(frame);
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? lookupSeconds / baselineSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_CalculateLODMasks)->Arg(10000)->Unit(benchmark::kMicrosecond);
// Takes no argument: the grid size and the object count are fixed inside the function.
BENCHMARK(BM_ProbeLookupOfMovingObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
