using System;

namespace OrvexEngine.SocialPlatforms
{
// One leaderboard entry.
public class Score : SocialScore
{
    // Kept for the platform's views, which read it by name; nothing here reads it.
#pragma warning disable 0414
    private string m_DisplayValue;
#pragma warning restore 0414
    private string m_UserKey;
    private string m_BoardKey;
    private DateTime m_Date;
    private int m_Rank;
    private long m_Value;

    public Score(string boardKey, long value, string userKey, DateTime date, string displayValue, int rank)
    {
        m_BoardKey = boardKey;
        m_Value = value;
        m_UserKey = userKey;
        m_Date = date;
        m_DisplayValue = displayValue;
        m_Rank = rank;
    }

    // A score not yet on any board: no player, no text, no rank, made now.
    public Score(string boardKey, long value)
        : this(boardKey, value, UserProfile.DefaultUserID, DateTime.Now, "", -1)
    {
    }

    public override string ToString()
    {
        return string.Concat(new object[] {
            "Rank: ", m_Rank, ", value: ", m_Value, ", board: ", m_BoardKey, ", player: ", m_UserKey,
            ", date: ", m_Date });
    }

    public string boardKey
    {
        get { return m_BoardKey; }
        set { m_BoardKey = value; }
    }

    public long value
    {
        get { return m_Value; }
        set { m_Value = value; }
    }

    public int rank
    {
        get { return m_Rank; }
    }
}
}
