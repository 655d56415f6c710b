// The crowd step and the height query on the baked test level, each beside
// the navigation library doing the same work without the engine's layer.

#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
const float kFrame = 1.0F / 30.0F;
// Four agents crossing the plane along x, back and forth, clear of the box.
const float kLanes[4] = {-8.0F, -6.0F, 6.0F, 8.0F};
const float kCrossingX = 8.0F;

float TargetX(int lane, int frame)
{
    // Every 150 frames (5 s, at 3.5 units a second most of the 16 units) the
    // agents turn back.
    const bool outward = (frame / 150) % 2 == 0;
    return (lane % 2 == 0) == outward ? kCrossingX : -kCrossingX;
}

// Rotation about Y toward the velocity, as the write-back sets it.
Quaternionf HeadingOf(const float* velocity)
{
    return AxisAngleToQuaternion(Vector3f::yAxis, std::atan2(velocity[0], velocity[2]));
}

struct CrowdScene
{
    CrowdScene()
    {
        CrowdManager::Create();
        GetCrowdManager()->SetNavMesh(mesh.Get(), nullptr, false);
        time.Frame(kFrame);
        for (int lane = 0; lane < 4; ++lane)
        {
            agents.push_back(
                &MakeAgentObject(Vector3f(-kCrossingX * (lane % 2 == 0 ? 1.0F : -1.0F), 0.0F, kLanes[lane])));
            agents.back()->AddToCrowd();
        }
    }
    ~CrowdScene()
    {
        for (TestAgentOwner* agent : agents)
            DestroyAgentObject(*agent);
        CrowdManager::Destroy();
    }

    // First: the time manager below is an engine object.
    bool classesInitialized = (InitializeNavMeshTestClasses(), true);
    TestNavMesh mesh{BakeTestTile()};
    TestGameTime time;
    std::vector<TestAgentOwner*> agents;
};

void BM_UpdateNavMeshAgents(benchmark::State& state)
{
    CrowdScene scene;
    int frame = 0;
    for (auto _ : state)
    {
        if (frame % 150 == 0)
        {
            for (int lane = 0; lane < 4; ++lane)
                scene.agents[size_t(lane)]->GetNavMeshAgentState().SetDestination(
                    Vector3f(TargetX(lane, frame), 0.0F, kLanes[lane]));
        }
        GetCrowdManager()->UpdateNavMeshAgents();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateNavMeshAgents);

// The baseline: the library's crowd update and the same Transform writes
// (position, then rotation) for the same four agents.
void BM_CrowdUpdateRaw(benchmark::State& state)
{
    CrowdScene scene;
    dtCrowd& crowd = *GetCrowdManager()->GetCrowd();
    const dtNavMeshQuery& query = *crowd.getNavMeshQuery();
    int frame = 0;
    for (auto _ : state)
    {
        if (frame % 150 == 0)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                const float target[3] = {TargetX(lane, frame), 0.0F, kLanes[lane]};
                dtPolyRef reference = 0;
                float nearest[3];
                query.findNearestPoly(target, crowd.getQueryExtents(), crowd.getFilter(0), &reference, nearest);
                crowd.requestMoveTarget(scene.agents[size_t(lane)]->GetNavMeshAgentState().GetCrowdIndex(), reference,
                                        nearest);
            }
        }
        crowd.update(kFrame, nullptr);
        for (TestAgentOwner* agent : scene.agents)
        {
            const dtCrowdAgent& crowdAgent = *crowd.getAgent(agent->GetNavMeshAgentState().GetCrowdIndex());
            Transform& transform = agent->GetAgentTransform();
            transform.SetPosition(Vector3f(crowdAgent.npos[0], crowdAgent.npos[1], crowdAgent.npos[2]));
            transform.SetRotation(HeadingOf(crowdAgent.vel));
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrowdUpdateRaw);

// 10 000 points on the plane with their polygons.
struct HeightPoints
{
    HeightPoints()
    {
        InitializeNavMeshTestClasses();
        query->init(mesh.Get(), 256);
        heights.SetNavMeshQuery(query);
        std::mt19937 random(74);
        std::uniform_real_distribution<float> coordinate(-9.5F, 9.5F);
        const float extents[3] = {0.5F, 1.0F, 0.5F};
        dtQueryFilter filter;
        while (points.size() < 10000)
        {
            Vector3f point(coordinate(random), 0.0F, coordinate(random));
            dtPolyRef reference = 0;
            float nearest[3];
            query->findNearestPoly(&point.x, extents, &filter, &reference, nearest);
            if (reference == 0)
                continue;
            points.push_back(point);
            references.push_back(reference);
        }
    }
    ~HeightPoints() { dtFreeNavMeshQuery(query); }

    TestNavMesh mesh{BakeTestTile()};
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    HeightMeshQuery heights;
    std::vector<Vector3f> points;
    std::vector<dtPolyRef> references;
};

void BM_HeightMeshQueryGetHeight(benchmark::State& state)
{
    HeightPoints scene;
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (size_t index = 0; index < scene.points.size(); ++index)
        {
            float height = 0.0F;
            scene.heights.GetHeight(scene.references[index], scene.points[index], &height);
            sum += height;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.points.size()));
}
BENCHMARK(BM_HeightMeshQueryGetHeight);

// The baseline: the library's own height lookup on the same points.
void BM_GetPolyHeightRaw(benchmark::State& state)
{
    HeightPoints scene;
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (size_t index = 0; index < scene.points.size(); ++index)
        {
            float height = 0.0F;
            scene.query->getPolyHeight(scene.references[index], &scene.points[index].x, &height);
            sum += height;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.points.size()));
}
BENCHMARK(BM_GetPolyHeightRaw);
} // namespace

BENCHMARK_MAIN();
