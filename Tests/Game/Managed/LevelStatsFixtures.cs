// Fixtures of the level statistics tests: finishes recorded at the bench's
// level time, what they leave in LevelStats and the stored bests, and the
// completed event's handlers.
using OrvexEngine;

public static class LevelStatsChecks
{
    static bool watching;

    // Journals each completed event with the continue index stored at that
    // moment: "completed@<index>". A second handler, added and removed again,
    // must never be called.
    public static void Watch()
    {
        if (watching)
            return;
        watching = true;
        LevelStats.completed += OnCompleted;
        LevelStats.completed += OnRemoved;
        LevelStats.completed -= OnRemoved;
    }

    static void OnCompleted() { Journal.Add("completed@" + PlayerPrefs.GetInt(GameTexts.ContinueLevelKey, -1)); }

    static void OnRemoved() { Journal.Add("removed handler called"); }

    public static void StartLevel() { LevelStats.StartLevel(); }

    public static float LevelTime() { return LevelBootstrap.LevelTime(); }

    // The finish and what it leaves in LevelStats.
    public static string Finish(int stars, int launches)
    {
        LevelStats.RecordFinish(stars, launches);
        return "stars=" + LevelStats.stars + " points=" + LevelStats.starPoints + " bonus=" + LevelStats.timeBonus +
               " score=" + LevelStats.score + " next=" + LevelStats.levelNumber +
               " newBest=" + BenchText.Of(LevelStats.IsNewBest()) +
               " finished=" + BenchText.Of(LevelStats.IsFinished());
    }

    // "<best stars>/<best score>" of the scene.
    public static string Bests(string sceneName)
    {
        return ScoreBook.BestStars(sceneName) + "/" + ScoreBook.BestScore(sceneName);
    }

    public static int TotalScore() { return ScoreBook.TotalScore(); }

    // A best score as an edited store holds it, its digest made with the
    // salt the game ships.
    public static void ForgeBestScore(string sceneName, int score) { SignedPrefs.SetInt(sceneName + "_score", score); }

    public static int LevelBestScore(int levelIndex) { return ScoreBook.LevelBestScore(levelIndex); }

    public static bool IsLevelCompleted(int levelIndex) { return LevelStats.IsLevelCompleted(levelIndex); }

    public static int RankOf(int score) { return ScoreBook.RankOf(score); }

    public static bool SignedIn() { return SocialManager.leaderboard != null; }
}
