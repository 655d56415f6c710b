using System;

namespace OrvexEngine.SocialPlatforms
{
// A leaderboard request and, after a load, its answer.
public class Leaderboard : SocialLeaderboard
{
    internal const string DefaultLeaderboardID = "unnamed_leaderboard";

    private SocialScore m_OwnScore;
    private SocialScore[] m_Scores;
    private string m_Title;
    // Only these players' scores when not empty.
    private string[] m_UserKeys;
    private string m_ID;
    private bool m_Loading;
    private uint m_RankLimit;
    private UserScope m_Audience;
    private Range m_Range;
    private TimeScope m_TimeWindow;

    // Ranks 1 to 10 of all time, of everyone.
    public Leaderboard()
    {
        m_ID = DefaultLeaderboardID;
        m_Range = new Range(1, 10);
        m_Audience = UserScope.Global;
        m_TimeWindow = TimeScope.AllTime;
        m_Loading = false;
        m_OwnScore = new Score(DefaultLeaderboardID, 0);
        m_RankLimit = 0;
        m_Scores = new Score[0];
        m_Title = DefaultLeaderboardID;
        m_UserKeys = new string[0];
    }

    public void LoadScores(Action<bool> callback) { ActivePlatformHolder.Instance.LoadLeaderboardScores(this, callback); }

    // The counts of scores and user IDs stand for the arrays.
    public override string ToString()
    {
        return string.Concat(new object[] {
            "ID: '", m_ID, "' title: '", m_Title, "' loading: ", m_Loading, " range from: ", m_Range.from,
            " range count: ", m_Range.count, " max range: ", m_RankLimit, " scores: ", m_Scores.Length,
            " audience: ", m_Audience, " time window: ", m_TimeWindow, " user IDs: ", m_UserKeys.Length });
    }

    public void SetLocalUserScore(SocialScore score) { m_OwnScore = score; }
    public void SetMaxRange(uint maxRange) { m_RankLimit = maxRange; }
    public void SetScores(SocialScore[] scores) { m_Scores = scores; }
    public void SetTitle(string title) { m_Title = title; }
    public string[] GetUserFilter() { return m_UserKeys; }

    public string id
    {
        get { return m_ID; }
        set { m_ID = value; }
    }

    public UserScope audience
    {
        get { return m_Audience; }
        set { m_Audience = value; }
    }

    public Range range
    {
        get { return m_Range; }
        set { m_Range = value; }
    }

    public TimeScope timeWindow
    {
        get { return m_TimeWindow; }
        set { m_TimeWindow = value; }
    }

    public SocialScore localUserScore
    {
        get { return m_OwnScore; }
    }

    public uint maxRange
    {
        get { return m_RankLimit; }
    }

    public SocialScore[] scores
    {
        get { return m_Scores; }
    }

    public string title
    {
        get { return m_Title; }
    }
}
}
