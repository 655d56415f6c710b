/*
 * Keeps the local player's sign-in state for scripts and answers their authentication and friends
 * requests. Questions about the player pass through m_Available, fixed when Get() builds the
 * single instance, so an unusable service reads as signed out with empty texts. Authenticate
 * replies at once when the answer is already known; otherwise the service's handler stores a user
 * image first and then queues the reply. The image sits behind a strong GC handle, which the
 * sign-in steps and GetUserImage share under m_Mutex.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPictures.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlayers.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

GameCenterPlatformState::GameCenterPlatformState() : m_Available(false), m_UserImageHandle(0)
{
    SetGameCenterDomain(mono_domain_get());
}

GameCenterPlatformState& GameCenterPlatformState::Get()
{
    // Init runs inside the initializer, so a thread racing on the first use waits for the finished
    // instance instead of reading m_Available while it is still false.
    static GameCenterPlatformState* state = []
    {
        auto* created = new GameCenterPlatformState();
        created->Init();
        return created;
    }();
    return *state;
}

void GameCenterPlatformState::Init()
{
    m_Available = GameCenterService::Get().Exists() && IsSystemVersionAtLeast("4.1");
    if (!m_Available)
        PrintConsole("Warning, GameCenter is not supported on this device\n");
}

void GameCenterPlatformState::Authenticate()
{
    if (!m_Available)
    {
        GameCenterCallStatic("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (IsAuthenticated())
    {
        GameCenterCallStatic("AuthenticateCallbackWrapper", 1);
        return;
    }
    GameCenterService::Get().AuthenticateLocalPlayer(
        [](const GameCenterError* error)
        {
            // The player's state decides, not the error: an error beside an authenticated player
            // still ends in the answer 1.
            if (GameCenterService::Get().GetLocalPlayer().authenticated)
            {
                // From "5.0" the reply waits for the photo's step. That step answers 1 even when
                // the photo failed, since the sign-in itself succeeded and an empty picture takes
                // the photo's place.
                if (IsSystemVersionAtLeast("5.0"))
                {
                    PrintConsole("User authenticated (>iOS5)\n");
                    GameCenterService::Get().LoadPhoto(
                        GameCenterService::Get().GetLocalPlayer().playerID,
                        GameCenterPictureStepOnMainThread(
                            [](const GameCenterImage* photo, const GameCenterError* photoError)
                            {
                                // The picture is made on the main thread; the
                                // reply follows it there.
                                Get().SetUserImage(TextureFromPlayerPhoto(photo, photoError));
                                GameCenterQueueCallback("AuthenticateCallbackWrapper", 1);
                            }));
                    return;
                }
                PrintConsole("User authenticated\n");
                GameCenterRunOnMainThread(
                    []
                    {
                        Get().SetUserImage(CreateEmptyUserImage());
                        GameCenterQueueCallback("AuthenticateCallbackWrapper", 1);
                    });
                return;
            }
            PrintConsole("Failed to authenticate local user %s\n", error != nullptr ? error->description.c_str() : "");
            GameCenterQueueCallback("AuthenticateCallbackWrapper", 0);
        });
}

bool GameCenterPlatformState::IsAuthenticated() const
{
    return m_Available && GameCenterService::Get().GetLocalPlayer().authenticated;
}

bool GameCenterPlatformState::IsUnderage() const
{
    return m_Available && GameCenterService::Get().GetLocalPlayer().underage;
}

std::string GameCenterPlatformState::GetUserName() const
{
    return m_Available ? GameCenterService::Get().GetLocalPlayer().alias : std::string();
}

std::string GameCenterPlatformState::GetUserID() const
{
    return m_Available ? GameCenterService::Get().GetLocalPlayer().playerID : std::string();
}

MonoObject* GameCenterPlatformState::GetUserImage()
{
    if (IsAuthenticated())
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // No handle is stored while the sign-in photo is still on its way; the code then falls
        // through and stores an empty picture, which the photo replaces later.
        if (m_UserImageHandle != 0)
            return mono_gchandle_get_target(m_UserImageHandle);
    }
    MonoObject* image = CreateEmptyUserImage();
    SetUserImage(image);
    return image;
}

void GameCenterPlatformState::SetUserImage(MonoObject* image)
{
    const uint32_t handle = image != nullptr ? mono_gchandle_new(image, false) : 0;
    uint32_t previous;
    {
        // Only the swap needs the lock. Each caller takes away the handle it replaced, so two
        // calls at once free two different handles and none twice.
        std::lock_guard<std::mutex> lock(m_Mutex);
        previous = m_UserImageHandle;
        m_UserImageHandle = handle;
    }
    if (previous != 0)
        mono_gchandle_free(previous);
}

void GameCenterPlatformState::LoadFriends()
{
    if (!IsAuthenticated())
    {
        PrintConsole("Must authenticate first\n");
        GameCenterCallStatic("FriendsCallbackWrapper", 0);
        return;
    }
    GameCenterLoadFriendPlayers();
}
