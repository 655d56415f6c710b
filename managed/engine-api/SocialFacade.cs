using System;
using OrvexEngine.SocialPlatforms;

namespace OrvexEngine
{
// The scripts' way to the social services: each call goes to the active
// platform, fetched anew every time.
public static class SocialFacade
{
    public static SocialPlatform ActivePlatform
    {
        get { return ActivePlatformHolder.Instance; }
    }

    public static SocialLocalUser LocalUser
    {
        get { return ActivePlatform.LocalUser; }
    }

    public static void ReportScore(long score, string board, Action<bool> callback)
    {
        ActivePlatform.ReportScore(score, board, callback);
    }

    public static SocialLeaderboard CreateLeaderboard() { return ActivePlatform.CreateLeaderboard(); }

    public static void ReportProgress(string achievementID, double progress, Action<bool> callback)
    {
        ActivePlatform.ReportProgress(achievementID, progress, callback);
    }

    public static void LoadAchievements(Action<SocialAchievement[]> callback)
    {
        ActivePlatform.LoadAchievements(callback);
    }

    public static void ShowLeaderboardUI() { ActivePlatform.ShowLeaderboardUI(); }
}
}
