/*
 * Loads player records from the service and feeds them to scripts one at a time. A list of IDs,
 * the friends' or a script's own, goes through GameCenterLoadPlayers to ProcessUsers, which
 * announces the count, sends each record and, from "5.0", asks for each photo. Those photo
 * requests share one PlayersLoad, whose counter tells DeliverPhoto which photo is the last and
 * when to queue the trigger. An empty or failed list has no photo to wait for and triggers
 * directly.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterPlayers.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPictures.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <atomic>
#include <memory>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// One friends or users load: its kind and its own count of photos received.
struct PlayersLoad
{
    bool friends = false;
    int count = 0;
    std::atomic<int> photos{0};
};

void TriggerCallback(bool friends)
{
    if (friends)
        GameCenterQueueCallback("TriggerFriendsCallbackWrapper", 1);
    else
        GameCenterQueueCallback("TriggerUsersCallbackWrapper");
}

// A player's photo (on the main thread, where pictures are made); the
// trigger follows the load's last photo.
void DeliverPhoto(const std::shared_ptr<PlayersLoad>& load, int index, const GameCenterImage* photo,
                  const GameCenterError* error)
{
    MonoObject* picture = TextureFromPlayerPhoto(photo, error);
    GameCenterCallStatic(load->friends ? "SetFriendImage" : "SetUserImage", picture, index);
    // Failed photos count too, because the step also runs with an error. With three players the
    // third arrival makes 3 == 3 and triggers, in whatever order the photos came.
    if (++load->photos == load->count)
        TriggerCallback(load->friends);
}

void RequestPhoto(const std::shared_ptr<PlayersLoad>& load, int index, const std::string& playerID)
{
    // The step holds its own reference to load, so the shared counter lives on after ProcessUsers
    // has returned, until the last step is gone.
    GameCenterService::Get().LoadPhoto(
        playerID,
        GameCenterPictureStepOnMainThread([load, index](const GameCenterImage* photo, const GameCenterError* error)
                                          { DeliverPhoto(load, index, photo, error); }));
}

// The list received: the count, then each player's record (with an empty
// picture below "5.0", whose trigger then comes at once), then the photos.
void ProcessUsers(const std::vector<GameCenterPlayer>& players, bool friends)
{
    const bool photos = IsSystemVersionAtLeast("5.0");
    auto load = std::make_shared<PlayersLoad>();
    load->friends = friends;
    // Set before the first photo request: a photo may arrive while the loop below still runs, and
    // DeliverPhoto compares against this count.
    load->count = int(players.size());
    GameCenterCallStatic(friends ? "ClearFriends" : "ClearUsers", load->count);

    GameCenterHandlerAttach attach;
    if (!attach.IsUsable())
    {
        ErrorString(friends ? "Game Center could not call SetFriends: no thread attachment is free for this thread."
                            : "Game Center could not call SetUser: no thread attachment is free for this thread.");
        return;
    }
    MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcUserProfileData);
    const GameCenterRecordLayout layout = MakeUserProfileDataLayout(recordClass);
    // index counts the players received, not the IDs asked for: the service leaves out IDs it does
    // not know.
    for (int index = 0; index < load->count; ++index)
    {
        const GameCenterPlayer& player = players[size_t(index)];
        // Without the record class no record is sent, but the photos are still requested, so the
        // load still reaches its trigger.
        if (recordClass != nullptr)
        {
            MonoObject* boxed = mono_object_new(mono_domain_get(), recordClass);
            FillUserProfileData(layout, mono_object_unbox(boxed), player, photos ? nullptr : CreateEmptyUserImage());
            GameCenterCallStatic(friends ? "SetFriends" : "SetUser", mono_object_unbox(boxed), index);
        }
        if (photos)
            RequestPhoto(load, index, player.playerID);
    }
    // With no players there is no photo whose arrival could trigger, and below "5.0" none was
    // requested; in the other cases DeliverPhoto triggers.
    if (load->count == 0 || !photos)
        TriggerCallback(friends);
}
} // namespace

void GameCenterLoadPlayers(const std::vector<std::string>* playerIDs, bool friends)
{
    if (playerIDs == nullptr)
    {
        TriggerCallback(friends);
        return;
    }
    GameCenterService::Get().LoadPlayers(
        *playerIDs,
        [friends](const GameCenterError* error, const std::vector<GameCenterPlayer>* players)
        {
            if (error != nullptr || players == nullptr)
            {
                PrintConsole("Error while loading user list\n");
                TriggerCallback(friends);
                return;
            }
            // Below "5.0" each record carries a new picture: the whole list
            // is handled on the main thread.
            if (IsSystemVersionAtLeast("5.0"))
                ProcessUsers(*players, friends);
            else
                GameCenterRunOnMainThread([kept = *players, friends] { ProcessUsers(kept, friends); });
        });
}

void GameCenterLoadFriendPlayers()
{
    // The error is not looked at: a failed request brings a null list, which GameCenterLoadPlayers
    // turns into the bare trigger.
    GameCenterService::Get().LoadFriendIDs([](const GameCenterError*, const std::vector<std::string>* playerIDs)
                                           { GameCenterLoadPlayers(playerIDs, true); });
}

void GameCenterLoadUsers(MonoArray* playerIDs)
{
    if (playerIDs == nullptr)
    {
        GameCenterLoadPlayers(nullptr, false);
        return;
    }
    const std::vector<std::string> ids = ScriptingStringArrayToVector(playerIDs);
    GameCenterLoadPlayers(&ids, false);
}
