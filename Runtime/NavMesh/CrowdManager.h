#pragma once

#include "Runtime/NavMesh/HeightMeshQuery.h"

#include <memory>

class dtCrowd;
class dtNavMesh;
struct dtCrowdAgentDebugInfo;

// The process-wide navigation crowd: set up from a level's navigation mesh,
// stepped once per frame by the player loop, and holding the height query
// that places agents on the detail mesh or on terrains.
//
// The navigation library in use (Debian's Detour and DetourCrowd) differs from
// the interface this manager was first laid out against; the equivalents:
//   crowd initialisation  init(capacity, maximum radius, mesh); the crowd
//                         limit 100 is named beside the call but no
//                         parameter takes it
//   purge                 private in the library: purging frees the crowd
//                         (a later set-up allocates a new one) or
//                         initialises it again, which purges
//   adjusting the move    the agent's corridor end is moved in place
//   target                (dtPathCorridor::moveTargetPosition) and the
//                         agent's target position follows, keeping the path;
//                         while a request is still in progress a new request
//                         takes the old one's place
//   build context on the  the crowd update takes none; OrvexContext (over
//   update                rcContext) is still made on the stack
//   height hook of the    none: HeightMeshQuery is applied where positions
//   query                 leave the library (the agent write-back and
//                         SetDestination's placed position)
//   tile header flags     none: the height-mesh flag travels beside the mesh
//   (height-mesh flag)    data into SetNavMesh
//   agent radius, climb   the tile header's walkableRadius, walkableClimb
//   agent stop flag       a flag of the agent's navigation state: while set
//                         the agent's maximum speed is 0
//                         (updateAgentParameters)
//   path flag 0 (valid)   target state DT_CROWDAGENT_TARGET_VALID and a
//                         corridor that holds a path
//   path flag 1 (partial) the agent's partial
//   request state 2       the waiting target states (waiting for the queue,
//   (waiting for a path)  waiting for the path)
//   repath threshold      a value of the agent's navigation state
//   move-target byte 0    target state DT_CROWDAGENT_TARGET_NONE
//   target state 1        DT_CROWDAGENT_TARGET_VALID; "above 1" is a request
//   (valid), above 1      in progress (requesting, or either waiting state)
class CrowdManager
{
public:
    // The agent capacity the crowd is initialised with. Capacity 4 refuses a
    // fifth agent.
    static constexpr int kAgentCapacity = 4;

    CrowdManager();
    // Frees the crowd (its agents' owners leave first) and the debug record.
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    // Sets the crowd up on the mesh. Releases a crowd running on the same
    // mesh first; without a mesh it only purges. Nothing more happens for a
    // mesh without tiles or whose first tile has no header. Then: capacity
    // 4, maximum agent radius 10 x the first tile's agent radius; the height
    // query when there are terrain records or heightMesh is set (vertical
    // offset 1.05 x the first tile's climb); flags 1 on every off-mesh
    // connection polygon; avoidance sets 1 to 4 from set 0 with adaptive
    // (divisions, rings, depth) (5, 2, 1), (5, 2, 2), (7, 2, 3), (7, 3, 3).
    // Neither the mesh nor the records are owned; both must outlive the
    // crowd. Tile data reaches the mesh through NavMeshTileCheck's entries.
    void SetNavMesh(dtNavMesh* mesh, const TerrainHeightRecords* records, bool heightMesh);
    // When the crowd runs on mesh: its agents' owners leave their managers
    // and the crowd is purged.
    void ReleaseNavMesh(const dtNavMesh* mesh);

    // The frame's step: nothing without a crowd or when the frame's game
    // delta time is exactly 0; else the crowd update, then the step of every
    // active agent's owner.
    void UpdateNavMeshAgents();

    // Null until a mesh is set up.
    dtCrowd* GetCrowd() const { return m_Crowd; }
    // Null unless the current mesh needs it.
    const HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightMeshQuery.get(); }

    // The process-wide instance: made and destroyed by the navigation
    // settings' class callbacks.
    static void Create();
    static void Destroy();

private:
    // Every active agent's owner leaves its manager, then the crowd is freed
    // with the height query that read its navigation query.
    void Purge();
    // Every active agent's owner leaves its manager.
    void RemoveAllAgents();

    dtCrowd* m_Crowd = nullptr;
    // Never made here; freed at destruction.
    dtCrowdAgentDebugInfo* m_DebugInfo = nullptr;
    std::unique_ptr<HeightMeshQuery> m_HeightMeshQuery;
};

// Null outside the class callbacks' lifetime.
CrowdManager* GetCrowdManager();
