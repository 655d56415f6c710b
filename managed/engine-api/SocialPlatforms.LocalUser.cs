using System;

namespace OrvexEngine.SocialPlatforms
{
// The player of this device; the platform fills it when it signs in.
public class LocalUser : UserProfile, SocialLocalUser
{
    // The friends and the age flag are kept for the platform's views, which read
    // them by name; nothing here reads them.
#pragma warning disable 0414
    private UserProfile[] m_Friends;
    private bool m_Authenticated;
    private bool m_Underage;
#pragma warning restore 0414

    public LocalUser()
    {
        m_Friends = new UserProfile[0];
        m_Authenticated = false;
        m_Underage = false;
    }

    public void Authenticate(Action<bool> callback) { ActivePlatformHolder.Instance.Authenticate(this, callback); }

    public void SetFriends(UserProfile[] friends) { m_Friends = friends; }
    public void SetAuthenticated(bool value) { m_Authenticated = value; }
    public void SetUnderage(bool value) { m_Underage = value; }

    public bool authenticated
    {
        get { return m_Authenticated; }
    }
}
}
