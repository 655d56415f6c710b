namespace OrvexEngine.SocialPlatforms
{
// A player as a platform fills it.
public class UserProfile : SocialUserProfile
{
    // The ID of a profile no platform has filled; no service gives out IDs
    // with spaces or brackets, so it never equals a real player's.
    internal const string DefaultUserID = "(no player id)";
    internal const string DefaultUserName = "Unknown player";
    // Between the parts of the text forms of profiles and achievements.
    internal const string TextSeparator = " | ";

    protected string m_DisplayName;
    protected string m_ID;
    protected Texture2D m_Image;
    protected bool m_FriendFlag;
    protected UserState m_State;

    public UserProfile()
    {
        m_DisplayName = DefaultUserName;
        m_ID = DefaultUserID;
        m_FriendFlag = false;
        m_State = UserState.Offline;
        m_Image = new Texture2D(32, 32);
    }

    public UserProfile(string displayName, string id, bool friendFlag, UserState state, Texture2D image)
    {
        m_DisplayName = displayName;
        m_ID = id;
        m_FriendFlag = friendFlag;
        m_State = state;
        m_Image = image;
    }

    public override string ToString()
    {
        return string.Concat(new object[] {
            id, TextSeparator, displayName, TextSeparator, friendFlag, TextSeparator, state });
    }

    public void SetUserName(string name) { m_DisplayName = name; }
    public void SetUserID(string id) { m_ID = id; }
    public void SetImage(Texture2D image) { m_Image = image; }

    public string displayName
    {
        get { return m_DisplayName; }
    }

    public string id
    {
        get { return m_ID; }
    }

    public bool friendFlag
    {
        get { return m_FriendFlag; }
    }

    public UserState state
    {
        get { return m_State; }
    }
}
}
