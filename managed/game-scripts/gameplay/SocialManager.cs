using System;
using OrvexEngine;
using Range = OrvexEngine.SocialPlatforms.Range;

// The game's link to Game Center through the engine's social facade. It signs
// the local player in (once; a failed sign-in may be tried again), then
// reports the sign-in achievement as complete and loads the top 100 entries
// of the game's leaderboard, which it keeps. Other components ask where a
// score would rank on that board, submit scores and open the platform's
// leaderboard screen. The manager lives on a persistent object of its own,
// made on the first use of the class; managers placed in scenes remove their
// own objects when they wake. All state is static.
public class SocialManager : MonoBehaviour
{
    // The game's leaderboard and achievement as registered with the game
    // service, and the title the service gives that leaderboard once it is
    // loaded.
    public const string LeaderboardId = "orvex.wells.total";
    public const string AchievementId = "orvex.wells.signed_in";
    public const string ExpectedTitle = "Total Score";

    const string ManagerObjectName = "Social Manager";
    // The ranks loaded: 1 to 100.
    const int FirstRank = 1;
    const int LoadedRanks = 100;
    // A board of at least this many entries has no free rank below its
    // loaded ones.
    const uint ListedRanks = 100;
    const double CompletePercent = 100.0;

    // The live manager.
    public static SocialManager instance;
    // A sign-in request is outstanding.
    public static bool authenticating;
    // The game's leaderboard, stored when the score load of a sign-in has
    // answered (also when it failed: then without entries or title).
    public static SocialLeaderboard leaderboard;
    // The completion handlers of the achievement and score reports, made on
    // first use and reused.
    public static Action<bool> progressCallback;
    public static Action<bool> scoreCallback;

    // The first use of the class makes the persistent manager. Its Awake runs
    // inside the GameObject constructor, while this initialisation is still
    // under way, and finds no instance yet.
    static SocialManager()
    {
        if (Application.isEditor && !Application.isPlaying)
            return;
        if (instance)
            return;
        GameObject managerObject = new GameObject(ManagerObjectName, typeof(SocialManager));
        DontDestroyOnLoad(managerObject);
    }

    void Awake()
    {
        if (!instance)
            instance = this;
        else
            Destroy(gameObject);
    }

    void Start() { Authenticate(); }

    // The game never joins a multiplayer session, so a manager should never
    // hear of a connection: one that does sits in data built for another use.
    void OnConnectedToServer()
    {
        Debug.WriteError("The game has no network play: " + GetType().Name + " ignores the connection to a server.");
    }

    // Asks the platform to sign the local player in, unless a request is
    // outstanding or the player is signed in already.
    public static void Authenticate()
    {
        if (authenticating)
            return;
        SocialLocalUser user = SocialFacade.LocalUser;
        if (user.authenticated)
            return;
        // Set before asking: the platform may answer inside the call (no game
        // service on the device, or a player signed in already), and that
        // answer clears the flag again.
        authenticating = true;
        user.Authenticate(OnAuthenticated);
    }

    static void OnAuthenticated(bool success)
    {
        if (success)
        {
            LeaderboardRequest request = new LeaderboardRequest();
            SocialFacade.LoadAchievements(OnAchievementsLoaded);
            request.board = SocialFacade.CreateLeaderboard();
            request.board.id = LeaderboardId;
            request.board.range = new Range(FirstRank, LoadedRanks);
            request.board.LoadScores(request.OnScoresLoaded);
            Debug.Write("Game Center: the player is signed in.");
        }
        else
        {
            Debug.Write("Game Center: the player could not be signed in.");
        }
        authenticating = false;
    }

    // Reports the sign-in achievement as complete after every sign-in,
    // whether or not it is complete already.
    static void OnAchievementsLoaded(SocialAchievement[] achievements)
    {
        if (achievements == null || achievements.Length == 0)
            Debug.Write("Game Center: the player has no achievements yet.");
        else
            Debug.Write("Game Center: the player has " + achievements.Length + " achievements.");
        if (progressCallback == null)
            progressCallback = OnProgressReported;
        SocialFacade.ReportProgress(AchievementId, CompletePercent, progressCallback);
    }

    // The platform answers false for an achievement it holds complete already
    // without asking the service (every sign-in after the first reports it
    // again), as for a report the service did not take.
    static void OnProgressReported(bool success)
    {
        if (success)
            Debug.Write("Game Center: the achievement was reported.");
        else
            Debug.Write("Game Center: the achievement is unchanged (complete already, or the report was not taken).");
    }

    static void OnScoreReported(bool success) { Debug.Write("Game Center: score reported: " + success); }

    // The rank score would take on the loaded leaderboard; 0 when it would
    // not be listed or no board is loaded. The player's own best on the board
    // counts when it is higher than score. Only the loaded entries are
    // searched: below all of them a board of 100 entries or more has no rank
    // to give, a smaller one the rank after its last entry.
    public static int RankFor(long score)
    {
        if (leaderboard == null)
            return 0;
        SocialScore own = leaderboard.localUserScore;
        if (own != null && score < own.value)
            score = own.value;
        uint totalRange = leaderboard.maxRange;
        SocialScore[] scores = leaderboard.scores;
        int loaded = scores != null ? scores.Length : 0;
        for (int index = 0; (uint)index < totalRange && index < loaded; ++index)
        {
            SocialScore entry = scores[index];
            if (entry.value <= score)
                return entry.rank;
        }
        if (totalRange < ListedRanks)
            return (int)(totalRange + 1);
        return 0;
    }

    public static bool WouldRank(long score) { return RankFor(score) > 0; }

    // Reports score to the game's leaderboard; only to one that loaded (the
    // service fills the title with the board's scores), so nothing without a
    // board or after a failed load.
    public static void SubmitScore(long score)
    {
        if (leaderboard == null)
            return;
        if (!string.Equals(leaderboard.title, ExpectedTitle, StringComparison.Ordinal))
            return;
        if (scoreCallback == null)
            scoreCallback = OnScoreReported;
        SocialFacade.ReportScore(score, leaderboard.id, scoreCallback);
    }

    public static void ShowLeaderboard() { SocialFacade.ShowLeaderboardUI(); }
}
