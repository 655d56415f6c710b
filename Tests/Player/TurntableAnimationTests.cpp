// The default data's animated turntable in a headless run: its rotation
// follows its clip at the playing state's time, that time follows the game
// time, and the clip's event reaches its script once per pass of 0.1 s.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct TurntableReading
{
    double stateTime;
    double gameTime;
    Quaternionf rotation;
    Quaternionf clipValue;
};

std::vector<TurntableReading> gTurntableReadings;

void ReadTurntable(int)
{
    Orvex::GameObject* turntable = FindGameObject("Turntable");
    if (turntable == nullptr)
        return;
    auto* animation = static_cast<Animation*>(turntable->FindComponent(kClassIDAnimation));
    AnimationState* state = animation != nullptr ? animation->FindState("Turn") : nullptr;
    if (state == nullptr || state->GetClip() == nullptr || state->GetClip()->GetRotationCurves().empty())
        return;
    const Quaternionf value = state->GetClip()->GetRotationCurves()[0].curve.SampleClamped(state->GetWrappedTime());
    gTurntableReadings.push_back(TurntableReading{state->GetTime(), GetTimeManager().GetCurTime(),
                                                  turntable->QueryTransform()->GetLocalRotation(),
                                                  NormalizeSafeQuaternion(value)});
}

TEST(TurntableAnimation, FollowsItsClipAndFiresItsEventOnLevelZero)
{
    RunInFreshProcess(
        []
        {
            AppController::SetFrameHook(&ReadTurntable);
            const std::string output = RunDefaultDataHeadless(40);

            ASSERT_GE(gTurntableReadings.size(), 3u);
            for (const TurntableReading& reading : gTurntableReadings)
            {
                SCOPED_TRACE(reading.stateTime);
                EXPECT_NEAR(reading.rotation.x, reading.clipValue.x, 1e-6F);
                EXPECT_NEAR(reading.rotation.y, reading.clipValue.y, 1e-6F);
                EXPECT_NEAR(reading.rotation.z, reading.clipValue.z, 1e-6F);
                EXPECT_NEAR(reading.rotation.w, reading.clipValue.w, 1e-6F);
            }
            // From the first reading after an update moved the state.
            std::size_t firstMoved = 0;
            while (firstMoved < gTurntableReadings.size() && gTurntableReadings[firstMoved].stateTime == 0.0)
                ++firstMoved;
            ASSERT_LT(firstMoved + 1, gTurntableReadings.size());
            const TurntableReading& first = gTurntableReadings[firstMoved];
            const TurntableReading& last = gTurntableReadings.back();
            EXPECT_GT(last.stateTime, first.stateTime);
            EXPECT_NEAR(last.stateTime - first.stateTime, last.gameTime - first.gameTime, 1e-5);

            // One event per pass of 0.1 s into a 2 s turn up to the last
            // reading; the update after it may pass one more.
            int passes = 0;
            for (double at = 0.1; at <= last.stateTime; at += 2.0)
                ++passes;
            const int lines = CountOccurrences(output, "Turntable: event\n");
            EXPECT_GE(lines, passes) << output;
            EXPECT_LE(lines, passes + 1) << output;
            EXPECT_LT(output.find("Turntable: event"), output.find("Loaded level 1")) << output;
        });
}
} // namespace
