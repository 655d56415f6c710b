using System;

namespace OrvexEngine
{
// A leaderboard: what to load (identifier, audience, ranks, time window) and,
// after a load, its scores, the local player's own entry, its size and title.
public interface SocialLeaderboard
{
    // Loads the scores of the range; the callback gets whether it succeeded.
    void LoadScores(Action<bool> callback);
    string id { get; set; }
    SocialPlatforms.UserScope audience { get; set; }
    // From rank from (the first rank is 1), count entries.
    SocialPlatforms.Range range { get; set; }
    SocialPlatforms.TimeScope timeWindow { get; set; }
    SocialScore localUserScore { get; }
    // The number of entries on the whole leaderboard.
    uint maxRange { get; }
    SocialScore[] scores { get; }
    string title { get; }
}
}
