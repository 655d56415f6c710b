namespace OrvexEngine.SocialPlatforms
{
// A run of leaderboard ranks: count entries from rank from.
public struct Range
{
    public int from;
    public int count;

    public Range(int from, int count)
    {
        this.from = from;
        this.count = count;
    }
}
}
