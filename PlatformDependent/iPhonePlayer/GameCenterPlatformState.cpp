#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <mono/metadata/appdomain.h>

bool IsSystemVersionAtLeast(const char* version)
{
    return CompareVersions(GetSystemVersion(), version) >= 0;
}

GameCenterPlatformState::GameCenterPlatformState() : m_Available(false)
{
    SetGameCenterDomain(mono_domain_get());
}

GameCenterPlatformState& GameCenterPlatformState::Get()
{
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
            if (GameCenterService::Get().GetLocalPlayer().authenticated)
            {
                PrintConsole(IsSystemVersionAtLeast("5.0") ? "User authenticated (>iOS5)\n" : "User authenticated\n");
                GameCenterQueueCallback("AuthenticateCallbackWrapper", 1);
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

void GameCenterPlatformState::LoadFriends()
{
    if (!IsAuthenticated())
    {
        PrintConsole("Must authenticate first\n");
        GameCenterCallStatic("FriendsCallbackWrapper", 0);
        return;
    }
}
