#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

namespace
{
uint64_t DSPClock(AudioKitSystem& system)
{
    unsigned int high = 0;
    unsigned int low = 0;
    system.getDSPClock(&high, &low);
    return (uint64_t(high) << 32) | low;
}
} // namespace

// Every start-up brings the kit up: the default data's audio manager (local
// ID 4) starts it on OpenAL Soft's null device without a log entry, and its
// sample clock runs on from frame to frame.
TEST(AudioStartUpTest, TheDefaultDataStartsTheKitAndItsClockRuns)
{
    RunInFreshProcess(
        []
        {
            ErrorLog log;
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            AudioManager* manager = GetAudioManagerIfExists();
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(manager->GetInstanceID(),
                      GetPersistentManager()->GetInstanceIDFromPathAndLocalID("mainData", 4));
            ASSERT_NE(manager->GetSystem(), nullptr);
            EXPECT_NE(manager->GetMasterGroup(), nullptr);
            for (int frame = 0; frame < 3; ++frame)
            {
                const uint64_t before = DSPClock(*manager->GetSystem());
                PlayerLoop();
                EXPECT_TRUE(WaitUntil([&] { return DSPClock(*manager->GetSystem()) > before; })) << frame;
            }
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}
