namespace OrvexEngine.SocialPlatforms
{
// Whose scores a leaderboard loads.
public enum UserScope
{
    Global = 0,
    FriendsOnly = 1,
}
}
