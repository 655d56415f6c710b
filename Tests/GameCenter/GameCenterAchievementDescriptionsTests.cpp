/*
 * Loads achievement descriptions through the bridge for four prepared service states and checks
 * the printed text, the logged calls with their threads, and the texture uploads. Each state runs
 * in a fresh process, where the service is filled and its delivery chosen before the one load
 * starts. The replies are read after the service's threads and the main loop have run, because
 * descriptions may arrive on a worker while their pictures are handed over on the main thread.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterAchievementDescriptions.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Tests/GameCenter/GameCenterTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(GameCenterDescriptionsTest, DescriptionsArriveWithTheirPicturesAndOneTrigger)
{
    struct Case
    {
        // The name also steers a check: names beginning with "two" expect a texture upload.
        const char* name;
        bool fails;
        // Puts two descriptions into the service. The error case sets it too, so its
        // ClearAchievementDescriptions(0) shows that a failed request hands over none of them.
        bool two;
        GameCenterDelivery delivery;
        const char* console;
        const char* replies;
    };
    for (const Case& entry : {
             Case{"none", false, false, kGameCenterDeliverOnMainRunLoop,
                  "Achievement description loading was successful but none were returned\n",
                  "ClearAchievementDescriptions(0)@main;TriggerAchievementDescriptionCallback()@main;"},
             Case{"error", true, true, kGameCenterDeliverOnWorkerThread, "",
                  "ClearAchievementDescriptions(0)@main;TriggerAchievementDescriptionCallback()@main;"},
             Case{
                 "two", false, true, kGameCenterDeliverOnMainRunLoop, "Failed to load achievement image nr 1\n",
                 "ClearAchievementDescriptions(2)@main;SetAchievementDescription(a1/First/null/Done/To do/1/10,0)@main;"
                 "SetAchievementDescription(a2/null/null/null/null/0/5,1)@main;"
                 "SetAchievementDescriptionImage(Texture2D,0)@main;TriggerAchievementDescriptionCallback()@main;"},
             Case{"two on the worker", false, true, kGameCenterDeliverOnWorkerThread,
                  "Failed to load achievement image nr 1\n",
                  "ClearAchievementDescriptions(2)@other;SetAchievementDescription(a1/First/null/Done/To "
                  "do/1/10,0)@other;"
                  "SetAchievementDescription(a2/null/null/null/null/0/5,1)@other;"
                  "SetAchievementDescriptionImage(Texture2D,0)@main;TriggerAchievementDescriptionCallback()@main;"},
         })
    {
        SCOPED_TRACE(entry.name);
        RunInFreshProcess(
            [entry]
            {
                StartGameCenterRuntime();
                GameCenterService& service = GameCenterService::Get();
                if (entry.two)
                {
                    GameCenterAchievementDescription first{"a1", "First", "Done", "To do", true, 10, {}};
                    first.image.hasImage = true;
                    first.image.image = PlainGameCenterPicture();
                    // Empty texts are logged as null, which makes this entry
                    // a2/null/null/null/null/0/5.
                    GameCenterAchievementDescription second{"a2", "", "", "", false, 5, {}};
                    // This picture fails: the message names it as nr 1, counted from zero, and no
                    // image is set for it, while the first description still gets its texture.
                    second.image.hasError = true;
                    second.image.error = GameCenterError{"No image.", "GKErrorDomain", 2};
                    service.SetAchievementDescriptions({first, second});
                }
                if (entry.fails)
                    service.FailRequest("loadAchievementDescriptions", GameCenterError{"Offline.", "GKErrorDomain", 2});
                service.SetDelivery(entry.delivery);
                const int uploads = GameCenterTextureUploads();
                testing::internal::CaptureStdout();
                GameCenterLoadAchievementDescriptions();
                // The worker has to finish before the main loop runs, since the picture step it
                // leads to is expected on the main thread.
                service.WaitForThreads();
                RunGameCenterMainLoop();
                service.WaitForThreads();
                const std::string replies = SettleGameCenter();
                EXPECT_EQ(testing::internal::GetCapturedStdout(), entry.console);
                EXPECT_EQ(replies, entry.replies);
                // rfind with position 0 is a prefix test, so it holds for both "two" cases and for
                // neither "none" nor "error".
                EXPECT_EQ(GameCenterTextureUploads() > uploads, std::string(entry.name).rfind("two", 0) == 0);
                EXPECT_EQ(GameCenterOffMainThreadTextureUploads(), 0);
            });
    }
}
} // namespace
