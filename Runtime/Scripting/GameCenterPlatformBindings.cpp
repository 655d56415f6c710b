// Bindings of OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform: each
// starts a request of the platform's game service bridge or reads its local
// player. The answers come back later through the platform class's static
// entry points, called by name on the main thread. None of them raises.
#include "PlatformDependent/iPhonePlayer/GameCenterAchievementDescriptions.h"
#include "PlatformDependent/iPhonePlayer/GameCenterAchievements.h"
#include "PlatformDependent/iPhonePlayer/GameCenterLeaderboard.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlayers.h"
#include "PlatformDependent/iPhonePlayer/GameCenterViews.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/object.h>

namespace
{
// Already signed in, or no service: answered at once, in this frame.
void Internal_Authenticate()
{
    // The call returns nothing to the script, so even an immediate answer reaches it through the
    // platform class's entry points.
    GameCenterPlatformState::Get().Authenticate();
}

// These functions take no wrapper argument because the managed methods are static; the state comes
// from the one object behind GameCenterPlatformState::Get().
MonoBoolean Internal_Authenticated()
{
    // MonoBoolean is an integer type, so the bool is written out as exactly 1 or 0.
    return GameCenterPlatformState::Get().IsAuthenticated() ? 1 : 0;
}

MonoString* Internal_UserName()
{
    // The name is read from the state at the time of the call and turned into a managed string; no
    // request is started.
    return CreateScriptingStringFromStdString(GameCenterPlatformState::Get().GetUserName());
}

MonoString* Internal_UserID()
{
    return CreateScriptingStringFromStdString(GameCenterPlatformState::Get().GetUserID());
}

MonoBoolean Internal_Underage()
{
    return GameCenterPlatformState::Get().IsUnderage() ? 1 : 0;
}

// The cached picture's wrapper while signed in, else a new empty picture.
MonoObject* Internal_UserImage()
{
    return GameCenterPlatformState::Get().GetUserImage();
}

// Unlike the other Load bindings, this one goes through the state object rather than a free
// function.
void Internal_LoadFriends()
{
    GameCenterPlatformState::Get().LoadFriends();
}

void Internal_LoadUsers(MonoArray* userIDs)
{
    // The managed array is handed on as it is, so reading its elements is left to
    // GameCenterLoadUsers.
    GameCenterLoadUsers(userIDs);
}

// The score is 64 bits wide to match a C# long; narrowing it would cut off scores above
// 2147483647.
void Internal_ReportScore(int64_t score, MonoString* category)
{
    // The category is converted here, so the bridge works on UTF-8 text and needs no managed
    // string.
    GameCenterReportScore(score, MonoStringToUTF8(category));
}

// The argument order differs from Internal_ReportScore: here the identifier comes first and the
// number second. Progress is passed on with no range check or scaling.
void Internal_ReportProgress(MonoString* identifier, double progress)
{
    GameCenterReportProgress(MonoStringToUTF8(identifier), progress);
}

void Internal_LoadScores(MonoString* category)
{
    GameCenterLoadScores(MonoStringToUTF8(category));
}

void Internal_LoadAchievements()
{
    GameCenterLoadAchievements();
}

void Internal_LoadAchievementDescriptions()
{
    GameCenterLoadAchievementDescriptions();
}

void Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}

void Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}

void Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}

// This only hands over a setting; no request is started and no answer follows.
void Internal_ShowDefaultAchievementBanner(MonoBoolean show)
{
    GameCenterSetShowAchievementBanner(ScriptingBoolToBool(show));
}

} // namespace

// Adjacent string literals are joined at compile time, so GAME_CENTER_PLATFORM "Internal_UserID"
// becomes the full class name, the two colons and Internal_UserID.
#define GAME_CENTER_PLATFORM "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"

// Must run before a script first calls one of these methods, since Mono looks internal calls up by
// name. Each name, parameter list and return type has to agree with the managed declaration.
void RegisterGameCenterPlatformBindings()
{
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_Authenticate", &Internal_Authenticate);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_Authenticated", &Internal_Authenticated);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_UserName", &Internal_UserName);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_UserID", &Internal_UserID);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_Underage", &Internal_Underage);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_UserImage", &Internal_UserImage);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_LoadFriends", &Internal_LoadFriends);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_LoadUsers", &Internal_LoadUsers);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_ReportScore", &Internal_ReportScore);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_ReportProgress", &Internal_ReportProgress);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_LoadScores", &Internal_LoadScores);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_LoadAchievements", &Internal_LoadAchievements);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_LoadAchievementDescriptions", &Internal_LoadAchievementDescriptions);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_ShowAchievementsUI", &Internal_ShowAchievementsUI);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_ShowLeaderboardUI", &Internal_ShowLeaderboardUI);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_ResetAllAchievements", &Internal_ResetAllAchievements);
    AddInternalCall(GAME_CENTER_PLATFORM "Internal_ShowDefaultAchievementBanner",
                    &Internal_ShowDefaultAchievementBanner);
}

#undef GAME_CENTER_PLATFORM
