// Fixtures of the social manager tests: the manager's statics read and its
// operations called from C#, the game's leaderboard loaded again as a sign-in
// loads it, and managers placed in scenes.
using System;
using OrvexEngine;

public static class SocialChecks
{
    public static string LeaderboardId() { return SocialManager.LeaderboardId; }

    public static string AchievementId() { return SocialManager.AchievementId; }

    public static string ExpectedTitle() { return SocialManager.ExpectedTitle; }

    // The first use of the class makes the persistent manager.
    public static bool HasInstance() { return SocialManager.instance; }

    public static void Authenticate() { SocialManager.Authenticate(); }

    public static bool Authenticating() { return SocialManager.authenticating; }

    public static bool HasBoard() { return SocialManager.leaderboard != null; }

    public static int RankFor(long score) { return SocialManager.RankFor(score); }

    public static bool WouldRank(long score) { return SocialManager.WouldRank(score); }

    public static void SubmitScore(long score) { SocialManager.SubmitScore(score); }

    public static void ShowLeaderboard() { SocialManager.ShowLeaderboard(); }

    // A new load of the game's leaderboard through the game's request, as a
    // sign-in starts it; its answer replaces the manager's board.
    public static void LoadBoard()
    {
        LeaderboardRequest request = new LeaderboardRequest();
        request.board = SocialFacade.CreateLeaderboard();
        request.board.id = SocialManager.LeaderboardId;
        request.board.range = new OrvexEngine.SocialPlatforms.Range(1, 100);
        request.board.LoadScores(request.OnScoresLoaded);
    }

    static SocialLeaderboard keptBoard;
    static Action<bool> keptProgress;

    // Remembers the board and the progress handler, for SinceKept.
    public static void Keep()
    {
        keptBoard = SocialManager.leaderboard;
        keptProgress = SocialManager.progressCallback;
    }

    public static string SinceKept()
    {
        return "board " + (object.ReferenceEquals(keptBoard, SocialManager.leaderboard) ? "same" : "new") +
               " progress " + (object.ReferenceEquals(keptProgress, SocialManager.progressCallback) ? "same" : "new");
    }

    // Every live manager by its object's name, the instance's first.
    public static string Managers()
    {
        string names = SocialManager.instance ? "instance=" + SocialManager.instance.gameObject.name : "instance=none";
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(SocialManager)))
            names += " [" + ((SocialManager)found).gameObject.name + "]";
        return names;
    }

    // A manager in a scene object, as scene data would place one.
    public static void PlaceInScene(string name)
    {
        GameObject placed = BenchScene.MakeInactive(name);
        placed.AddComponentOfType(typeof(SocialManager));
        placed.active = true;
    }

    public static void SendConnected() { SocialManager.instance.gameObject.SendMessage("OnConnectedToServer"); }
}
