// Bindings of OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard, a pointer
// wrapper ("m_Ptr") of one native leaderboard load. None of them raises.
#include "PlatformDependent/iPhonePlayer/GameCenterLeaderboard.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/object.h>

namespace
{
// A new native leaderboard, held by the wrapper and owned by it: the results
// of its load go to the wrapper.
GameCenterLeaderboard* MakeLeaderboard(MonoObject* self)
{
    auto* leaderboard = new GameCenterLeaderboard();
    MarkOwnedByManagedObject(leaderboard);
    SetPointerWrapperAddress(self, leaderboard);
    return leaderboard;
}

void LeaderboardLoadScores(MonoObject* self, MonoString* category, int rangeStart, int rangeCount, int userScope,
                           int timeScope)
{
    const std::string categoryText = MonoStringToUTF8(category);
    GameCenterLeaderboard* leaderboard = MakeLeaderboard(self);
    leaderboard->Create();
    leaderboard->SetOwner(self);
    leaderboard->LoadScores(categoryText, rangeStart, rangeCount, userScope, timeScope);
}

// Only those players' scores: ranks 1 to 10 of everyone.
void LeaderboardLoadScoresWithUsers(MonoObject* self, MonoString* category, int timeScope, MonoArray* userIDs)
{
    const std::string categoryText = MonoStringToUTF8(category);
    GameCenterLeaderboard* leaderboard = MakeLeaderboard(self);
    leaderboard->CreateWithPlayerIDs(userIDs);
    leaderboard->SetOwner(self);
    leaderboard->LoadScores(categoryText, 1, 10, 0, timeScope);
}

// False without a native leaderboard (never loaded, or disposed).
MonoBoolean LeaderboardLoading(MonoObject* self)
{
    auto* leaderboard = static_cast<GameCenterLeaderboard*>(GetPointerWrapperAddress(self));
    return leaderboard != nullptr && leaderboard->IsLoading() ? 1 : 0;
}

// Also the wrapper's finalizer, on the runtime's finalizer thread, without a
// hand-over to the main thread: the record is reached only through this
// wrapper, and Release only drops a shared request and frees a GC handle (the
// runtime locks its handle table). While the record lives its strong handle
// keeps the wrapper alive, so in practice the finalizer meets an empty
// wrapper; records still bound at shutdown stay until the process ends.
void LeaderboardDispose(MonoObject* self)
{
    auto* leaderboard = static_cast<GameCenterLeaderboard*>(GetPointerWrapperAddress(self));
    if (leaderboard != nullptr)
    {
        leaderboard->Release();
        delete leaderboard;
    }
    SetPointerWrapperAddress(self, nullptr);
}

} // namespace

#define GC_LEADERBOARD "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

void RegisterGcLeaderboardBindings()
{
    AddInternalCall(GC_LEADERBOARD "Internal_LoadScores", &LeaderboardLoadScores);
    AddInternalCall(GC_LEADERBOARD "Internal_LoadScoresWithUsers", &LeaderboardLoadScoresWithUsers);
    AddInternalCall(GC_LEADERBOARD "Loading", &LeaderboardLoading);
    AddInternalCall(GC_LEADERBOARD "Dispose", &LeaderboardDispose);
}

#undef GC_LEADERBOARD
