// The standard views: presented on the main view controller, dismissed when
// finished, nothing presented when a view cannot be made.
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/GameCenterViews.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<void*> gPresented;
int gDismissals = 0;

class GameCenterViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GameCenterService::Get().Reset();
        gPresented.clear();
        gDismissals = 0;
        GetShellSeams().presentModalController = [](void* controller) { gPresented.push_back(controller); };
        GetShellSeams().dismissModalController = [] { ++gDismissals; };
    }

    void TearDown() override
    {
        GetShellSeams().presentModalController = nullptr;
        GetShellSeams().dismissModalController = nullptr;
        GameCenterService::Get().Reset();
    }
};

TEST_F(GameCenterViewsTest, AViewIsPresentedUntilFinished)
{
    for (void (*show)() : {&GameCenterShowAchievementsUI, &GameCenterShowLeaderboardUI})
    {
        gPresented.clear();
        gDismissals = 0;
        show();
        ASSERT_EQ(gPresented.size(), 1u);
        EXPECT_NE(gPresented[0], nullptr);
        EXPECT_EQ(gDismissals, 0);
        // The bridge keeps the view alive while it is shown.
        EXPECT_EQ(GameCenterService::Get().FinishViews(), 1);
        EXPECT_EQ(gDismissals, 1);
        EXPECT_EQ(GameCenterService::Get().FinishViews(), 0);
    }
    EXPECT_EQ(GameCenterService::Get().GetCalls(),
              (std::vector<std::string>{"createAchievementView", "createLeaderboardView"}));
}

TEST_F(GameCenterViewsTest, AViewThatCannotBeMadePresentsNothing)
{
    GameCenterService::Get().SetViewCreationFails(true);
    GameCenterShowLeaderboardUI();
    GameCenterShowAchievementsUI();
    EXPECT_TRUE(gPresented.empty());
    EXPECT_EQ(GameCenterService::Get().FinishViews(), 0);
    EXPECT_EQ(gDismissals, 0);
}
} // namespace
