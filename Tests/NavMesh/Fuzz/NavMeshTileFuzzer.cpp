// The first byte picks the form; bit 0 of it:
// - clear: the rest is one tile of navigation-mesh data. It goes through the
//   tile check; an accepted tile becomes a mesh, the crowd is set up on it
//   (bit 1 of the first byte: the height-mesh flag; bit 2: one terrain
//   record with a small heightmap), the height query is asked for every
//   polygon at each of its vertices and at its centre, and one agent placed
//   on the first polygon with the tile's agent radius is sent to the last one
//   and stepped through one crowd update.
// - set: the rest is the stored form of the navigation layers followed by the
//   stored form of the navigation settings, split where the next two bytes
//   (little-endian) say; each is read into a new manager, which then runs
//   AfterLoad as a loaded object and is written again.
// A crash, hang, leak or sanitizer report is a fault; a damaged tile must be
// refused with one log line and never reach the library.

#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/NavMeshTileCheck.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void IgnoreLog(std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

struct Environment
{
    Environment()
    {
        InitializeNavMeshTestClasses();
        SetLogPreprocessCallback(&IgnoreLog);
        CrowdManager::Create();
        time = new TestGameTime();
        heightmaps = new TestHeightmaps();
        heightmaps->Add(2, Heightmap({0, 100, 200, 300, 400, 500, 600, 700, 800}, 3, 3, Vector3f(4.0F, 10.0F, 4.0F)));
    }

    TestGameTime* time;
    TestHeightmaps* heightmaps;
};

Environment& GetEnvironment()
{
    static Environment* environment = new Environment();
    return *environment;
}

Vector3f PolygonCentre(const dtMeshTile& tile, const dtPoly& poly)
{
    Vector3f centre;
    for (int corner = 0; corner < poly.vertCount; ++corner)
    {
        const float* vertex = &tile.verts[size_t(poly.verts[corner]) * 3];
        centre += Vector3f(vertex[0], vertex[1], vertex[2]);
    }
    if (poly.vertCount > 0)
        centre /= float(poly.vertCount);
    return centre;
}

void RunTile(const uint8_t* data, size_t size, uint8_t options)
{
    // The library reads the tile in place: a copy on a 4-byte boundary.
    std::vector<unsigned char> tile(data, data + size);
    TestNavMesh mesh(std::move(tile));
    if (mesh.Get() == nullptr)
        return;

    const TerrainHeightRecords records = {TerrainHeightRecord{Vector3f(-4.0F, 0.0F, -4.0F), TerrainDataPPtr{2}}};
    CrowdManager& crowd = *GetCrowdManager();
    crowd.SetNavMesh(mesh.Get(), (options & 4) != 0 ? &records : nullptr, (options & 2) != 0);

    const dtNavMesh& navMesh = *mesh.Get();
    const dtMeshTile* tileView = navMesh.getTile(0);
    const dtPolyRef base = navMesh.getPolyRefBase(tileView);
    HeightMeshQuery heights;
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (dtStatusSucceed(query->init(mesh.Get(), 256)))
    {
        heights.SetNavMeshQuery(query);
        heights.SetTerrainRecords(&records);
        heights.SetVerticalOffset(0.5F);
        for (int polygon = 0; polygon < tileView->header->polyCount; ++polygon)
        {
            const dtPoly& poly = tileView->polys[polygon];
            float height = 0.0F;
            for (int corner = 0; corner < poly.vertCount; ++corner)
            {
                const float* vertex = &tileView->verts[size_t(poly.verts[corner]) * 3];
                heights.GetHeight(base | dtPolyRef(polygon), Vector3f(vertex[0], vertex[1], vertex[2]), &height);
            }
            heights.GetHeight(base | dtPolyRef(polygon), PolygonCentre(*tileView, poly), &height);
        }
    }
    dtFreeNavMeshQuery(query);

    if (crowd.GetCrowd() != nullptr && tileView->header->polyCount > 0)
    {
        TestAgentOwner& agent = MakeAgentObject(PolygonCentre(*tileView, tileView->polys[0]));
        // An agent no wider than the crowd's agents: the crowd sizes its
        // proximity grid by the tile's agent radius.
        if (agent.AddToCrowd(3.5F, tileView->header->walkableRadius))
        {
            const dtPoly& last = tileView->polys[tileView->header->polyCount - 1];
            agent.GetNavMeshAgentState().SetDestination(PolygonCentre(*tileView, last));
            GetEnvironment().time->Frame(1.0F / 30.0F);
            crowd.UpdateNavMeshAgents();
            agent.GetNavMeshAgentState().GetRemainingDistance();
        }
        DestroyAgentObject(agent);
    }
    crowd.SetNavMesh(nullptr, nullptr, false);
}

template <class Manager> void RunStoredForm(const uint8_t* data, size_t size)
{
    ObjectHandle<Manager> manager = ProduceForTest<Manager>();
    ReadObjectFromBytes(*manager, std::vector<unsigned char>(data, data + size));
    manager->AfterLoad(kAfterLoadFromDisk);
    WriteObjectToBytes(*manager);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GetEnvironment();
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    if ((options & 1) == 0)
    {
        RunTile(data + 1, size - 1, options);
        return 0;
    }
    if (size < 3)
        return 0;
    const size_t split = std::min<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    RunStoredForm<NavMeshLayers>(data + 3, split);
    RunStoredForm<NavMeshSettings>(data + 3 + split, size - 3 - split);
    return 0;
}
