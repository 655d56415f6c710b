#include "PlatformDependent/iPhonePlayer/GameCenterViews.h"

#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"

#include <memory>

namespace
{
// The view lives from its presentation until its delegate ran: the delegate
// holds it, and lets go when it runs (the service runs a delegate once).
void Present(const std::shared_ptr<GameCenterViewController>& view)
{
    if (view == nullptr)
        return;
    view->didFinish = [view]
    {
        if (GetShellSeams().dismissModalController != nullptr)
            GetShellSeams().dismissModalController();
    };
    if (GetShellSeams().presentModalController != nullptr)
        GetShellSeams().presentModalController(view.get());
}
} // namespace

void GameCenterShowAchievementsUI()
{
    Present(GameCenterService::Get().CreateAchievementViewController());
}

void GameCenterShowLeaderboardUI()
{
    Present(GameCenterService::Get().CreateLeaderboardViewController());
}
