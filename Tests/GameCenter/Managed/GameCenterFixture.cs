// The scripts' social platform as the game service tests see it: every reply
// method records its name, its arguments and whether it ran on the thread
// that called MarkMainThread. FriendsCallbackWrapper is left out, as in the
// engine's own class.
using System;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;

namespace OrvexEngine
{
// The engine's texture made from code, as the pictures arrive.
public class Texture2D : Texture {}
}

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

    public static void RecordEntry(string entry) { Record(entry); }

    public static void RecordScores(string name, GcScoreData[] scores)
    {
        StringBuilder text = new StringBuilder(name).Append("(");
        for (int index = 0; index < scores.Length; ++index)
            text.Append(index == 0 ? "" : ",").Append(scores[index].ToString());
        Record(text.Append(")").ToString());
    }

    // A reply that only counts, for the delivery benchmark.
    static int s_Counted;
    static void CountCallbackWrapper(int value) { s_Counted += value; }

    static void ScoreLoaderCallbackWrapper(GcScoreData[] scores) { RecordScores("ScoreLoaderCallbackWrapper", scores); }
    static void LeaderboardCallbackWrapper(bool result) { Record("LeaderboardCallbackWrapper(" + (result ? 1 : 0) + ")"); }

    // A new leaderboard object for the tests to own loads.
    public static GcLeaderboard NewLeaderboard() { return new GcLeaderboard(); }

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
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void Test_QueueFromAnotherThread();

    // Once armed, the next description trigger starts a push from another
    // thread while it is being delivered.
    static bool s_PushFromAnotherThread;
    public static void ArmPushFromAnotherThread() { s_PushFromAnotherThread = true; }

    static void TriggerAchievementDescriptionCallback()
    {
        Record("TriggerAchievementDescriptionCallback()");
        if (!s_PushFromAnotherThread)
            return;
        s_PushFromAnotherThread = false;
        Test_QueueFromAnotherThread();
    }

    static string Picture(Texture2D image) { return image == null ? "null" : image.GetType().Name; }
    static string Text(string text) { return text == null ? "null" : text; }

    static void ClearUsers(int count) { Record("ClearUsers(" + count + ")"); }
    static void SetFriends(GcUserProfileData data, int index) { Record("SetFriends(" + data + "," + index + ")"); }
    static void SetUser(GcUserProfileData data, int index) { Record("SetUser(" + data + "," + index + ")"); }
    static void SetFriendImage(Texture2D image, int index) { Record("SetFriendImage(" + Picture(image) + "," + index + ")"); }
    static void SetUserImage(Texture2D image, int index) { Record("SetUserImage(" + Picture(image) + "," + index + ")"); }

    static void ClearAchievementDescriptions(int count) { Record("ClearAchievementDescriptions(" + count + ")"); }
    static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
    {
        Record("SetAchievementDescription(" + Text(data.identifier) + "/" + Text(data.title) + "/" +
               Picture(data.image) + "/" + Text(data.earnedText) + "/" + Text(data.unearnedText) + "/" + data.hidden +
               "/" + data.points + "," + index + ")");
    }
    static void SetAchievementDescriptionImage(Texture2D image, int index)
    {
        Record("SetAchievementDescriptionImage(" + Picture(image) + "," + index + ")");
    }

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

public struct GcScoreData
{
    public string category;
    public int lowWord;
    public int highWord;
    public int date;
    public string displayValue;
    public string playerKey;
    public int rank;

    public override string ToString()
    {
        return (category == null ? "null" : category) + "/" + highWord + ":" + lowWord + "/" + date + "/" +
               (displayValue == null ? "null" : displayValue) + "/" + (playerKey == null ? "null" : playerKey) + "/" +
               rank;
    }
}

// A leaderboard's managed side: the native side calls these four by name.
public class GcLeaderboard
{
    void SetScores(GcScoreData[] scores) { GameCenterPlatform.RecordScores("SetScores", scores); }
    void SetLocalScore(GcScoreData score) { GameCenterPlatform.RecordEntry("SetLocalScore(" + score + ")"); }
    void SetMaxRange(uint range) { GameCenterPlatform.RecordEntry("SetMaxRange(" + range + ")"); }
    void SetTitle(string title) { GameCenterPlatform.RecordEntry("SetTitle(" + (title == null ? "null" : title) + ")"); }
}
public struct GcAchievementDescriptionData
{
    public string identifier;
    public string title;
    public OrvexEngine.Texture2D image;
    public string earnedText;
    public string unearnedText;
    public int hidden;
    public int points;
}

public struct GcUserProfileData
{
    public string displayName;
    public string userKey;
    public int friendFlag;
    public OrvexEngine.Texture2D image;

    public override string ToString()
    {
        return (displayName == null ? "null" : displayName) + "/" + (userKey == null ? "null" : userKey) + "/" +
               friendFlag + "/" + (image == null ? "null" : image.GetType().Name);
    }
}
}
