using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
// The native side of one leaderboard load and the board it fills. The native
// leaderboard (m_Ptr) keeps this object alive until Dispose; the results
// arrive through the four setters, which the native side calls by name.
[StructLayout(LayoutKind.Sequential)]
public class GcLeaderboard
{
    internal IntPtr m_Ptr;
    internal Leaderboard m_GenericLeaderboard;

    internal GcLeaderboard(Leaderboard board) { m_GenericLeaderboard = board; }

    ~GcLeaderboard() { Dispose(); }

    internal bool Contains(Leaderboard board) { return m_GenericLeaderboard == board; }

    internal void SetScores(GcScoreData[] scoreDatas)
    {
        if (m_GenericLeaderboard != null)
            m_GenericLeaderboard.SetScores(GcScoreData.ToScores(scoreDatas));
    }

    internal void SetLocalScore(GcScoreData scoreData)
    {
        if (m_GenericLeaderboard != null)
            m_GenericLeaderboard.SetLocalUserScore(scoreData.ToScore());
    }

    internal void SetMaxRange(uint maxRange)
    {
        if (m_GenericLeaderboard != null)
            m_GenericLeaderboard.SetMaxRange(maxRange);
    }

    internal void SetTitle(string title)
    {
        if (m_GenericLeaderboard != null)
            m_GenericLeaderboard.SetTitle(title);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    internal extern void Internal_LoadScores(string category, int from, int count, int userScope, int timeScope);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
    // False once disposed.
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal extern bool Loading();
    // Releases the native leaderboard; harmless twice.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void Dispose();
}
}
