#pragma once

// The native side of one managed GcLeaderboard: the service's leaderboard
// request and the managed owner that receives the results of its loads
// ("SetScores", "SetLocalScore", "SetMaxRange", "SetTitle", then the queued
// "LeaderboardCallbackWrapper"). Made and released by the script bindings.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <memory>
#include <string>

struct GameCenterLeaderboardRequest;

class GameCenterLeaderboard
{
public:
    GameCenterLeaderboard();
    // Releases.
    ~GameCenterLeaderboard();
    GameCenterLeaderboard(const GameCenterLeaderboard&) = delete;
    GameCenterLeaderboard& operator=(const GameCenterLeaderboard&) = delete;

    // A plain request, or one for those players (a managed string array;
    // null gives none).
    void Create();
    void CreateWithPlayerIDs(MonoArray* playerIDs);
    // The owner is held through a strong handle until Release.
    void SetOwner(MonoObject* owner);
    // Sets category, time scope, player scope and range, in that order, and
    // loads; the handler keeps its own request and owner until it ran.
    void LoadScores(const std::string& category, int rangeStart, int rangeLength, int playerScope, int timeScope);
    // Whether a load is in flight; false without a request.
    bool IsLoading() const;
    // Drops the request and the owner; harmless twice.
    void Release();

private:
    std::shared_ptr<GameCenterLeaderboardRequest> m_Leaderboard;
    uint32_t m_OwnerHandle;
};

// The all-time best score of the category (range 1, 1), answered with
// "ScoreLoaderCallbackWrapper" and the GcScoreData array.
void GameCenterLoadScores(const std::string& category);
