/*
 * Builds what the navigation tests share: a small level baked by Recast into one Detour tile, a
 * mesh made from it, game objects with a crowd agent, a manual game clock and a heightmap
 * resolver. The geometry goes through the Recast stages to tile bytes, which TestNavMesh keeps for
 * as long as its mesh lives. Agents are made by MakeAgentObject, join the crowd by AddToCrowd once
 * a crowd exists, and leave it by RemoveFromManager or when destroyed. The clock and the
 * heightmaps install themselves in process-wide slots and clear those on destruction.
 */
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMeshTileCheck.h"
#include "Runtime/NavMesh/OrvexContext.h"

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <mutex>

// In world units; the bake turns them into cells. The extern declarations in the header give these
// constants external linkage, which a const at namespace scope would otherwise lack.
const float kTestAgentRadius = 0.4F;
const float kTestAgentClimb = 0.3F;

namespace
{
const float kAgentHeight = 2.0F;
const float kCellSize = 0.2F;
const float kCellHeight = 0.1F;
// Not 0, because Detour's default query filter passes a polygon only when its flags share a bit
// with the include mask. Separate bits let a filter tell the ground from the link.
const unsigned short kGroundFlags = 2;
const unsigned short kStoredOffMeshFlags = 4;

template <class T> void RegisterTestClass()
{
    RegisterDerivedClass<T>([](MemLabel label, ObjectCreationMode mode) -> Object*
                            { return ConstructObjectWithLabel<T>(label, mode, __FILE__, __LINE__); });
}

void CountAgentTransformChange(Object* receiver, int, MessageData&)
{
    // The cast is unchecked. It holds because this handler is registered for the class ID under
    // which TestAgentOwner itself is registered.
    ++static_cast<TestAgentOwner*>(receiver)->m_TransformChangedMessages;
}

void CountProbeTransformChange(Object* receiver, int, MessageData&)
{
    ++static_cast<TransformChangeProbe*>(receiver)->m_TransformChangedMessages;
}

// The level's triangles, counter-clockwise seen from above where they face
// up.
struct LevelGeometry
{
    std::vector<float> vertices;
    std::vector<int> triangles;

    int Vertex(float x, float y, float z)
    {
        vertices.insert(vertices.end(), {x, y, z});
        // Three floats make one vertex, so the first call answers 3 / 3 - 1 = 0.
        return int(vertices.size() / 3) - 1;
    }
    // A quad whose corners run a, b, c, d.
    void Quad(int a, int b, int c, int d) { triangles.insert(triangles.end(), {a, b, d, b, c, d}); }
};

// The winding decides what is walkable. The plane's first triangle has the edges (0, 0, 20) and
// (20, 0, 0), whose cross product (0, 400, 0) points up. The order in which the arguments of the
// plane's Quad call are evaluated is open, so its vertex numbers may differ between compilers, but
// each corner still gets its own index.
LevelGeometry MakeLevelGeometry()
{
    LevelGeometry level;
    // The plane: (-10, -10), (-10, 10), (10, 10), (10, -10) faces up.
    level.Quad(level.Vertex(-10, 0, -10), level.Vertex(-10, 0, 10), level.Vertex(10, 0, 10), level.Vertex(10, 0, -10));
    // The box: its top faces up, its sides stand between 0 and 1.
    const int bottom[4] = {level.Vertex(2, 0, -2), level.Vertex(2, 0, 2), level.Vertex(6, 0, 2),
                           level.Vertex(6, 0, -2)};
    const int top[4] = {level.Vertex(2, 1, -2), level.Vertex(2, 1, 2), level.Vertex(6, 1, 2), level.Vertex(6, 1, -2)};
    level.Quad(top[0], top[1], top[2], top[3]);
    for (int side = 0; side < 4; ++side)
    {
        // Wraps round at the last corner: side 3 joins corners 3 and 0.
        const int next = (side + 1) % 4;
        level.Quad(bottom[side], top[side], top[next], bottom[next]);
    }
    return level;
}
} // namespace

void InitializeNavMeshTestClasses()
{
    static std::once_flag once;
    // Later calls do nothing, so each helper or fixture may call this freely. The two classes are
    // registered before the object model is initialised, and the message handlers before the
    // tables are built.
    std::call_once(once,
                   []
                   {
                       Object::RegisterClassIDCallbacks(kClassIDNavMeshAgent, &TestAgentOwner::RegisterClass, nullptr,
                                                        nullptr);
                       Object::RegisterClassIDCallbacks(TransformChangeProbe::GetClassIDStatic(),
                                                        &TransformChangeProbe::RegisterClass, nullptr, nullptr);
                       InitializeObjectModelForTests();
                       RegisterMessageCallback(kClassIDNavMeshAgent, kOnTransformChanged, &CountAgentTransformChange,
                                               kIntParameter);
                       RegisterMessageCallback(TransformChangeProbe::GetClassIDStatic(), kOnTransformChanged,
                                               &CountProbeTransformChange, kIntParameter);
                       BuildMessageHandlerTables();
                   });
}

// Runs the Recast stages in sequence, each feeding the next, and packs the result into a Detour
// tile. The answer is empty when the tile cannot be made, so callers test for that before reading
// the header.
std::vector<unsigned char> BakeTestTile(bool withOffMeshLink)
{
    const LevelGeometry level = MakeLevelGeometry();
    const int vertexCount = int(level.vertices.size() / 3);
    const int triangleCount = int(level.triangles.size() / 3);

    rcConfig config{};
    config.cs = kCellSize;
    config.ch = kCellHeight;
    config.walkableSlopeAngle = 45.0F;
    // Recast wants these in cells. Height and radius round up and climb rounds down, so the mesh
    // never promises more room than the agent has: 2.0 / 0.1 gives 20, 0.3 / 0.1 gives 3 and 0.4 /
    // 0.2 gives 2.
    config.walkableHeight = int(std::ceil(kAgentHeight / kCellHeight));
    config.walkableClimb = int(std::floor(kTestAgentClimb / kCellHeight));
    config.walkableRadius = int(std::ceil(kTestAgentRadius / kCellSize));
    config.maxEdgeLen = int(12.0F / kCellSize);
    config.maxSimplificationError = 1.3F;
    // Counted in cells: 64 cells of 0.2 by 0.2 are 2.56 square units. The box top, 4 by 4 units,
    // is about 400 cells before its rim is trimmed, enough to stay above this limit.
    config.minRegionArea = 8 * 8;
    config.mergeRegionArea = 20 * 20;
    config.maxVertsPerPoly = 6;
    config.detailSampleDist = 6.0F * kCellSize;
    config.detailSampleMaxError = 1.0F * kCellHeight;
    rcCalcBounds(level.vertices.data(), vertexCount, config.bmin, config.bmax);
    // Needs the bounds from the line before. The 20-unit plane at cell size 0.2 gives a grid of
    // 100 by 100.
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);

    OrvexContext context;
    rcContext* recast = &context.Get();
    rcHeightfield* solid = rcAllocHeightfield();
    rcCreateHeightfield(recast, *solid, config.width, config.height, config.bmin, config.bmax, config.cs, config.ch);
    // Starts at 0, meaning not walkable, because the marking below writes only the triangles whose
    // slope is within the limit. The upright box sides keep their 0.
    std::vector<unsigned char> areas(size_t(triangleCount), 0);
    rcMarkWalkableTriangles(recast, config.walkableSlopeAngle, level.vertices.data(), vertexCount,
                            level.triangles.data(), triangleCount, areas.data());
    rcRasterizeTriangles(recast, level.vertices.data(), vertexCount, level.triangles.data(), areas.data(),
                         triangleCount, *solid, config.walkableClimb);
    rcFilterLowHangingWalkableObstacles(recast, config.walkableClimb, *solid);
    // The box top stands 10 cells above the plane and the climb is 3, so its rim counts as a
    // ledge. This keeps the top a separate island that only the off-mesh link joins to the plane.
    rcFilterLedgeSpans(recast, config.walkableHeight, config.walkableClimb, *solid);
    // The plane runs on under the box, where only about 10 cells are free below the top. That is
    // less than the 20 needed, so the ground there is not walkable.
    rcFilterWalkableLowHeightSpans(recast, config.walkableHeight, *solid);

    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(recast, config.walkableHeight, config.walkableClimb, *solid, *compact);
    rcFreeHeightField(solid);
    // Takes 2 cells off each border, so that an agent's centre can follow the mesh edge without
    // its body overlapping a wall. It comes before the distance field, which the region step
    // reads.
    rcErodeWalkableArea(recast, config.walkableRadius, *compact);
    rcBuildDistanceField(recast, *compact);
    rcBuildRegions(recast, *compact, 0, config.minRegionArea, config.mergeRegionArea);
    rcContourSet* contours = rcAllocContourSet();
    rcBuildContours(recast, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours);
    rcPolyMesh* polygons = rcAllocPolyMesh();
    rcBuildPolyMesh(recast, *contours, config.maxVertsPerPoly, *polygons);
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    rcBuildPolyMeshDetail(recast, *polygons, *compact, config.detailSampleDist, config.detailSampleMaxError, *detail);
    // Kept until here because the detail mesh samples its heights from the compact heightfield.
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);

    for (int polygon = 0; polygon < polygons->npolys; ++polygon)
        polygons->flags[polygon] = polygons->areas[polygon] == RC_WALKABLE_AREA ? kGroundFlags : 0;

    // Start point, then end point, as x, y, z. The parameters below hold pointers to these locals,
    // so they stand outside the if block and stay alive until the tile is made.
    const float linkVertices[6] = {0.5F, 0.0F, 0.0F, 4.0F, 1.0F, 0.0F};
    const float linkRadius = 0.5F;
    const unsigned short linkFlags = kStoredOffMeshFlags;
    const unsigned char linkArea = RC_WALKABLE_AREA;
    const unsigned char linkDirection = DT_OFFMESH_CON_BIDIR;
    const unsigned int linkUserID = 7;

    // Zeroed, so without the link the off-mesh count stays 0 and the tile gets no off-mesh
    // polygon.
    dtNavMeshCreateParams params{};
    params.verts = polygons->verts;
    params.vertCount = polygons->nverts;
    params.polys = polygons->polys;
    params.polyAreas = polygons->areas;
    params.polyFlags = polygons->flags;
    params.polyCount = polygons->npolys;
    params.nvp = polygons->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    if (withOffMeshLink)
    {
        params.offMeshConVerts = linkVertices;
        params.offMeshConRad = &linkRadius;
        params.offMeshConFlags = &linkFlags;
        params.offMeshConAreas = &linkArea;
        params.offMeshConDir = &linkDirection;
        params.offMeshConUserID = &linkUserID;
        params.offMeshConCount = 1;
    }
    // These are in world units, unlike the cell counts in the Recast configuration.
    params.walkableHeight = kAgentHeight;
    params.walkableRadius = kTestAgentRadius;
    params.walkableClimb = kTestAgentClimb;
    // The polygon vertices are stored in cells counted from this mesh's own lower bound, so its
    // bounds are the ones that place them in the world.
    rcVcopy(params.bmin, polygons->bmin);
    rcVcopy(params.bmax, polygons->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    std::vector<unsigned char> tile;
    // The bytes come from Detour's allocator. They are copied into the vector and the original
    // goes back through dtFree, which accepts the null left by a failure.
    if (dtCreateNavMeshData(&params, &data, &dataSize))
        tile.assign(data, data + dataSize);
    dtFree(data);
    rcFreePolyMesh(polygons);
    rcFreePolyMeshDetail(detail);
    return tile;
}

TestNavMesh::TestNavMesh(std::vector<unsigned char> tile) : m_Tile(std::move(tile)), m_Mesh(dtAllocNavMesh())
{
    // Uses the member and not the parameter, whose bytes have been moved out. A refusal is kept in
    // the status; Get then answers null, but the mesh object still exists and is freed by the
    // destructor.
    m_Status = InitNavMeshWithTile(*m_Mesh, m_Tile.data(), int(m_Tile.size()), 0);
}

TestNavMesh::~TestNavMesh()
{
    // Members are destroyed after this body, so the mesh goes while the tile bytes it reads still
    // exist.
    dtFreeNavMesh(m_Mesh);
}

TestAgentOwner::TestAgentOwner(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode)
{
}

TestAgentOwner::~TestAgentOwner()
{
    // Tested here as well, because RemoveFromManager counts every call. While the agent is in the
    // crowd, the manager and its crowd must still exist.
    if (m_State.IsInCrowd())
        RemoveFromManager();
}

Transform& TestAgentOwner::GetAgentTransform()
{
    return *GetGameObject().QueryTransform();
}

void TestAgentOwner::RemoveFromManager()
{
    // Counts calls, including one for an agent that is not in the crowd. The index is reset last
    // because removeAgent needs it.
    ++m_Removals;
    if (m_State.IsInCrowd())
        GetCrowdManager()->GetCrowd()->removeAgent(m_State.GetCrowdIndex());
    m_State.SetCrowdIndex(-1);
}

// The agent must not be in the crowd already, since a new index replaces the stored one. On
// failure the state is left as it was.
bool TestAgentOwner::AddToCrowd(float maxSpeed, float radius)
{
    CrowdManager* manager = GetCrowdManager();
    if (manager == nullptr || manager->GetCrowd() == nullptr)
        return false;
    dtCrowdAgentParams params{};
    params.radius = radius;
    params.height = kAgentHeight;
    params.maxAcceleration = 8.0F;
    params.maxSpeed = maxSpeed;
    // With the default radius of 0.4 this is 4.8 units, and the path optimisation range below is
    // 12.
    params.collisionQueryRange = params.radius * 12.0F;
    params.pathOptimizationRange = params.radius * 30.0F;
    params.separationWeight = 2.0F;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 3;
    params.queryFilterType = 0;
    // The cast matters: with two base classes the NavMeshAgentOwner part may lie at another
    // address than the object, and a void pointer must be cast back to the same type it was made
    // from.
    params.userData = static_cast<NavMeshAgentOwner*>(this);
    const Vector3f position = GetAgentTransform().GetPosition();
    const int index = manager->GetCrowd()->addAgent(&position.x, &params);
    if (index < 0)
        return false;
    m_State.SetCrowdIndex(index);
    return true;
}

void TestAgentOwner::RegisterClass()
{
    RegisterTestClass<TestAgentOwner>();
}

void TransformChangeProbe::RegisterClass()
{
    RegisterTestClass<TransformChangeProbe>();
}

// The returned component belongs to the game object, so end its life with DestroyAgentObject
// rather than by deleting it.
TestAgentOwner& MakeAgentObject(const Vector3f& position)
{
    InitializeNavMeshTestClasses();
    Orvex::GameObject& gameObject =
        *static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject.Reset();
    gameObject.AfterLoad(kAfterLoadInstantiateOrCode);
    gameObject.Activate();
    Transform& transform =
        *static_cast<Transform*>(AddComponentUnchecked(gameObject, kClassIDTransform, nullptr, nullptr));
    // Set before the probe and the agent are added, so that placing the object does not reach
    // their message counters.
    transform.SetPosition(position);
    AddComponentUnchecked(gameObject, TransformChangeProbe::GetClassIDStatic(), nullptr, nullptr);
    return *static_cast<TestAgentOwner*>(AddComponentUnchecked(gameObject, kClassIDNavMeshAgent, nullptr, nullptr));
}

TransformChangeProbe& GetProbe(TestAgentOwner& agent)
{
    // The result is dereferenced without a test, so the agent must come from MakeAgentObject,
    // which adds the probe.
    return *static_cast<TransformChangeProbe*>(
        agent.GetGameObject().FindComponentExactClassID(TransformChangeProbe::GetClassIDStatic()));
}

void DestroyAgentObject(TestAgentOwner& agent)
{
    // The agent reference and its probe are dead after this call.
    DestroyObjectImmediate(&agent.GetGameObject(), true);
}

TestGameTime::TestGameTime()
{
    // The scope member has already installed the manual clock when this body runs, so the time
    // manager made next starts from 100 seconds.
    m_Clock.SetTime(100.0);
    m_Time = ProduceForTest<TimeManager>();
    m_Time->AfterLoad(kAfterLoadDefault);
    SetGameManager(ManagerContext::kTimeManager, m_Time.get());
    // Past the two special frames after a reset.
    m_Time->Update();
    m_Time->Update();
}

TestGameTime::~TestGameTime()
{
    // Empties the slot first, because the time manager it names is released when the members are
    // destroyed after this body.
    SetGameManager(ManagerContext::kTimeManager, nullptr);
}

void TestGameTime::Frame(float seconds)
{
    // The clock moves before the update, which then sees the new time: after construction,
    // Frame(0.5) updates at 100.5 seconds.
    m_Clock.Advance(seconds);
    m_Time->Update();
}

// Static because the resolver is a static function with no object to reach. All instances share
// this map, so only one should live at a time.
std::map<InstanceID, Heightmap> TestHeightmaps::s_Heightmaps;

TestHeightmaps::TestHeightmaps()
{
    HeightMeshQuery::SetHeightmapResolver(&TestHeightmaps::Resolve);
}

TestHeightmaps::~TestHeightmaps()
{
    // The resolver goes before the heightmaps are cleared, so no later query can ask for one of
    // them.
    HeightMeshQuery::SetHeightmapResolver(nullptr);
    s_Heightmaps.clear();
}

void TestHeightmaps::Add(InstanceID terrainData, Heightmap heightmap)
{
    // Adding an ID again replaces its heightmap in place.
    s_Heightmaps[terrainData] = std::move(heightmap);
}

const Heightmap* TestHeightmaps::Resolve(InstanceID terrainData)
{
    std::map<InstanceID, Heightmap>::const_iterator found = s_Heightmaps.find(terrainData);
    // Points into the map. Entries of a std::map do not move when others are added, so the pointer
    // holds until the map is cleared. An unknown ID gives null.
    return found != s_Heightmaps.end() ? &found->second : nullptr;
}
