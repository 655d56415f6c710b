#include "Runtime/NavMesh/CrowdManager.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/NavMeshAgentOwner.h"
#include "Runtime/NavMesh/NavMeshAgentState.h"
#include "Runtime/NavMesh/OrvexContext.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourObstacleAvoidance.h>

#include <iterator>

namespace
{
CrowdManager* gCrowdManager = nullptr;

// Maximum agent radius = this x the first tile's agent radius.
const float kMaxAgentRadiusFactor = 10.0F;
// Height query offset = this x the first tile's climb height.
const float kHeightQueryClimbFactor = 1.05F;

// The adaptive sampling of avoidance sets 1 to 4.
struct AvoidanceSampling
{
    unsigned char divisions;
    unsigned char rings;
    unsigned char depth;
};
const AvoidanceSampling kAvoidanceSets[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

const dtMeshTile* FirstTile(const dtNavMesh& mesh)
{
    if (mesh.getMaxTiles() < 1)
        return nullptr;
    return mesh.getTile(0);
}

// Flags 1 on every off-mesh connection polygon, counted from the tile's
// off-mesh base.
void FlagOffMeshConnections(dtNavMesh& mesh)
{
    for (int tileIndex = 0; tileIndex < mesh.getMaxTiles(); ++tileIndex)
    {
        // The const overload: the other one is the library's own.
        const dtMeshTile* tile = static_cast<const dtNavMesh&>(mesh).getTile(tileIndex);
        if (tile == nullptr || tile->header == nullptr)
            continue;
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int polygon = tile->header->offMeshBase; polygon < tile->header->polyCount; ++polygon)
        {
            if (tile->polys[polygon].getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                mesh.setPolyFlags(base | dtPolyRef(polygon), 1);
        }
    }
}
} // namespace

CrowdManager::CrowdManager() = default;

CrowdManager::~CrowdManager()
{
    Purge();
    if (m_DebugInfo != nullptr)
    {
        dtFreeObstacleAvoidanceDebugData(m_DebugInfo->vod);
        delete m_DebugInfo;
    }
}

void CrowdManager::Create()
{
    if (gCrowdManager == nullptr)
        gCrowdManager = new CrowdManager();
}

void CrowdManager::Destroy()
{
    delete gCrowdManager;
    gCrowdManager = nullptr;
}

CrowdManager* GetCrowdManager()
{
    return gCrowdManager;
}

void CrowdManager::RemoveAllAgents()
{
    if (m_Crowd == nullptr)
        return;
    for (int index = 0; index < m_Crowd->getAgentCount(); ++index)
    {
        const dtCrowdAgent* agent = m_Crowd->getAgent(index);
        if (agent != nullptr && agent->active && agent->params.userData != nullptr)
            static_cast<NavMeshAgentOwner*>(agent->params.userData)->RemoveFromManager();
    }
}

void CrowdManager::Purge()
{
    RemoveAllAgents();
    m_HeightMeshQuery.reset();
    dtFreeCrowd(m_Crowd);
    m_Crowd = nullptr;
}

void CrowdManager::ReleaseNavMesh(const dtNavMesh* mesh)
{
    if (m_Crowd == nullptr || m_Crowd->getNavMeshQuery() == nullptr ||
        m_Crowd->getNavMeshQuery()->getAttachedNavMesh() != mesh)
        return;
    Purge();
}

void CrowdManager::SetNavMesh(dtNavMesh* mesh, const TerrainHeightRecords* records, bool heightMesh)
{
    if (mesh != nullptr)
        ReleaseNavMesh(mesh);
    if (mesh == nullptr)
    {
        Purge();
        return;
    }
    const dtMeshTile* firstTile = FirstTile(*mesh);
    if (firstTile == nullptr || firstTile->header == nullptr)
        return;
    const dtMeshHeader& header = *firstTile->header;

    // Initialising again purges the crowd: its agents' owners leave first so
    // that none keeps an index into it.
    RemoveAllAgents();
    m_HeightMeshQuery.reset();
    if (m_Crowd == nullptr)
        m_Crowd = dtAllocCrowd();
    if (m_Crowd == nullptr)
        return;
    // The crowd limit of the set-up. The library's init takes none (it sizes
    // its path queue and query nodes itself); the value stays with the call.
    [[maybe_unused]] constexpr int kCrowdLimit = 100;
    if (!m_Crowd->init(kAgentCapacity, kMaxAgentRadiusFactor * header.walkableRadius, mesh))
    {
        dtFreeCrowd(m_Crowd);
        m_Crowd = nullptr;
        return;
    }

    const bool hasTerrains = records != nullptr && !records->empty();
    if (hasTerrains || heightMesh)
    {
        m_HeightMeshQuery = std::make_unique<HeightMeshQuery>();
        m_HeightMeshQuery->SetNavMeshQuery(m_Crowd->getNavMeshQuery());
        m_HeightMeshQuery->SetTerrainRecords(records);
        m_HeightMeshQuery->SetVerticalOffset(kHeightQueryClimbFactor * header.walkableClimb);
    }

    FlagOffMeshConnections(*mesh);

    for (int set = 0; set < int(std::size(kAvoidanceSets)); ++set)
    {
        dtObstacleAvoidanceParams params = *m_Crowd->getObstacleAvoidanceParams(0);
        params.adaptiveDivs = kAvoidanceSets[set].divisions;
        params.adaptiveRings = kAvoidanceSets[set].rings;
        params.adaptiveDepth = kAvoidanceSets[set].depth;
        m_Crowd->setObstacleAvoidanceParams(set + 1, &params);
    }
}

void CrowdManager::UpdateNavMeshAgents()
{
    if (m_Crowd == nullptr || m_Crowd->getNavMeshQuery() == nullptr)
        return;
    TimeManager* timeManager = GetTimeManagerIfExists();
    if (timeManager == nullptr)
        return;
    const float deltaTime = timeManager->GetDeltaTime();
    if (deltaTime == 0.0F)
        return;

    // Logging and timers on; the library's crowd update takes no context, so
    // nothing reaches its empty hooks.
    OrvexContext context(true);
    m_Crowd->update(deltaTime, m_DebugInfo);

    for (int index = 0; index < m_Crowd->getAgentCount(); ++index)
    {
        const dtCrowdAgent* agent = m_Crowd->getAgent(index);
        if (agent == nullptr || !agent->active || agent->params.userData == nullptr)
            continue;
        static_cast<NavMeshAgentOwner*>(agent->params.userData)->GetNavMeshAgentState().Step(deltaTime);
    }

    if (m_DebugInfo != nullptr && m_DebugInfo->vod != nullptr)
        m_DebugInfo->vod->normalizeSamples();
}
