/*
 * Checks how CrowdManager sets up, replaces and drops its crowd when it is given a navigation
 * mesh. The fixture bakes one tile into a mesh and creates the manager for every test; a test then
 * passes a mesh, optional terrain records and a height-mesh flag to SetNavMesh and reads the
 * results back from the Detour crowd and the height query. Agents made through MakeAgent are
 * remembered so that TearDown can destroy them while the manager still exists.
 */
#include "Runtime/NavMesh/CrowdManager.h"

#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourObstacleAvoidance.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CrowdManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }
    void SetUp() override
    {
        ASSERT_NE(m_Mesh.Get(), nullptr);
        CrowdManager::Create();
    }
    void TearDown() override
    {
        // Comes before the manager's Destroy, since an agent may still be in the crowd.
        for (TestAgentOwner* agent : m_Agents)
            DestroyAgentObject(*agent);
        CrowdManager::Destroy();
    }

    CrowdManager& Crowd() { return *GetCrowdManager(); }
    // The list holds pointers, so the returned reference stays valid when the list grows.
    TestAgentOwner& MakeAgent(const Vector3f& position)
    {
        m_Agents.push_back(&MakeAgentObject(position));
        return *m_Agents.back();
    }

    // Baked as a member, so the mesh is there before SetUp and outlives TearDown.
    TestNavMesh m_Mesh{BakeTestTile()};
    std::vector<TestAgentOwner*> m_Agents;
};

TEST_F(CrowdManagerTest, SetUpOnTheBakedLevel)
{
    Crowd().SetNavMesh(m_Mesh.Get(), nullptr, false);
    dtCrowd* crowd = Crowd().GetCrowd();
    ASSERT_NE(crowd, nullptr);
    ASSERT_NE(crowd->getNavMeshQuery(), nullptr);
    EXPECT_EQ(crowd->getNavMeshQuery()->getAttachedNavMesh(), m_Mesh.Get());
    EXPECT_EQ(Crowd().GetHeightMeshQuery(), nullptr);

    // The placement extents are (2r, 1.5r, 2r) for the maximum radius r.
    const float maxRadius = 10.0F * kTestAgentRadius;
    EXPECT_FLOAT_EQ(crowd->getQueryExtents()[0], 2.0F * maxRadius);
    EXPECT_FLOAT_EQ(crowd->getQueryExtents()[1], 1.5F * maxRadius);

    // Fills the crowd to capacity, two units apart along x: agent 3 stands at x = -2. The agent
    // made after the loop finds no free place.
    for (int agent = 0; agent < CrowdManager::kAgentCapacity; ++agent)
        EXPECT_TRUE(MakeAgent(Vector3f(-8.0F + 2.0F * float(agent), 0.0F, -6.0F)).AddToCrowd()) << agent;
    EXPECT_FALSE(MakeAgent(Vector3f(-8.0F, 0.0F, 6.0F)).AddToCrowd());

    const dtObstacleAvoidanceParams& defaults = *crowd->getObstacleAvoidanceParams(0);
    // The columns are divisions, rings and depth for sets 1 to 4. The other values must equal
    // those of set 0, which serves as the reference.
    const unsigned char sampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int set = 1; set <= 4; ++set)
    {
        const dtObstacleAvoidanceParams& params = *crowd->getObstacleAvoidanceParams(set);
        EXPECT_EQ(params.adaptiveDivs, sampling[set - 1][0]) << set;
        EXPECT_EQ(params.adaptiveRings, sampling[set - 1][1]) << set;
        EXPECT_EQ(params.adaptiveDepth, sampling[set - 1][2]) << set;
        EXPECT_EQ(params.velBias, defaults.velBias);
        EXPECT_EQ(params.weightDesVel, defaults.weightDesVel);
        EXPECT_EQ(params.weightCurVel, defaults.weightCurVel);
        EXPECT_EQ(params.weightSide, defaults.weightSide);
        EXPECT_EQ(params.weightToi, defaults.weightToi);
        EXPECT_EQ(params.horizTime, defaults.horizTime);
        EXPECT_EQ(params.gridSize, defaults.gridSize);
    }

    // The link was stored with flags 4; every off-mesh polygon now has 1 and
    // the ground keeps its 2.
    const dtNavMesh& mesh = *m_Mesh.Get();
    const dtMeshTile& tile = *mesh.getTile(0);
    ASSERT_EQ(tile.header->offMeshConCount, 1);
    for (int polygon = 0; polygon < tile.header->polyCount; ++polygon)
    {
        unsigned short flags = 0;
        // The base reference has polygon index 0, so combining an index into it names that polygon
        // of the tile.
        ASSERT_TRUE(dtStatusSucceed(mesh.getPolyFlags(mesh.getPolyRefBase(&tile) | dtPolyRef(polygon), &flags)));
        const bool offMesh = tile.polys[polygon].getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
        EXPECT_EQ(flags, offMesh ? 1 : 2) << polygon;
    }
}

TEST_F(CrowdManagerTest, TheHeightQueryExistsExactlyWithTerrainRecordsOrTheHeightMeshFlag)
{
    const TerrainHeightRecords none;
    const TerrainHeightRecords one = {TerrainHeightRecord{Vector3f(0.0F, 0.0F, 0.0F), TerrainDataPPtr{}}};
    const struct
    {
        const TerrainHeightRecords* records;
        bool heightMesh;
        // True when the flag is set or the records are not empty; a null pointer and an empty list
        // count the same.
        bool expected;
    } cases[] = {{nullptr, false, false}, {&none, false, false}, {&one, false, true},
                 {nullptr, true, true},   {&none, true, true},   {&one, true, true}};
    for (const auto& entry : cases)
    {
        Crowd().SetNavMesh(m_Mesh.Get(), entry.records, entry.heightMesh);
        const HeightMeshQuery* heights = Crowd().GetHeightMeshQuery();
        ASSERT_EQ(heights != nullptr, entry.expected);
        if (heights == nullptr)
            continue;
        EXPECT_FLOAT_EQ(heights->GetVerticalOffset(), 1.05F * kTestAgentClimb);
        // Compares pointers: the query refers to the caller's records, so they have to outlive its
        // use.
        EXPECT_EQ(heights->GetTerrainRecords(), entry.records);
        EXPECT_EQ(heights->GetNavMeshQuery(), Crowd().GetCrowd()->getNavMeshQuery());
    }
}

TEST_F(CrowdManagerTest, AgentsLeaveBeforeTheirCrowdIsReleasedOrSetUpAgain)
{
    TestNavMesh other(BakeTestTile(false));
    TestAgentOwner& agent = MakeAgent(Vector3f(-8.0F, 0.0F, -6.0F));
    Crowd().SetNavMesh(m_Mesh.Get(), nullptr, false);
    ASSERT_TRUE(agent.AddToCrowd());

    // The same mesh again: released, then set up anew.
    Crowd().SetNavMesh(m_Mesh.Get(), nullptr, false);
    // The count adds up over the test, one removal for each SetNavMesh call made while the agent
    // was in the crowd. The agent itself survives and can join again.
    EXPECT_EQ(agent.m_Removals, 1);
    EXPECT_EQ(agent.GetNavMeshAgentState().GetCrowdIndex(), -1);
    ASSERT_NE(Crowd().GetCrowd(), nullptr);

    // Another mesh: the crowd is initialised again.
    ASSERT_TRUE(agent.AddToCrowd());
    Crowd().SetNavMesh(other.Get(), nullptr, false);
    EXPECT_EQ(agent.m_Removals, 2);
    EXPECT_EQ(Crowd().GetCrowd()->getNavMeshQuery()->getAttachedNavMesh(), other.Get());

    // No mesh: purged.
    ASSERT_TRUE(agent.AddToCrowd());
    Crowd().SetNavMesh(nullptr, nullptr, false);
    EXPECT_EQ(agent.m_Removals, 3);
    EXPECT_EQ(Crowd().GetCrowd(), nullptr);
    EXPECT_FALSE(agent.GetNavMeshAgentState().IsInCrowd());
}

TEST_F(CrowdManagerTest, AMeshWithoutTilesLeavesTheCrowdAsItWas)
{
    dtNavMeshParams params{};
    params.tileWidth = 10.0F;
    params.tileHeight = 10.0F;
    params.maxTiles = 4;
    params.maxPolys = 64;
    dtNavMesh* empty = dtAllocNavMesh();
    ASSERT_TRUE(dtStatusSucceed(empty->init(&params)));

    Crowd().SetNavMesh(m_Mesh.Get(), nullptr, false);
    // The height-mesh flag is true here, so the missing height query below shows that the call
    // took over neither the mesh nor the flag.
    Crowd().SetNavMesh(empty, nullptr, true);
    ASSERT_NE(Crowd().GetCrowd(), nullptr);
    EXPECT_EQ(Crowd().GetCrowd()->getNavMeshQuery()->getAttachedNavMesh(), m_Mesh.Get());
    EXPECT_EQ(Crowd().GetHeightMeshQuery(), nullptr);
    // Can be freed here because the crowd still refers to the fixture's mesh.
    dtFreeNavMesh(empty);
}
} // namespace
