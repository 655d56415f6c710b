// The scripts' social platform as the game service tests see it: every reply
// method records its name, its arguments and whether it ran on the thread
// that called MarkMainThread. FriendsCallbackWrapper is left out, as in the
// engine's own class.
using System;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
public class GameCenterPlatform
{
    static readonly object s_Lock = new object();
    static StringBuilder s_Log = new StringBuilder();
    static int s_MainThreadId;

    public static void MarkMainThread()
    {
        s_MainThreadId = Thread.CurrentThread.ManagedThreadId;
    }

    // The replies received since the last call, "Name(arguments)@main" or
    // "...@other", separated by ';'.
    public static string TakeLog()
    {
        lock (s_Lock)
        {
            string log = s_Log.ToString();
            s_Log.Length = 0;
            return log;
        }
    }

    static void Record(string entry)
    {
        string thread = Thread.CurrentThread.ManagedThreadId == s_MainThreadId ? "main" : "other";
        lock (s_Lock)
        {
            s_Log.Append(entry).Append('@').Append(thread).Append(';');
        }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void Test_QueueFromInside();

    static void AuthenticateCallbackWrapper(int result) { Record("AuthenticateCallbackWrapper(" + result + ")"); }
    static void TriggerFriendsCallbackWrapper(int result) { Record("TriggerFriendsCallbackWrapper(" + result + ")"); }
    static void TriggerUsersCallbackWrapper() { Record("TriggerUsersCallbackWrapper()"); }
    static void ProgressCallbackWrapper(int result) { Record("ProgressCallbackWrapper(" + result + ")"); }
    static void ClearFriends(int count) { Record("ClearFriends(" + count + ")"); }
    static void SetMaxRange(object range) { Record("SetMaxRange(" + range + ")"); }
    static void TriggerResetAchievementCallback(int result) { Record("TriggerResetAchievementCallback(" + result + ")"); }

    static void AchievementCallbackWrapper(GcAchievementData[] result)
    {
        StringBuilder text = new StringBuilder("AchievementCallbackWrapper(");
        for (int index = 0; index < result.Length; ++index)
        {
            GcAchievementData data = result[index];
            text.Append(index == 0 ? "" : ",").Append(data.identifier == null ? "null" : data.identifier).Append('/')
                .Append(data.progressPercent.ToString(System.Globalization.CultureInfo.InvariantCulture)).Append('/')
                .Append(data.completed).Append('/').Append(data.hidden).Append('/').Append(data.lastReportTime);
        }
        Record(text.Append(")").ToString());
    }

    // Pushes a reply of its own while it is being delivered.
    static void ScoreCallbackWrapper(int result)
    {
        Record("ScoreCallbackWrapper(" + result + ")");
        if (result == 2)
            Test_QueueFromInside();
    }
}

// The records as the engine API declares them (field names are the native
// side's keys; the layout is the runtime's).
public struct GcAchievementData
{
    public string identifier;
    public double progressPercent;
    public int completed;
    public int hidden;
    public int lastReportTime;
}

public struct GcScoreData { public int m_Rank; }
public struct GcAchievementDescriptionData { public int m_Hidden; }
public struct GcUserProfileData { public int isFriend; }
}
