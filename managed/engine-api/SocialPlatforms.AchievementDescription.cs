namespace OrvexEngine.SocialPlatforms
{
// How an achievement is shown: title, texts, picture, points.
public class AchievementDescription : SocialAchievementDescription
{
    private string m_Title;
    // Kept for the platform's views, which read it by name; nothing here reads it.
#pragma warning disable 0414
    private Texture2D m_Image;
#pragma warning restore 0414
    private string m_EarnedText;
    private string m_UnearnedText;
    private string m_ID;
    private bool m_Hidden;
    private int m_Points;

    public AchievementDescription(string id, string title, Texture2D image, string earnedText,
                                  string unearnedText, bool hidden, int points)
    {
        m_ID = id;
        m_Title = title;
        m_Image = image;
        m_EarnedText = earnedText;
        m_UnearnedText = unearnedText;
        m_Hidden = hidden;
        m_Points = points;
    }

    public override string ToString()
    {
        string separator = UserProfile.TextSeparator;
        return string.Concat(new object[] {
            id, separator, title, separator, earnedText, separator, unearnedText, separator, points, separator, hidden });
    }

    public void SetImage(Texture2D image) { m_Image = image; }

    public string id
    {
        get { return m_ID; }
        set { m_ID = value; }
    }

    public string title
    {
        get { return m_Title; }
    }

    public string earnedText
    {
        get { return m_EarnedText; }
    }

    public string unearnedText
    {
        get { return m_UnearnedText; }
    }

    public bool hidden
    {
        get { return m_Hidden; }
    }

    public int points
    {
        get { return m_Points; }
    }
}
}
