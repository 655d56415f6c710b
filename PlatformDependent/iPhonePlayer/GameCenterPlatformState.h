#pragma once

// The local player's side of the scripts' social platform: whether the game
// service is usable on this device (decided once, at the first use), and
// authentication with its answer "AuthenticateCallbackWrapper". One
// process-wide instance, never destroyed.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <mutex>
#include <string>

class GameCenterPlatformState
{
public:
    // Made on first use; records the scripting domain current then as the one
    // completion handlers on other threads attach to.
    static GameCenterPlatformState& Get();

    // Answers 0 at once when the service is not usable, 1 at once when the
    // player is already authenticated (no request); otherwise asks the
    // service, whose handler queues 1 or 0.
    void Authenticate();
    bool IsAuthenticated() const;
    bool IsUnderage() const;
    // Empty when the service is not usable or gives none.
    std::string GetUserName() const;
    std::string GetUserID() const;
    // The local player's picture (a managed Texture2D): while authenticated,
    // the one stored at sign-in; otherwise a new empty picture, stored, on
    // every call. Main thread.
    MonoObject* GetUserImage();
    // Keeps image (null clears it) as the user image through a strong GC
    // handle, which replaces the previous one.
    void SetUserImage(MonoObject* image);
    // Without authentication: "Must authenticate first" and
    // "FriendsCallbackWrapper" 0 at once.
    void LoadFriends();

    bool IsAvailable() const { return m_Available; }

private:
    GameCenterPlatformState();
    // The service's player class is present and the system is "4.1" or later;
    // otherwise the console warns.
    void Init();

    bool m_Available;
    // Guards the user image handle; never held during a managed call.
    std::mutex m_Mutex;
    uint32_t m_UserImageHandle;
};

