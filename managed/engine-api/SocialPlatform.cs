using System;

namespace OrvexEngine
{
// A social service: the local player, other players, achievements, scores,
// leaderboards and the service's own views. Every request answers through its
// callback, later, on the main thread.
public interface SocialPlatform
{
    SocialLocalUser LocalUser { get; }
    void LoadUsers(string[] userIDs, Action<SocialUserProfile[]> callback);
    void ReportProgress(string achievementID, double progress, Action<bool> callback);
    void LoadAchievementDescriptions(Action<SocialAchievementDescription[]> callback);
    void LoadAchievements(Action<SocialAchievement[]> callback);
    SocialAchievement CreateAchievement();
    void ReportScore(long score, string board, Action<bool> callback);
    void LoadScores(string category, Action<SocialScore[]> callback);
    SocialLeaderboard CreateLeaderboard();
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void Authenticate(SocialLocalUser user, Action<bool> callback);
    void LoadFriends(SocialLocalUser user, Action<bool> callback);
    void LoadLeaderboardScores(SocialLeaderboard board, Action<bool> callback);
    bool IsLeaderboardLoading(SocialLeaderboard board);
}
}
