using System;
using OrvexEngine;

// The result of the attempt at the running level. LevelBootstrap starts the
// attempt (StartLevel); the goal records its finish (RecordFinish), which
// scores it, stores the bests, unlocks the next level for the continue button
// and raises completed. While a level is being played stars is 0. The fields
// live for the process: loading another scene leaves them as they are until
// the next level starts.
public static partial class LevelStats
{
    // At level start the build index of the loaded scene; after a finish the
    // table index of the next level.
    public static int levelNumber;
    // Stars of the last finish, 0 to 3.
    public static int stars;
    // At level start: a best result was stored for this level already.
    public static bool wasCompletedBefore;
    // Star points of the last finish (stars × ScoreBook.PointsPerStar).
    public static int starPoints;
    // At level start: the stored best score of this level, 0 when none.
    public static int previousBestScore;
    // Time bonus of the last finish.
    public static int timeBonus;
    // Score of the last finish: starPoints + timeBonus.
    public static int score;

    static Action completedHandlers;

    // Raised once per finish, after the bests and the continue level are
    // stored.
    public static event Action completed
    {
        add { completedHandlers += value; }
        remove { completedHandlers -= value; }
    }

    public static void StartLevel()
    {
        stars = 0;
        levelNumber = Application.loadedLevel;
        string sceneName = Application.loadedLevelName;
        wasCompletedBefore = HasBest(sceneName);
        previousBestScore = ScoreBook.BestScore(sceneName);
    }

    // The finish of the running level with stars (0 to 3) after launches
    // throws, at the level time of this frame.
    public static void RecordFinish(int finishStars, int launches)
    {
        ScoreBook.SaveResult(Application.loadedLevelName, finishStars, LevelBootstrap.LevelTime());
        stars = finishStars;
        starPoints = ScoreBook.StarPoints(finishStars);
        timeBonus = ScoreBook.TimeBonus(LevelBootstrap.LevelTime());
        score = ScoreBook.Score(finishStars, LevelBootstrap.LevelTime());
        UnlockNext();
        Action handlers = completedHandlers;
        if (handlers != null)
            handlers();
        ReportLevelFinished(finishStars, launches, score);
    }

    public static bool IsNewBest() { return previousBestScore < score; }

    public static bool IsFinished() { return stars > 0; }

    // Whether the level at that index of the level table has a stored best.
    public static bool IsLevelCompleted(int levelIndex) { return HasBest(GameState.levels[levelIndex].sceneName); }

    // Whether the scene has a best-stars record; its digest is not checked.
    public static bool HasBest(string sceneName) { return PlayerPrefs.HasKey(sceneName + GameTexts.BestStarsSuffix); }

    // The continue button starts after the level finished last: the next
    // table index is stored on every finish, also when it is lower than the
    // stored one.
    public static void UnlockNext()
    {
        levelNumber = GameState.CurrentLevelIndex() + 1;
        PlayerPrefs.StoreInt(GameTexts.ContinueLevelKey, levelNumber);
    }

    // Reports the finish to the analytics service: the online-service part of
    // the game fills it (OnlineServices.ReportLevelFinished).
    static partial void ReportLevelFinished(int finishStars, int launches, int finishScore);

    static partial void ReportLevelFinished(int finishStars, int launches, int finishScore)
    {
        OnlineServices.ReportLevelFinished(finishStars, launches, finishScore);
    }
}
