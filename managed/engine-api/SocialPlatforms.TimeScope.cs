namespace OrvexEngine.SocialPlatforms
{
// The period a leaderboard covers.
public enum TimeScope
{
    Today = 0,
    Week = 1,
    AllTime = 2,
}
}
