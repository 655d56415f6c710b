namespace OrvexEngine.SocialPlatforms
{
// A player's presence; the platform fills the other values.
public enum UserState
{
    Online = 0,
    Offline = 3,
}
}
