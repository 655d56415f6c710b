#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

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
        SetWorldRunningForTests(true);
        CrowdManager::Destroy();
    }
};

TEST_F(NavMeshSettingsTest, ClassCallbacksMakeTheCrowdManagerAndFillTheCrowdStep)
{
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
    RunPlayerLoopStep(GetPlayerLoopSeams().updateNavMeshAgents);
}

TEST_F(NavMeshSettingsTest, StoredFormIsTheMeshReference)
{
    ObjectHandle<NavMeshSettings> settings = ProduceForTest<NavMeshSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_NavMesh");
    EXPECT_EQ(tree.m_Children.front().m_Type, "PPtr<NavMesh>");
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag, 0);
    EXPECT_EQ(settings->GetNavMesh().GetInstanceID(), 0);
}

TEST_F(NavMeshSettingsTest, AfterLoadReleasesThePreviousCrowdUnlessMadeAtRunTimeWhileRunning)
{
    TestNavMesh mesh(BakeTestTile());
    ASSERT_NE(mesh.Get(), nullptr);
    CrowdManager& crowd = *GetCrowdManager();
    ObjectHandle<NavMeshSettings> settings = ProduceForTest<NavMeshSettings>();

    crowd.SetNavMesh(mesh.Get(), nullptr, false);
    settings->AfterLoad(kAfterLoadDefault);
    EXPECT_NE(crowd.GetCrowd(), nullptr);

    // Loaded: the reference yields no mesh here, so the crowd goes.
    settings->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(crowd.GetCrowd(), nullptr);

    crowd.SetNavMesh(mesh.Get(), nullptr, false);
    SetWorldRunningForTests(false);
    settings->AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(crowd.GetCrowd(), nullptr);
}
} // namespace
