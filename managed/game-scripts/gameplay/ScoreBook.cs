using OrvexEngine;

// The best stars and best score of every level, in the signed player
// preferences under the level's scene name followed by a suffix, and the
// scoring of a finish: 30000 points a star plus a time bonus of 1000 points
// a second under the level's par time, rounded up. The bests are only ever
// raised; the total of the best scores goes to the game's leaderboard when
// it would rank there.
public static class ScoreBook
{
    public const int PointsPerStar = 30000;
    const float PointsPerSecond = 1000.0f;
    const string BestScoreSuffix = "_score";

    public static int BestStars(string sceneName)
    {
        return SignedPrefs.GetInt(sceneName + GameTexts.BestStarsSuffix, 0);
    }

    public static int BestScore(string sceneName) { return SignedPrefs.GetInt(sceneName + BestScoreSuffix, 0); }

    public static int StarPoints(int stars) { return stars * PointsPerStar; }

    // The bonus of a finish after seconds on the loaded level: nothing past
    // its par time, nothing on a level without one (a scene outside the table
    // has par 0); the kind of the level's goal plays no part.
    public static int TimeBonus(float seconds)
    {
        float par = GameState.FindLevel(Application.loadedLevelName).goal.value;
        float bonus = (par - seconds) * PointsPerSecond;
        if (par < seconds)
            bonus = 0.0f;
        return ScalarMath.CeilingToInteger(bonus);
    }

    public static int Score(int stars, float seconds) { return TimeBonus(seconds) + stars * PointsPerStar; }

    // Keeps the finish where it beats the stored bests (stars and score each
    // on its own), then submits the total of the best scores when it would
    // rank on the game's leaderboard.
    public static void SaveResult(string sceneName, int stars, float seconds)
    {
        int oldStars = BestStars(sceneName);
        int oldScore = BestScore(sceneName);
        if (oldStars < stars)
            SignedPrefs.SetInt(sceneName + GameTexts.BestStarsSuffix, stars);
        int finishScore = Score(stars, seconds);
        if (oldScore < finishScore)
            SignedPrefs.SetInt(sceneName + BestScoreSuffix, finishScore);
        int total = TotalScore();
        if (SocialManager.WouldRank((long)total))
            SocialManager.SubmitScore(total);
    }

    // The sum of the best scores of the level table's levels, held at the
    // int limits: a stored score is any int its digest allows, and an edited
    // store must not wrap the total. A 64-bit sum of a table of ints is exact,
    // and far below 2^53, where doubles are exact too.
    public static int TotalScore()
    {
        long total = 0;
        for (int index = 0; index < GameState.levels.Count; ++index)
            total += LevelBestScore(index);
        return SaturatingConversion.ToInt32((double)total);
    }

    // The best score of the level at that table index; 0 past the table.
    public static int LevelBestScore(int levelIndex)
    {
        if (levelIndex < GameState.levels.Count)
            return BestScore(GameState.levels[levelIndex].sceneName);
        return 0;
    }

    // The rank score would take on the game's leaderboard; 0 when none.
    public static int RankOf(int score) { return SocialManager.RankFor((long)score); }
}
