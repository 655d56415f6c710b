using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Text;
using System.Threading;
using OrvexEngine;
using OrvexEngine.SocialPlatforms;
using OrvexEngine.SocialPlatforms.GameCenter;

// What the social scripts saw: every callback adds its entry with the thread
// it ran on ("@main" for the thread MarkMainThread ran on).
public static class Journal
{
    static StringBuilder s_Text = new StringBuilder();
    static int s_MainThread;

    public static void MarkMainThread() { s_MainThread = Thread.CurrentThread.ManagedThreadId; }

    public static void Add(string entry)
    {
        string thread = Thread.CurrentThread.ManagedThreadId == s_MainThread ? "@main" : "@other";
        lock (s_Text)
            s_Text.Append(entry).Append(thread).Append(';');
    }

    public static string Take()
    {
        lock (s_Text)
        {
            string text = s_Text.ToString();
            s_Text.Length = 0;
            return text;
        }
    }
}

// The requests the tests start, through the facade and the platform
// interface as a game script would, and what they read back.
public static class Probe
{
    const BindingFlags kAll = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static;
    static SocialLeaderboard s_Board;

    static SocialPlatform Platform { get { return SocialFacade.ActivePlatform; } }

    // Private state, read the way a debugger would.
    public static object Field(object target, string name)
    {
        for (Type type = target.GetType(); type != null; type = type.BaseType)
        {
            FieldInfo field = type.GetField(name, kAll);
            if (field != null)
                return field.GetValue(target);
        }
        throw new ArgumentException(name);
    }

    static object PlatformStatic(string name)
    {
        return typeof(GameCenterPlatform).GetField(name, kAll).GetValue(null);
    }

    // An entry point of the platform, as the native side calls it.
    static void Entry(string name, params object[] arguments)
    {
        try
        {
            typeof(GameCenterPlatform).GetMethod(name, kAll).Invoke(null, arguments);
        }
        catch (TargetInvocationException exception)
        {
            Journal.Add(name + " raised " + exception.InnerException.GetType().Name);
        }
    }

    static string Date(DateTime date) { return date.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture); }

    static string Number(double value) { return value.ToString(CultureInfo.InvariantCulture); }

    static string Profile(UserProfile user)
    {
        if (user == null)
            return "null";
        Texture2D image = (Texture2D)Field(user, "m_Image");
        return user.id + "/" + user.displayName + "/" + user.friendFlag + "/" + (int)user.state + "/" +
               (image == null ? "no image" : "image");
    }

    static string Profiles(SocialUserProfile[] users)
    {
        StringBuilder text = new StringBuilder(users.Length.ToString());
        foreach (SocialUserProfile user in users)
            text.Append(' ').Append(Profile((UserProfile)user));
        return text.ToString();
    }

    static string ScoreText(SocialScore score)
    {
        if (score == null)
            return "null";
        return score.boardKey + "/" + score.value + "/" + Field(score, "m_UserKey") + "/" +
               Date((DateTime)Field(score, "m_Date")) + "/" + Field(score, "m_DisplayValue") + "/" + score.rank;
    }

    static string Scores(SocialScore[] scores)
    {
        StringBuilder text = new StringBuilder(scores.Length.ToString());
        foreach (SocialScore score in scores)
            text.Append(' ').Append(ScoreText(score));
        return text.ToString();
    }

    static string BoardText(SocialLeaderboard board)
    {
        return Scores(board.scores) + " local " + ScoreText(board.localUserScore) + " max " + board.maxRange +
               " title " + board.title;
    }

    // The local player as the platform keeps it, without refreshing it.
    public static string LocalUserText()
    {
        LocalUser user = (LocalUser)PlatformStatic("localUser");
        if (user == null)
            return "none";
        return Profile(user) + " signed " + user.authenticated + " underage " + Field(user, "m_Underage") +
               " friends " + Profiles((UserProfile[])Field(user, "m_Friends"));
    }

    public static string ReadLocalUser()
    {
        SocialLocalUser user = SocialFacade.LocalUser;
        return user.id;
    }

    public static void SignIn() { SocialFacade.LocalUser.Authenticate(ok => Journal.Add("signed " + ok)); }

    // Signs in with no callback stored: the answer refreshes nothing.
    public static void SignInQuietly() { Platform.Authenticate(SocialFacade.LocalUser, null); }

    public static void AuthenticateAnswer(int result) { Entry("AuthenticateCallbackWrapper", result); }

    public static void ReportProgress(string id, double progress, string tag)
    {
        SocialFacade.ReportProgress(id, progress, ok => Journal.Add("progress" + tag + " " + ok));
    }

    public static void ReportScore(long score, string board)
    {
        SocialFacade.ReportScore(score, board, ok => Journal.Add("score " + ok));
    }

    public static void LoadScores(string category)
    {
        Platform.LoadScores(category, scores => Journal.Add("scores " + Scores(scores)));
    }

    public static void LoadAchievements()
    {
        SocialFacade.LoadAchievements(
            achievements =>
            {
                StringBuilder text = new StringBuilder("achievements " + achievements.Length);
                foreach (SocialAchievement a in achievements)
                    text.Append(' ').Append(a.id).Append('/').Append(Number(a.progressPercent)).Append('/')
                        .Append(a.completed).Append('/').Append(a.hidden).Append('/').Append(Date(a.lastReportTime));
                Journal.Add(text.ToString());
            });
    }

    public static void LoadDescriptions()
    {
        Platform.LoadAchievementDescriptions(
            descriptions =>
            {
                StringBuilder text = new StringBuilder("descriptions " + descriptions.Length);
                foreach (SocialAchievementDescription d in descriptions)
                    text.Append(' ').Append(d.id).Append('/').Append(d.title).Append('/').Append(d.earnedText)
                        .Append('/').Append(d.unearnedText).Append('/').Append(d.hidden).Append('/').Append(d.points)
                        .Append('/').Append(Field(d, "m_Image") == null ? "no image" : "image");
                Journal.Add(text.ToString());
            });
    }

    public static void LoadUsers(string ids)
    {
        Platform.LoadUsers(ids.Split(','), users => Journal.Add("users " + Profiles(users)));
    }

    public static void LoadFriends()
    {
        Platform.LoadFriends(SocialFacade.LocalUser, ok => Journal.Add("friends " + ok));
    }

    // A new board of the range; with ids, only those players' scores.
    public static void LoadBoard(string id, int from, int count, string ids)
    {
        s_Board = SocialFacade.CreateLeaderboard();
        s_Board.id = id;
        s_Board.range = new OrvexEngine.SocialPlatforms.Range(from, count);
        if (ids.Length > 0)
            typeof(Leaderboard).GetField("m_UserKeys", kAll).SetValue(s_Board, ids.Split(','));
        s_Board.LoadScores(ok => Journal.Add("board " + ok + " " + BoardText(s_Board)));
    }

    public static void LoadSameBoardAgain() { s_Board.LoadScores(ok => Journal.Add("again " + ok)); }

    public static bool BoardLoading() { return Platform.IsLeaderboardLoading(s_Board); }

    public static int ActiveBoardCount() { return ((List<GcLeaderboard>)PlatformStatic("activeBoards")).Count; }

    // Disposes the first bound leaderboard twice and asks it whether it loads.
    public static string DisposeFirstBoardTwice()
    {
        GcLeaderboard board = ((List<GcLeaderboard>)PlatformStatic("activeBoards"))[0];
        MethodInfo loading = typeof(GcLeaderboard).GetMethod("Loading", kAll);
        board.Dispose();
        board.Dispose();
        return "pointer " + ((IntPtr)Field(board, "m_Ptr") == IntPtr.Zero ? "cleared" : "kept") + " loading " +
               loading.Invoke(board, null);
    }

    // Leaderboards outside the platform's list, one loaded and disposed and
    // one never loaded, left to the runtime's finalizer thread.
    public static string FinalizeLooseBoards()
    {
        ConstructorInfo make = typeof(GcLeaderboard).GetConstructor(kAll, null, new Type[] { typeof(Leaderboard) }, null);
        GcLeaderboard loaded = (GcLeaderboard)make.Invoke(new object[] { new Leaderboard() });
        typeof(GcLeaderboard).GetMethod("Internal_LoadScores", kAll)
            .Invoke(loaded, new object[] { "best", 1, 10, 0, 2 });
        bool wasLoading = (bool)typeof(GcLeaderboard).GetMethod("Loading", kAll).Invoke(loaded, null);
        loaded.Dispose();
        make.Invoke(new object[] { new Leaderboard() });
        loaded = null;
        GC.Collect();
        GC.WaitForPendingFinalizers();
        return "loading " + wasLoading;
    }

    public static void ShowAchievements() { Platform.ShowAchievementsUI(); }

    public static void ShowLeaderboard() { SocialFacade.ShowLeaderboardUI(); }

    public static void ResetAchievements() { GameCenterPlatform.ResetAllAchievements(ok => Journal.Add("reset " + ok)); }

    public static void ShowBanner(bool show) { GameCenterPlatform.ShowDefaultAchievementBanner(show); }

    // The friends and users caches and the description cache, filled through
    // the entry points with records as the native side makes them.
    static GcUserProfileData Player(string name, string id, int friendFlag)
    {
        GcUserProfileData data = new GcUserProfileData();
        data.displayName = name;
        data.userKey = id;
        data.friendFlag = friendFlag;
        return data;
    }

    static string Friends() { return Profiles((UserProfile[])PlatformStatic("cachedFriends")); }

    public static string FriendsCache()
    {
        Entry("ClearFriends", 3);
        Entry("SetFriends", Player("One", "G:1", 1), 0);
        Entry("SetFriends", Player("Two", "G:2", 2), 1);
        Entry("SetFriends", Player("Zero", "G:3", 0), 2);
        string filled = Friends();
        Entry("ClearFriends", 3);
        string kept = Friends();
        Entry("SetFriendImage", new Texture2D(4, 4), 1);
        string withImage = Friends();
        Entry("SetFriendImage", new Texture2D(4, 4), 3);
        Entry("SetFriends", Player("Four", "G:4", 1), 3);
        string outside = Friends();
        Entry("ClearFriends", 2);
        return filled + " | " + kept + " | " + withImage + " | " + outside + " | " + Friends();
    }

    public static void DescriptionOutside()
    {
        Entry("ClearAchievementDescriptions", 1);
        Entry("SetAchievementDescription", new GcAchievementDescriptionData(), 1);
    }

    public static string PlatformIdentity()
    {
        SocialPlatform active = SocialFacade.ActivePlatform;
        SocialPlatform first = ActivePlatformHolder.CreatePlatform();
        SocialPlatform second = ActivePlatformHolder.CreatePlatform();
        return "same " + ReferenceEquals(active, SocialFacade.ActivePlatform) + " created " +
               (first is GameCenterPlatform) + " new " + (!ReferenceEquals(first, second) &&
                                                          !ReferenceEquals(first, active)) +
               " kept " + ReferenceEquals(active, ActivePlatformHolder.Instance);
    }

    public static string Defaults()
    {
        LocalUser user = new LocalUser();
        Leaderboard board = new Leaderboard();
        DateTime before = DateTime.Now;
        Score score = new Score("id", 5);
        DateTime after = DateTime.Now;
        DateTime made = (DateTime)Field(score, "m_Date");
        Achievement achievement = new Achievement();
        return "user " + (user.id == ((UserProfile)new LocalUser()).id) + " " + user.displayName.Length + " " +
               user.friendFlag + " " + (int)user.state + " " + user.authenticated + " " +
               ((UserProfile[])Field(user, "m_Friends")).Length + " " + (Field(user, "m_Image") != null) +
               " | board " + board.range.from + " " + board.range.count + " " + (int)board.timeWindow + " " +
               (int)board.audience + " " + board.GetUserFilter().Length + " " + board.scores.Length + " " +
               board.localUserScore.rank + " " + board.localUserScore.value + " " + (board.title == board.id) + " " +
               board.maxRange +
               " | score '" + Field(score, "m_DisplayValue") + "' " + (made >= before && made <= after) + " " +
               score.rank + " " + (Field(score, "m_UserKey").Equals(user.id)) +
               " | achievement " + Number(achievement.progressPercent) + " " + achievement.completed + " " +
               (achievement.lastReportTime == DateTime.MinValue);
    }

    // The user ID a new profile has.
    public static string DefaultUserID() { return new UserProfile().id; }

    public static string BoardTextForm()
    {
        Leaderboard board = new Leaderboard();
        board.id = "best";
        board.SetScores(new SocialScore[] { new Score("best", 17), new Score("best", 23) });
        typeof(Leaderboard).GetField("m_UserKeys", kAll).SetValue(board, new string[] { "G:77" });
        return board.ToString();
    }

    public static string ProfileTextForms()
    {
        UserProfile user = new UserProfile("Name", "G:5", true, UserState.Offline, null);
        Achievement achievement = new Achievement("a1", 50.0, true, false, DateTime.MinValue);
        AchievementDescription description = new AchievementDescription("d1", "T", null, "E", "U", true, 7);
        return user + "\n" + achievement + "\n" + description;
    }
}

// The benchmark's two sides: the platform's score answer, and the same
// scores made from plain arrays.
public static class SocialBench
{
    static SocialScore[] s_Last;
    static string[] s_Boards, s_Players, s_Texts;
    static long[] s_Values;
    static DateTime[] s_Dates;
    static int[] s_Ranks;

    // Stores a score callback in the platform, as a load would.
    public static void ListenForScores()
    {
        Action<SocialScore[]> sink = scores => s_Last = scores;
        typeof(GameCenterPlatform).GetField("s_ScoreLoaderCallback", BindingFlags.NonPublic | BindingFlags.Static)
            .SetValue(null, sink);
    }

    public static int LastCount() { return s_Last == null ? -1 : s_Last.Length; }

    public static void PrepareArrays(int count)
    {
        s_Boards = new string[count];
        s_Players = new string[count];
        s_Texts = new string[count];
        s_Values = new long[count];
        s_Dates = new DateTime[count];
        s_Ranks = new int[count];
        for (int index = 0; index < count; ++index)
        {
            s_Boards[index] = "best";
            s_Players[index] = "G:" + index;
            s_Texts[index] = index + " pts";
            s_Values[index] = (1L << 32) + index;
            s_Dates[index] = new DateTime(1970, 1, 1).AddSeconds(1.9e9 + index);
            s_Ranks[index] = index + 1;
        }
    }

    public static void MakeScoresFromArrays()
    {
        Score[] scores = new Score[s_Values.Length];
        for (int index = 0; index < scores.Length; ++index)
            scores[index] = new Score(s_Boards[index], s_Values[index], s_Players[index], s_Dates[index],
                                      s_Texts[index], s_Ranks[index]);
        s_Last = scores;
    }
}
