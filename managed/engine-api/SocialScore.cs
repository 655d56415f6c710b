namespace OrvexEngine
{
// One entry of a leaderboard.
public interface SocialScore
{
    string boardKey { get; set; }
    long value { get; set; }
    // 1 for the first place.
    int rank { get; }
}
}
