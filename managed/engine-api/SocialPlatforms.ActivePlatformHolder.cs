using OrvexEngine.SocialPlatforms.GameCenter;

namespace OrvexEngine.SocialPlatforms
{
// The social platform of this system, made on first use.
public static class ActivePlatformHolder
{
    private static SocialPlatform s_Active;

    public static SocialPlatform Instance
    {
        get
        {
            if (s_Active == null)
                s_Active = CreatePlatform();
            return s_Active;
        }
    }

    // A new platform on every call; the active one stays.
    public static SocialPlatform CreatePlatform() { return new GameCenterPlatform(); }
}
}
