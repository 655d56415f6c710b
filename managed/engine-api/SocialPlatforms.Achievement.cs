using System;

namespace OrvexEngine.SocialPlatforms
{
// The local player's progress on one achievement.
public class Achievement : SocialAchievement
{
    internal const string DefaultAchievementID = "unknown_achievement";

    private string m_ID;
    private bool m_Completed;
    private bool m_Hidden;
    private DateTime m_LastReportTime;
    private double m_ProgressPercent;

    public Achievement(string id, double progressPercent, bool completed, bool hidden, DateTime lastReportTime)
    {
        m_ID = id;
        m_ProgressPercent = progressPercent;
        m_Completed = completed;
        m_Hidden = hidden;
        m_LastReportTime = lastReportTime;
    }

    public Achievement(string id, double progressPercent)
    {
        m_ID = id;
        m_ProgressPercent = progressPercent;
        m_Completed = false;
        m_Hidden = false;
        m_LastReportTime = DateTime.MinValue;
    }

    public Achievement() : this(DefaultAchievementID, 0.0) {}

    public override string ToString()
    {
        string separator = UserProfile.TextSeparator;
        return string.Concat(new object[] {
            id, separator, progressPercent, separator, completed, separator, hidden, separator, lastReportTime });
    }

    public string id
    {
        get { return m_ID; }
        set { m_ID = value; }
    }

    public double progressPercent
    {
        get { return m_ProgressPercent; }
        set { m_ProgressPercent = value; }
    }

    public bool completed
    {
        get { return m_Completed; }
    }

    public bool hidden
    {
        get { return m_Hidden; }
    }

    public DateTime lastReportTime
    {
        get { return m_LastReportTime; }
    }
}
}
