/*
 * Follows friend and user lists from the request to the calls that reach C#, comparing the logged
 * order, indices and threads. On "5.0" the entries go out first with a null picture, each picture
 * follows by index, and the trigger comes last; on "4.3" the entries already carry their pictures.
 * StartWithFriends signs in and sets up the players, and ReleaseOne moves a held load forward by
 * one completion. A load must end with its trigger even when its list is missing or fails.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlayers.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Tests/GameCenter/GameCenterTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// Needs a running Mono runtime, so it is called only after StartWithFriends. The strings are
// references, and mono_array_setref stores them with the write barrier the collector needs; a
// plain store would bypass it.
MonoArray* StringArray(const std::vector<std::string>& strings)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), strings.size());
    for (size_t index = 0; index < strings.size(); ++index)
        mono_array_setref(array, index, mono_string_new(mono_domain_get(), strings[index].c_str()));
    return array;
}

// Signed in, with two friends: Ann ("G:2", with the default player's plain
// photo) and Bob ("G:3", without a photo), and one other player, Cy.
void StartWithFriends(const char* systemVersion)
{
    StartGameCenterRuntime(systemVersion);
    GameCenterService& service = GameCenterService::Get();
    // The sign-in reply is taken out of the log here, so the tests' expected logs start with their
    // own load.
    GameCenterPlatformState::Get().Authenticate();
    ASSERT_EQ(SettleGameCenter(), "AuthenticateCallbackWrapper(1)@main;");
    service.SetFriendIDs({"G:2", "G:3"});
    // The last field is the friend flag, logged as 1 or 0: Ann reads Ann/G:2/1 and Cy reads
    // Cy/G:4/0.
    service.SetPlayers({{"G:2", "Ann", true}, {"G:3", "Bob", true}, {"G:4", "Cy", false}});
    GameCenterPhoto photo;
    photo.hasImage = true;
    photo.image = PlainGameCenterPicture();
    ASSERT_FALSE(photo.image.png.empty());
    service.SetPhoto("G:2", photo);
}

// Lets exactly one held completion through, then runs the main loop so that the work it left for
// the main thread is done before the next step. The count of 1 fails the test if nothing was held.
void ReleaseOne()
{
    ASSERT_EQ(GameCenterService::Get().ReleaseHeldCompletions(1), 1);
    RunGameCenterMainLoop();
}

TEST(GameCenterPlayersTest, FriendsAndUsersArriveWithTheirPictures)
{
    struct Case
    {
        const char* version;
        const char* friends;
        const char* users;
    };
    // With "5.0" two friends take five calls before the trigger: one clear, two entries, two
    // pictures. With "4.3" the pictures are part of the entries, so the SetFriendImage and
    // SetUserImage calls are absent.
    for (const Case& entry : {
             Case{"5.0",
                  "ClearFriends(2)@main;SetFriends(Ann/G:2/1/null,0)@main;SetFriends(Bob/G:3/1/null,1)@main;"
                  "SetFriendImage(Texture2D,0)@main;SetFriendImage(Texture2D,1)@main;"
                  "TriggerFriendsCallbackWrapper(1)@main;",
                  "ClearUsers(2)@main;SetUser(Cy/G:4/0/null,0)@main;SetUser(Ann/G:2/1/null,1)@main;"
                  "SetUserImage(Texture2D,0)@main;SetUserImage(Texture2D,1)@main;TriggerUsersCallbackWrapper()@main;"},
             Case{"4.3",
                  "ClearFriends(2)@main;SetFriends(Ann/G:2/1/Texture2D,0)@main;SetFriends(Bob/G:3/1/Texture2D,1)@main;"
                  "TriggerFriendsCallbackWrapper(1)@main;",
                  "ClearUsers(2)@main;SetUser(Cy/G:4/0/Texture2D,0)@main;SetUser(Ann/G:2/1/Texture2D,1)@main;"
                  "TriggerUsersCallbackWrapper()@main;"},
         })
    {
        RunInFreshProcess(
            [entry]
            {
                StartWithFriends(entry.version);
                testing::internal::CaptureStdout();
                GameCenterPlatformState::Get().LoadFriends();
                EXPECT_EQ(SettleGameCenter(), entry.friends);
                // G:9 is unknown, so ClearUsers gets 2 and not 3, and the indices stay without a
                // gap. Cy comes before Ann because the result follows the order asked for, not the
                // order of SetPlayers.
                GameCenterLoadUsers(StringArray({"G:4", "G:2", "G:9"}));
                EXPECT_EQ(SettleGameCenter(), entry.users);
                // The hint must appear with "5.0" and must be absent with "4.3", where the same
                // friends get their pictures without it.
                const std::string console = testing::internal::GetCapturedStdout();
                // Bob has no photo: an empty picture stands in.
                EXPECT_EQ(console.find("The user probably does not have a profile photo set up\n") != std::string::npos,
                          std::string(entry.version) == "5.0");
            });
    }
}

TEST(GameCenterPlayersTest, TheTriggerFollowsTheLastPhoto)
{
    RunInFreshProcess(
        []
        {
            StartWithFriends("5.0");
            GameCenterService& service = GameCenterService::Get();
            // Holding starts after StartWithFriends, whose own sign-in has to complete. From here
            // a load of two friends takes four releases: the IDs, the players and one for each
            // photo.
            service.SetHoldCompletions(true);
            GameCenterPlatformState::Get().LoadFriends();
            ReleaseOne(); // the IDs
            ReleaseOne(); // the players
            EXPECT_EQ(TakeGameCenterLog(), "ClearFriends(2)@main;SetFriends(Ann/G:2/1/null,0)@main;"
                                           "SetFriends(Bob/G:3/1/null,1)@main;");
            ReleaseOne();
            EXPECT_EQ(TakeGameCenterLog(), "SetFriendImage(Texture2D,0)@main;");
            // One photo is still held, so the trigger must not be in the queue yet.
            EXPECT_EQ(GameCenterGetQueuedCallbackCount(), 0);
            ReleaseOne();
            EXPECT_EQ(SettleGameCenter(), "SetFriendImage(Texture2D,1)@main;TriggerFriendsCallbackWrapper(1)@main;");
        });
}

// Interleaves a load of friends with a load of users to show that each tracks its own outstanding
// photos. With one count shared by both, Cy's photo would still leave the friends' last one
// pending and hold back the users' trigger.
TEST(GameCenterPlayersTest, OverlappingLoadsTriggerOnceEach)
{
    RunInFreshProcess(
        []
        {
            StartWithFriends("5.0");
            GameCenterService& service = GameCenterService::Get();
            service.SetHoldCompletions(true);
            GameCenterPlatformState::Get().LoadFriends();
            ReleaseOne(); // the friends' IDs
            ReleaseOne(); // the friends' players; held: two photos
            // Starts while both friends' photos are held, so its player request lines up behind
            // them as the third held completion.
            GameCenterLoadUsers(StringArray({"G:4"}));
            ReleaseOne(); // the friends' first photo
            // Held: the friends' last photo, the users' players.
            ASSERT_TRUE(service.ReleaseHeldCompletionAt(1));
            RunGameCenterMainLoop();
            EXPECT_EQ(TakeGameCenterLog(), "ClearFriends(2)@main;SetFriends(Ann/G:2/1/null,0)@main;"
                                           "SetFriends(Bob/G:3/1/null,1)@main;SetFriendImage(Texture2D,0)@main;"
                                           "ClearUsers(1)@main;SetUser(Cy/G:4/0/null,0)@main;");
            // The users' players were released and Cy's photo was requested in their place, so
            // index 0 is still the friends' last photo and index 1 is now Cy's.
            ASSERT_EQ(service.GetHeldCompletionCount(), 2);
            // The user's photo before the friends' last: the users' load is
            // complete, the friends' is not.
            ASSERT_TRUE(service.ReleaseHeldCompletionAt(1));
            RunGameCenterMainLoop();
            EXPECT_EQ(SettleGameCenter(), "SetUserImage(Texture2D,0)@main;TriggerUsersCallbackWrapper()@main;");
            ReleaseOne();
            EXPECT_EQ(SettleGameCenter(), "SetFriendImage(Texture2D,1)@main;TriggerFriendsCallbackWrapper(1)@main;");
            // Nothing may be left over: a remaining completion would mean a request that neither
            // trigger had waited for.
            EXPECT_EQ(service.GetHeldCompletionCount(), 0);
        });
}

TEST(GameCenterPlayersTest, MissingOrFailedListsStillEndWithTheTrigger)
{
    struct Case
    {
        // The request the service is told to fail; the rows below name loadFriends or loadPlayers.
        const char* failing;
        bool users;
        // Only looked at when users is true, since LoadFriends takes no array.
        bool nullArray;
        const char* console;
        const char* replies;
        // The requests made by the load itself, without those of the set-up.
        std::vector<std::string> calls;
    };
    // A null array triggers at once without any request. A failed loadFriends stops before
    // loadPlayers and prints nothing, while a failed loadPlayers prints its line for friends and
    // users alike. The friends' trigger carries 1 even after a failure, so C# cannot tell a failed
    // load by that argument.
    for (const Case& entry : {
             Case{"", true, true, "", "TriggerUsersCallbackWrapper()@main;", {}},
             Case{"loadFriends", false, false, "", "TriggerFriendsCallbackWrapper(1)@main;", {"loadFriends"}},
             Case{"loadPlayers",
                  false,
                  false,
                  "Error while loading user list\n",
                  "TriggerFriendsCallbackWrapper(1)@main;",
                  {"loadFriends", "loadPlayers"}},
             Case{"loadPlayers",
                  true,
                  false,
                  "Error while loading user list\n",
                  "TriggerUsersCallbackWrapper()@main;",
                  {"loadPlayers"}},
         })
    {
        RunInFreshProcess(
            [entry]
            {
                StartWithFriends("5.0");
                GameCenterService& service = GameCenterService::Get();
                service.FailRequest(entry.failing, GameCenterError{"Offline.", "GKErrorDomain", 2});
                // The replies are still expected @main, so a failing load must not trigger from
                // the handler's thread.
                service.SetDelivery(kGameCenterDeliverOnWorkerThread);
                // The set-up has already called the service, so its calls are noted here and cut
                // from the front of the later list.
                const std::vector<std::string> before = service.GetCalls();
                testing::internal::CaptureStdout();
                if (!entry.users)
                    GameCenterPlatformState::Get().LoadFriends();
                else
                    GameCenterLoadUsers(entry.nullArray ? nullptr : StringArray({"G:4"}));
                // Waits before the capture ends, because the error line can be printed by a
                // handler on the worker thread.
                service.WaitForThreads();
                EXPECT_EQ(testing::internal::GetCapturedStdout(), entry.console);
                EXPECT_EQ(SettleGameCenter(), entry.replies);
                std::vector<std::string> calls = service.GetCalls();
                // With n calls before the load, the first n entries go and the load's own calls
                // remain. The cast gives the signed offset that iterator arithmetic uses.
                calls.erase(calls.begin(), calls.begin() + long(before.size()));
                EXPECT_EQ(calls, entry.calls);
            });
    }
}

TEST(GameCenterPlayersTest, HandlersOnAWorkerThreadMakeTheirPicturesOnTheMainThread)
{
    struct Case
    {
        const char* version;
        const char* replies;
    };
    // With "5.0" the entries hold no texture and are sent from the handler's thread; only the
    // picture and the trigger wait for the main thread. With "4.3" each entry includes its
    // texture, so the whole list moves to the main thread.
    for (const Case& entry : {
             Case{"5.0", "ClearUsers(1)@other;SetUser(Ann/G:2/1/null,0)@other;SetUserImage(Texture2D,0)@main;"
                         "TriggerUsersCallbackWrapper()@main;"},
             Case{"4.3", "ClearUsers(1)@main;SetUser(Ann/G:2/1/Texture2D,0)@main;TriggerUsersCallbackWrapper()@main;"},
         })
    {
        RunInFreshProcess(
            [entry]
            {
                StartWithFriends(entry.version);
                // Set-up can already have uploaded textures, so the checks compare with this count
                // and not with zero.
                const int uploads = GameCenterTextureUploads();
                GameCenterService::Get().SetDelivery(kGameCenterDeliverOnWorkerThread);
                GameCenterLoadUsers(StringArray({"G:2"}));
                GameCenterService::Get().WaitForThreads();
                // The worker has finished but the main loop has not run, so no texture may exist
                // yet for this load.
                EXPECT_EQ(GameCenterTextureUploads(), uploads);
                RunGameCenterMainLoop();
                // The main loop may have led to more work on the worker thread; it has to end
                // before the log is settled and compared.
                GameCenterService::Get().WaitForThreads();
                EXPECT_EQ(SettleGameCenter(), entry.replies);
                // Proves that this load did upload a texture; otherwise the zero count of uploads
                // off the main thread would say nothing.
                EXPECT_GT(GameCenterTextureUploads(), uploads);
                EXPECT_EQ(GameCenterOffMainThreadTextureUploads(), 0);
            });
    }
}
} // namespace
