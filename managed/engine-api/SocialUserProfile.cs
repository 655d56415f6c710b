namespace OrvexEngine
{
// A player as the active social platform knows it.
public interface SocialUserProfile
{
    string displayName { get; }
    string id { get; }
    bool friendFlag { get; }
    SocialPlatforms.UserState state { get; }
}
}
