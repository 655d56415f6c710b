using System;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
// One leaderboard entry as the native side fills it (by field name).
public struct GcScoreData
{
    public string category;
    // The 64-bit value in two halves; the low one is unsigned.
    public int lowWord;
    public int highWord;
    // Seconds since 1970-01-01 00:00:00.
    public int date;
    public string displayValue;
    public string playerKey;
    public int rank;

    public Score ToScore()
    {
        long value = (long)highWord * 4294967296L + (long)(uint)lowWord;
        return new Score(category, value, playerKey, new DateTime(1970, 1, 1, 0, 0, 0, 0).AddSeconds(date),
                         displayValue, rank);
    }

    // Each record converted, in order; none for a null array.
    internal static Score[] ToScores(GcScoreData[] records)
    {
        int count = records != null ? records.Length : 0;
        Score[] scores = new Score[count];
        for (int index = 0; index < count; ++index)
            scores[index] = records[index].ToScore();
        return scores;
    }
}
}
