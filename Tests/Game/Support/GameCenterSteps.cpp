#include "Tests/Game/Support/GameCenterSteps.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include <gtest/gtest.h>

namespace
{
// A sign-in takes a handful of hops (the answer, the player's photo, the
// reply, the loads it starts and their replies); far fewer than this.
const int kMostSettleFrames = 200;
const int kQuietFrames = 2;
} // namespace

void SettleGameCenter(GameBench& bench)
{
    int quiet = 0;
    for (int frame = 0; frame < kMostSettleFrames; ++frame)
    {
        bool posted = false;
        while (GetMainRunLoop().RunInMode(0.0, true) == RunLoop::kRunHandledSource)
            posted = true;
        GameCenterService::Get().WaitForThreads();
        const bool queued = GameCenterGetQueuedCallbackCount() > 0;
        bench.StepFrames(1);
        quiet = posted || queued ? 0 : quiet + 1;
        if (quiet == kQuietFrames)
            return;
    }
    ADD_FAILURE() << "the game service did not settle in " << kMostSettleFrames << " frames";
}

GameCenterScore BoardScore(const std::string& category, int64_t value, int rank)
{
    GameCenterScore score;
    score.category = category;
    score.value = value;
    score.formattedValue = std::to_string(value);
    score.playerID = "G:" + std::to_string(rank + 1);
    score.rank = rank;
    return score;
}
