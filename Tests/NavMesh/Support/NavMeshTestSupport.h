#pragma once

// Shared by the navigation tests, benchmarks and fuzz target: the baked test
// level, a mesh built through the checked tile entry, a small agent component
// standing in for the navigation agent (class 195), a probe component that
// counts transform-changed messages, game time on a manual clock and
// heightmaps handed to the height query through its resolver.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/Heightmap.h"
#include "Runtime/NavMesh/NavMeshAgentOwner.h"
#include "Runtime/NavMesh/NavMeshAgentState.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <map>
#include <vector>

class dtNavMesh;

// The class table plus the test agent (195) and the probe (194), with their
// transform-changed handlers. Once per process.
void InitializeNavMeshTestClasses();

// The test level, in world units: a 20 x 20 plane at height 0 centred on the
// origin; a box 1 high over x 2 to 6 and z -2 to 2 (its top a separate walkable
// island); an off-mesh link from (0.5, 0, 0) on the plane to (4, 1, 0) on the
// box, both ways, radius 0.5, stored with polygon flags 4. Ground polygons get
// flags 2. The agent radius is 0.4, its height 2, its climb 0.3; cell size 0.2,
// cell height 0.1.
extern const float kTestAgentRadius;
extern const float kTestAgentClimb;
// Baked with Recast into one tile (the library's tile data).
std::vector<unsigned char> BakeTestTile(bool withOffMeshLink = true);

// A navigation mesh made from tile data through InitNavMeshWithTile. The mesh
// reads (and its tile addition writes) the tile bytes, which it keeps.
class TestNavMesh
{
public:
    explicit TestNavMesh(std::vector<unsigned char> tile);
    ~TestNavMesh();
    TestNavMesh(const TestNavMesh&) = delete;
    TestNavMesh& operator=(const TestNavMesh&) = delete;

    // Null when the tile was refused.
    dtNavMesh* Get() const { return m_Status & (1u << 30) ? m_Mesh : nullptr; }
    UInt32 GetStatus() const { return m_Status; }

private:
    std::vector<unsigned char> m_Tile;
    dtNavMesh* m_Mesh = nullptr;
    UInt32 m_Status = 0;
};

// A component of class 195 that owns a crowd agent. It counts the
// transform-changed messages it receives and its removals.
class TestAgentOwner : public Orvex::Component, public NavMeshAgentOwner
{
    DECLARE_OBJECT_CLASS(TestAgentOwner, Orvex::Component, kClassIDNavMeshAgent, false)

public:
    TestAgentOwner(MemLabel label, ObjectCreationMode mode);
    // Leaves the crowd.
    ~TestAgentOwner() override;

    Transform& GetAgentTransform() override;
    // Takes the agent out of the crowd.
    void RemoveFromManager() override;
    NavMeshAgentState& GetNavMeshAgentState() override { return m_State; }

    // Joins the process-wide crowd at the Transform's position with the
    // given speed (units per second) and radius, height 2, acceleration 8, a
    // collision query range of 12 radii, avoidance set 3 and query filter 0;
    // false when there is no crowd or it is full.
    bool AddToCrowd(float maxSpeed = 3.5F, float radius = kTestAgentRadius);

    static void RegisterClass();

    NavMeshAgentState m_State{*this};
    int m_TransformChangedMessages = 0;
    int m_Removals = 0;
};

// Counts the transform-changed messages of its game object.
class TransformChangeProbe : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(TransformChangeProbe, Orvex::Component, 194, false)

public:
    using Orvex::Component::Component;
    static void RegisterClass();

    int m_TransformChangedMessages = 0;
};

// An active game object with a Transform at position, a TestAgentOwner and a
// TransformChangeProbe.
TestAgentOwner& MakeAgentObject(const Vector3f& position);
TransformChangeProbe& GetProbe(TestAgentOwner& agent);
// Destroys the agent's game object and its components.
void DestroyAgentObject(TestAgentOwner& agent);

// Game time on a manual clock, installed in the time manager's slot: Frame
// advances the clock and runs the time manager's frame update.
class TestGameTime
{
public:
    TestGameTime();
    ~TestGameTime();
    TestGameTime(const TestGameTime&) = delete;
    TestGameTime& operator=(const TestGameTime&) = delete;

    // One frame of seconds of real time (the game delta at time scale 1).
    void Frame(float seconds);
    TimeManager& Get() { return *m_Time; }

private:
    ManualPlatformClock m_Clock;
    ScopedPlatformClock m_ClockScope{m_Clock};
    ObjectHandle<TimeManager> m_Time;
};

// Heightmaps by terrain-data instance ID, installed as the height query's
// resolver while it lives.
class TestHeightmaps
{
public:
    TestHeightmaps();
    ~TestHeightmaps();
    TestHeightmaps(const TestHeightmaps&) = delete;
    TestHeightmaps& operator=(const TestHeightmaps&) = delete;

    void Add(InstanceID terrainData, Heightmap heightmap);

private:
    static const Heightmap* Resolve(InstanceID terrainData);
    static std::map<InstanceID, Heightmap> s_Heightmaps;
};
