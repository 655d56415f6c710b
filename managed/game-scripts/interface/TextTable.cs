using System.Collections.Generic;
using OrvexEngine;

// The game's display texts by key, and four pools of messages drawn at random
// by the stars a finish won. Texts are plain English; the game's font covers
// their characters. Filled when the type is first used.
public static class TextTable
{
    // Put before a key that has no text, so that the key shows instead.
    public const string MissingMarker = "#";

    // The last message of the one-star and the no-star pools.
    const string TryAgainMessage = "Give it another throw!";

    public static readonly Dictionary<string, string> texts = MakeTexts();

    // Three stars.
    public static readonly List<string> messagePool1 = new List<string> {
        "Perfect!", "Three stars, well thrown!", "Flawless flight!", "Right on target!", "Masterful!",
        "Nothing left to improve!",
    };
    // Two stars.
    public static readonly List<string> messagePool2 = new List<string> {
        "Great throw!", "Nearly perfect!", "So close to three!", "Well done!", "A fine landing!",
    };
    // One star.
    public static readonly List<string> messagePool3 = new List<string> {
        "You made it!", "A star is a start!", "Room to improve!", TryAgainMessage,
    };
    // No star.
    public static readonly List<string> messagePool4 = new List<string> {
        "Keep trying!", "Almost there!", "Not this time!", TryAgainMessage,
    };

    // The text of the key; for a missing key (or none) the marker followed by
    // the key.
    public static string Lookup(string key)
    {
        string found;
        if (key != null && texts.TryGetValue(key, out found))
            return found;
        return MissingMarker + key;
    }

    // A message drawn uniformly from the rating's pool; values other than
    // the four ratings draw from the no-star pool.
    public static string RandomMessage(StarRating rating)
    {
        List<string> pool = PoolOf(rating);
        return pool[Random.Range(0, pool.Count)];
    }

    public static List<string> PoolOf(StarRating rating)
    {
        switch (rating)
        {
        case StarRating.ThreeStars:
            return messagePool1;
        case StarRating.TwoStars:
            return messagePool2;
        case StarRating.OneStar:
            return messagePool3;
        default:
            return messagePool4;
        }
    }

    static Dictionary<string, string> MakeTexts()
    {
        Dictionary<string, string> made = new Dictionary<string, string>(100);
        made.Add("", "");
        made.Add("Loading", "Loading...");
        made.Add("Paused", "Paused");
        made.Add("Resume", "Resume");
        made.Add("Restart", "Restart");
        made.Add("Menu", "Menu");
        made.Add("Continue", "Continue");
        made.Add("Score", "Score");
        made.Add("Best", "Best");
        made.Add("Bonus", "Time bonus");
        made.Add("Total", "Total");
        made.Add("Complete", "Level complete!");
        made.Add("Locked", "Locked");
        made.Add(GameTexts.NewBestKey, "New best!");
        made.Add(GameTexts.RankKey, "Rank {0}");
        made.Add(GameTexts.NewBestRankKey, "New best! Rank {0}");
        return made;
    }
}
