/*
 * Tests how NavMeshSettings installs the crowd manager and its player-loop step, what its stored
 * form holds, and when loading it sets up or clears the crowd. The load test puts its own resolver
 * in front of a baked mesh, so the instance ID of a reference decides whether AfterLoad gets mesh
 * data. The crowd manager, the resolver and the world-running flag outlive a single test, so the
 * fixture and the tests put them back after use.
 */
#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <gtest/gtest.h>

namespace
{
class NavMeshSettingsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }
    void SetUp() override { CrowdManager::Create(); }
    void TearDown() override
    {
        // The load test stops the world. Doing this here sets it running again even when an
        // assertion ended that test early.
        SetWorldRunningForTests(true);
        CrowdManager::Destroy();
    }
};

TEST_F(NavMeshSettingsTest, ClassCallbacksMakeTheCrowdManagerAndFillTheCrowdStep)
{
    // The fixture has already made a manager. It goes first, so that the one seen below can only
    // come from InitializeClass.
    CrowdManager::Destroy();
    ASSERT_EQ(GetCrowdManager(), nullptr);

    NavMeshSettings::InitializeClass();
    EXPECT_NE(GetCrowdManager(), nullptr);
    EXPECT_NE(GetPlayerLoopSeams().updateNavMeshAgents, nullptr);
    // Without a crowd the step does nothing.
    RunPlayerLoopStep(GetPlayerLoopSeams().updateNavMeshAgents);

    NavMeshSettings::CleanupClass();
    EXPECT_EQ(GetCrowdManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopSeams().updateNavMeshAgents, nullptr);
    // The slot is null again, so this checks that the runner accepts an empty step.
    RunPlayerLoopStep(GetPlayerLoopSeams().updateNavMeshAgents);
}

TEST_F(NavMeshSettingsTest, StoredFormIsTheMeshReference)
{
    ObjectHandle<NavMeshSettings> settings = ProduceForTest<NavMeshSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    // Asserted rather than expected, because front() below needs a non-empty list.
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_NavMesh");
    EXPECT_EQ(tree.m_Children.front().m_Type, "PPtr<NavMesh>");
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag, 0);
    EXPECT_EQ(settings->GetNavMesh().GetInstanceID(), 0);
}

// The test level stands behind navigation-mesh reference 2; no other
// reference resolves.
TestNavMesh* gResolvableMesh = nullptr;
bool ResolveTestNavMesh(InstanceID navMesh, NavMeshAssetData* data)
{
    if (navMesh != 2 || gResolvableMesh == nullptr)
        return false;
    data->mesh = gResolvableMesh->Get();
    data->heightMesh = true;
    return true;
}

TEST_F(NavMeshSettingsTest, AfterLoadHandsTheLevelsMeshToTheCrowdUnlessMadeAtRunTimeWhileRunning)
{
    TestNavMesh mesh(BakeTestTile());
    ASSERT_NE(mesh.Get(), nullptr);
    gResolvableMesh = &mesh;
    // The call answers the previous resolver, which goes back in at the end of the test.
    const NavMeshSettings::NavMeshResolver before = NavMeshSettings::SetNavMeshResolver(&ResolveTestNavMesh);
    CrowdManager& crowd = *GetCrowdManager();
    ObjectHandle<NavMeshSettings> settings = ProduceForTest<NavMeshSettings>();
    NavMeshPPtr resolvable;
    resolvable.SetInstanceID(2);
    NavMeshPPtr unresolvable;
    unresolvable.SetInstanceID(4);

    // Made at run time while the world runs: the crowd is left alone.
    settings->SetNavMesh(resolvable);
    settings->AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(crowd.GetCrowd(), nullptr);

    // Loaded: the asset's mesh and its height-mesh flag reach the crowd.
    settings->AfterLoad(kAfterLoadFromDisk);
    ASSERT_NE(crowd.GetCrowd(), nullptr);
    EXPECT_EQ(crowd.GetCrowd()->getNavMeshQuery()->getAttachedNavMesh(), mesh.Get());
    EXPECT_NE(crowd.GetHeightMeshQuery(), nullptr);

    // A mesh that does not resolve, or none: the crowd set up before goes.
    for (const NavMeshPPtr& reference : {unresolvable, NavMeshPPtr()})
    {
        // Each pass needs a crowd to start with, since the load from disk in the pass before
        // removed it. While the world runs the default mode must leave it in place.
        crowd.SetNavMesh(mesh.Get(), nullptr, false);
        settings->SetNavMesh(reference);
        settings->AfterLoad(kAfterLoadDefault);
        EXPECT_NE(crowd.GetCrowd(), nullptr);
        settings->AfterLoad(kAfterLoadFromDisk);
        EXPECT_EQ(crowd.GetCrowd(), nullptr) << reference.GetInstanceID();
    }

    // Mode 0 outside a running world is handled as a loaded one.
    crowd.SetNavMesh(mesh.Get(), nullptr, false);
    SetWorldRunningForTests(false);
    settings->AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(crowd.GetCrowd(), nullptr);

    // Without a resolver nothing resolves.
    NavMeshSettings::SetNavMeshResolver(nullptr);
    // ID 2 resolved earlier in this test, so it stays without a crowd here only because the
    // resolver is gone.
    settings->SetNavMesh(resolvable);
    settings->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(crowd.GetCrowd(), nullptr);
    NavMeshSettings::SetNavMeshResolver(before);
    // The mesh is a local of this test, so the pointer to it must not outlive the test.
    gResolvableMesh = nullptr;
}
} // namespace
