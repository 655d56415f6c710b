using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
// The social platform over the phone's game service. Each request stores
// its callback in the slot of its kind (a second request of a kind replaces
// the first one's callback) and starts the native request; the native side
// answers later through the static entry points below, called by name on the
// main thread, which turn its records into the platform-neutral objects.
// All state is static: every instance is the same platform.
public class GameCenterPlatform : SocialPlatform
{
    private static AchievementDescription[] cachedDescriptions = new AchievementDescription[0];
    private static UserProfile[] cachedFriends = new UserProfile[0];
    private static UserProfile[] cachedUsers = new UserProfile[0];
    // Every leaderboard whose scores were asked for; never shrinks.
    private static List<GcLeaderboard> activeBoards = new List<GcLeaderboard>();
    private static LocalUser localUser;

    private static Action<bool> s_AuthenticateCallback;
    private static Action<bool> s_FriendsCallback;
    private static Action<SocialAchievementDescription[]> s_AchievementDescriptionLoaderCallback;
    private static Action<SocialAchievement[]> s_AchievementLoaderCallback;
    private static Action<bool> s_ProgressCallback;
    private static Action<bool> s_ScoreCallback;
    private static Action<SocialScore[]> s_ScoreLoaderCallback;
    private static Action<bool> s_LeaderboardCallback;
    private static Action<SocialUserProfile[]> s_UsersCallback;
    private static Action<bool> s_ResetAchievements;

    // The interface's operations.

    public void Authenticate(SocialLocalUser user, Action<bool> callback)
    {
        s_AuthenticateCallback = callback;
        Internal_Authenticate();
    }

    public void LoadFriends(SocialLocalUser user, Action<bool> callback)
    {
        s_FriendsCallback = callback;
        Internal_LoadFriends();
    }

    public void LoadAchievementDescriptions(Action<SocialAchievementDescription[]> callback)
    {
        if (Refused<SocialAchievementDescription[]>(callback, new AchievementDescription[0]))
            return;
        s_AchievementDescriptionLoaderCallback = callback;
        Internal_LoadAchievementDescriptions();
    }

    public void ReportProgress(string id, double progress, Action<bool> callback)
    {
        if (Refused(callback, false))
            return;
        s_ProgressCallback = callback;
        Internal_ReportProgress(id, progress);
    }

    public void LoadAchievements(Action<SocialAchievement[]> callback)
    {
        if (Refused<SocialAchievement[]>(callback, new Achievement[0]))
            return;
        s_AchievementLoaderCallback = callback;
        Internal_LoadAchievements();
    }

    public void ReportScore(long score, string board, Action<bool> callback)
    {
        if (Refused(callback, false))
            return;
        s_ScoreCallback = callback;
        Internal_ReportScore(score, board);
    }

    public void LoadScores(string category, Action<SocialScore[]> callback)
    {
        if (Refused<SocialScore[]>(callback, new Score[0]))
            return;
        s_ScoreLoaderCallback = callback;
        Internal_LoadScores(category);
    }

    // A board of another platform raises InvalidCastException.
    public void LoadLeaderboardScores(SocialLeaderboard board, Action<bool> callback)
    {
        if (Refused(callback, false))
            return;
        s_LeaderboardCallback = callback;
        Leaderboard genericBoard = (Leaderboard)board;
        GcLeaderboard gcBoard = new GcLeaderboard(genericBoard);
        activeBoards.Add(gcBoard);
        string[] userIDs = genericBoard.GetUserFilter();
        if (userIDs != null && userIDs.Length > 0)
            gcBoard.Internal_LoadScoresWithUsers(board.id, (int)board.timeWindow, userIDs);
        else
            gcBoard.Internal_LoadScores(board.id, board.range.from, board.range.count, (int)board.audience,
                                        (int)board.timeWindow);
    }

    // Whether the first load made for this very board is still running.
    public bool IsLeaderboardLoading(SocialLeaderboard board)
    {
        if (!RequireAuthentication())
            return false;
        Leaderboard genericBoard = board as Leaderboard;
        foreach (GcLeaderboard gcBoard in activeBoards)
        {
            if (gcBoard.Contains(genericBoard))
                return gcBoard.Loading();
        }
        return false;
    }

    public void LoadUsers(string[] userIDs, Action<SocialUserProfile[]> callback)
    {
        if (Refused<SocialUserProfile[]>(callback, new UserProfile[0]))
            return;
        s_UsersCallback = callback;
        Internal_LoadUsers(userIDs);
    }

    public void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }

    public void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

    public static void ResetAllAchievements(Action<bool> callback)
    {
        s_ResetAchievements = callback;
        Internal_ResetAllAchievements();
    }

    // Whether later completed achievements show the service's banner.
    public static void ShowDefaultAchievementBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

    // Made on first use; filled from the service once the player signed in
    // and while it still has the unfilled ID.
    public SocialLocalUser LocalUser
    {
        get
        {
            if (localUser == null)
                localUser = new LocalUser();
            if (Internal_Authenticated() && localUser.id == UserProfile.DefaultUserID)
                RefreshLocalUser();
            return localUser;
        }
    }

    public SocialLeaderboard CreateLeaderboard() { return new Leaderboard(); }

    public SocialAchievement CreateAchievement() { return new Achievement(); }

    // The entry points the native side calls by name.

    private static void AuthenticateCallbackWrapper(int result)
    {
        if (s_AuthenticateCallback == null)
            return;
        RefreshLocalUser();
        s_AuthenticateCallback(result == 1);
    }

    private static void TriggerFriendsCallbackWrapper(int result)
    {
        // The local user exists: the friends are only loaded for it.
        if (cachedFriends != null)
            localUser.SetFriends(cachedFriends);
        if (s_FriendsCallback != null)
            s_FriendsCallback(result == 1);
    }

    private static void TriggerUsersCallbackWrapper()
    {
        if (s_UsersCallback != null)
            s_UsersCallback(cachedUsers);
    }

    private static void ClearAchievementDescriptions(int size)
    {
        if (cachedDescriptions == null || cachedDescriptions.Length != size)
            cachedDescriptions = new AchievementDescription[size];
    }

    // An index outside the cache raises IndexOutOfRangeException.
    private static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
    {
        cachedDescriptions[index] = data.ToAchievementDescription();
    }

    private static void SetAchievementDescriptionImage(Texture2D texture, int index)
    {
        if (cachedDescriptions.Length <= index || index < 0)
        {
            Debug.Write("A picture arrived for an achievement description outside the list; it is dropped.");
            return;
        }
        cachedDescriptions[index].SetImage(texture);
    }

    private static void TriggerAchievementDescriptionCallback()
    {
        if (s_AchievementDescriptionLoaderCallback == null || cachedDescriptions == null)
            return;
        if (cachedDescriptions.Length == 0)
            Debug.Write("The game service returned no achievement descriptions.");
        s_AchievementDescriptionLoaderCallback(cachedDescriptions);
    }

    private static void ClearFriends(int size) { SafeClearArray(ref cachedFriends, size); }

    private static void ClearUsers(int size) { SafeClearArray(ref cachedUsers, size); }

    private static void SetFriends(GcUserProfileData data, int index) { data.StoreInArray(cachedFriends, index); }

    private static void SetUser(GcUserProfileData data, int index) { data.StoreInArray(cachedUsers, index); }

    private static void SetFriendImage(Texture2D texture, int index) { StoreUserImage(cachedFriends, texture, index); }

    private static void SetUserImage(Texture2D texture, int index) { StoreUserImage(cachedUsers, texture, index); }

    private static void AchievementCallbackWrapper(GcAchievementData[] result)
    {
        if (s_AchievementLoaderCallback == null)
            return;
        int count = result != null ? result.Length : 0;
        if (count == 0)
            Debug.Write("The game service returned no achievements.");
        Achievement[] achievements = new Achievement[count];
        for (int index = 0; index < count; ++index)
            achievements[index] = result[index].ToAchievement();
        s_AchievementLoaderCallback(achievements);
    }

    private static void ProgressCallbackWrapper(bool success)
    {
        if (s_ProgressCallback != null)
            s_ProgressCallback(success);
    }

    private static void ScoreCallbackWrapper(bool success)
    {
        if (s_ScoreCallback != null)
            s_ScoreCallback(success);
    }

    private static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
    {
        if (s_ScoreLoaderCallback == null)
            return;
        s_ScoreLoaderCallback(GcScoreData.ToScores(result));
    }

    private static void LeaderboardCallbackWrapper(bool success)
    {
        if (s_LeaderboardCallback != null)
            s_LeaderboardCallback(success);
    }

    private static void TriggerResetAchievementCallback(bool success)
    {
        if (s_ResetAchievements != null)
            s_ResetAchievements(success);
    }

    // Helpers.

    // A cache is replaced only when its size changes: the entries of an
    // unchanged size stay until they are overwritten.
    private static void SafeClearArray(ref UserProfile[] array, int size)
    {
        if (array == null || array.Length != size)
            array = new UserProfile[size];
    }

    // Not signed in: the callback gets the failure value at once.
    private bool Refused<T>(Action<T> callback, T failure)
    {
        if (RequireAuthentication())
            return false;
        if (callback != null)
            callback(failure);
        return true;
    }

    private bool RequireAuthentication()
    {
        if (!LocalUser.authenticated)
        {
            Debug.Write("The player must sign in to the game service first.");
            return false;
        }
        return true;
    }

    private static void RefreshLocalUser()
    {
        if (localUser == null)
            localUser = new LocalUser();
        localUser.SetAuthenticated(Internal_Authenticated());
        localUser.SetUserName(Internal_UserName());
        localUser.SetUserID(Internal_UserID());
        localUser.SetUnderage(Internal_Underage());
        localUser.SetImage(Internal_UserImage());
    }

    private static void StoreUserImage(UserProfile[] array, Texture2D texture, int index)
    {
        if (array.Length <= index || index < 0)
        {
            Debug.Write("A player's picture arrived for a place outside the player list.");
            Debug.Write("The picture is dropped.");
            return;
        }
        array[index].SetImage(texture);
    }

    // The native operations, in the order the engine registers them.
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_Authenticate();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern bool Internal_Authenticated();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern string Internal_UserName();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern string Internal_UserID();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern bool Internal_Underage();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern Texture2D Internal_UserImage();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_LoadFriends();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_LoadUsers(string[] userIds);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ReportScore(long score, string category);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ReportProgress(string id, double progress);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_LoadScores(string category);
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_LoadAchievements();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_LoadAchievementDescriptions();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ShowAchievementsUI();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ShowLeaderboardUI();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ResetAllAchievements();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void Internal_ShowDefaultAchievementBanner(bool value);
}
}
