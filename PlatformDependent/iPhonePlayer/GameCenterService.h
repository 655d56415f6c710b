#pragma once

// An in-process stand-in for the phone's game service (local player,
// authentication, and the completion delivery of its asynchronous requests).
// It holds no engine logic: the bridge asks, the service answers through
// completions. Tests script it; its default lets a normal run sign in.
//
// The player's start-up configures it from "GameCenter.json" at the top of
// the data folder (ConfigureFromDataFolder): the game's leaderboards with
// their titles and its achievement descriptions. UTF-8 JSON of at most 1 MiB;
// every member is checked and unknown members are errors:
//   {
//     "leaderboards": [                                  // optional
//       { "identifier": "orvex.wells.total",             // required, unique, not empty
//         "title": "Total Score" }                       // required
//     ],
//     "achievements": [                                  // optional
//       { "identifier": "orvex.wells.signed_in",         // required, unique, not empty
//         "title": "Signed In",                          // optional texts, default ""
//         "achievedDescription": "...", "unachievedDescription": "...",
//         "hidden": false,                               // optional, default false
//         "maximumPoints": 10 }                          // optional, 0 to 1000, default 0
//     ]
//   }
// Configured, it keeps what it receives for the game in "gamecenter.json"
// beside the player preferences (GameCenterKeptRecords.h, written as the
// preferences are): each player's best score on each leaderboard, and the
// local player's achievements, so that a best score and its rank survive a
// restart. A report's save does not wait for the file's lock when another
// process holds it; the exit's SaveUnsavedRecords writes what it left. A score load of a named leaderboard answers its title and the kept
// scores ranked highest first; reports to leaderboards or achievements the
// file does not name fail. Achievements have no pictures. Without the file
// the service is as tests script it (SetLeaderboard, ...). A damaged
// configuration or kept-records file gives one logged error and an empty
// board.
//
// Every request records its name, may be told to fail, and answers through a
// completion that is never run inside the request: it is delivered on the
// thread chosen (the main run loop, the service's worker thread, or a new
// thread), or held until the test releases it. Thread safe.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An error as the service reports it.
struct GameCenterError
{
    std::string description;
    std::string domain;
    int code = 0;
};

enum GameCenterDelivery
{
    kGameCenterDeliverOnMainRunLoop,
    kGameCenterDeliverOnWorkerThread,
    kGameCenterDeliverOnNewThread,
};

// A picture as the service hands it over: its encoded PNG bytes and its size
// in points.
struct GameCenterImage
{
    std::vector<uint8_t> png;
    double width = 0.0;
    double height = 0.0;
};

// A player's photo as a photo load answers it: the picture, the error, or
// both (a cached picture despite the error).
struct GameCenterPhoto
{
    bool hasImage = false;
    GameCenterImage image;
    bool hasError = false;
    GameCenterError error;
};

// The local player as the service knows it.
struct GameCenterLocalPlayer
{
    bool authenticated = false;
    std::string alias;
    std::string playerID;
    bool underage = false;
};

// Another player as the service knows it.
struct GameCenterPlayer
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

// One achievement of the local player. Dates are seconds since 1970.
struct GameCenterAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    double lastReportedDate = 0.0;
    bool showsCompletionBanner = false;
};

// The description of an achievement, with its picture or the error of its
// picture's load.
struct GameCenterAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
    GameCenterPhoto image;
};

// One score as reported.
struct GameCenterReportedScore
{
    std::string category;
    int64_t value = 0;
};

// One score of a leaderboard. Dates are seconds since 1970.
struct GameCenterScore
{
    std::string category;
    int64_t value = 0;
    double date = 0.0;
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

// A leaderboard as the service keeps it, by category.
struct GameCenterLeaderboardData
{
    std::vector<GameCenterScore> scores;
    bool hasLocalPlayerScore = false;
    GameCenterScore localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;
};

// One leaderboard request: what the caller set, and whether its load is in
// flight (until its completion ran). Shared by the caller and the service.
struct GameCenterLeaderboardRequest
{
    std::string category;
    int timeScope = 0;
    int playerScope = 0;
    int rangeStart = 1;
    int rangeLength = 25;
    std::vector<std::string> playerIDs;
    std::atomic<bool> loading{false};
};

// What a leaderboard request asked for when its load started.
struct GameCenterLeaderboardQuery
{
    std::string category;
    int timeScope = 0;
    int playerScope = 0;
    int rangeStart = 0;
    int rangeLength = 0;
    std::vector<std::string> playerIDs;
};

// One line of a standard view as the stand-in shows it, in three columns.
// Leaderboard: the rank, the player's alias and the formatted score, marked
// for the local player. Achievements: the points, the title and the
// completion ("Completed" or a percentage), marked when completed.
struct GameCenterViewRow
{
    std::string lead;
    std::string label;
    std::string detail;
    bool marked = false;
};

// One of the service's standard views (achievements or leaderboards), a
// modal controller. Its Done button (FinishView) or the test (FinishViews)
// finishes it; the service then tells its delegate, once. What it shows is
// taken when it is made (GameCenterViewContent.h).
struct GameCenterViewController
{
    enum Kind
    {
        kAchievements,
        kLeaderboard,
    };
    Kind kind = kAchievements;
    std::function<void()> didFinish;
    std::string title;
    std::vector<GameCenterViewRow> rows;
};

struct GameCenterConfiguration;

class GameCenterService
{
public:
    // Null when the request succeeded.
    typedef std::function<void(const GameCenterError* error)> ErrorCompletion;
    // The achievements, or the error (and no list).
    typedef std::function<void(const GameCenterError* error, const std::vector<GameCenterAchievement>* achievements)>
        AchievementsCompletion;
    // The leaderboard, or the error (and none).
    typedef std::function<void(const GameCenterError* error, const GameCenterLeaderboardData* leaderboard)>
        LeaderboardCompletion;
    // The IDs, or the error (and no list).
    typedef std::function<void(const GameCenterError* error, const std::vector<std::string>* playerIDs)>
        PlayerIDsCompletion;
    // The players, or the error (and no list).
    typedef std::function<void(const GameCenterError* error, const std::vector<GameCenterPlayer>* players)>
        PlayersCompletion;
    // The descriptions, or the error (and no list).
    typedef std::function<void(const GameCenterError* error,
                               const std::vector<GameCenterAchievementDescription>* descriptions)>
        DescriptionsCompletion;
    // The picture (null when none came) and the error (null on success).
    typedef std::function<void(const GameCenterImage* image, const GameCenterError* error)> PhotoCompletion;

    GameCenterService();
    ~GameCenterService();
    GameCenterService(const GameCenterService&) = delete;
    GameCenterService& operator=(const GameCenterService&) = delete;

    // The process-wide service, made on first use with the default state.
    static GameCenterService& Get();

    // Back to the default: the service exists, one local player ("Player",
    // "G:1") authenticates, nothing fails, completions go to the main run
    // loop at once; held completions are dropped, the record is emptied and
    // the configuration is forgotten (the kept-records file stays as it is).
    // Waits for the threads the service started.
    void Reset();

    // The game the service knows: its leaderboards and achievement
    // descriptions, and the kept records read from keptRecordsPath (empty:
    // kept in memory only; a missing file: none yet). Replaces the achievement
    // descriptions, the kept achievements and any earlier configuration.
    // Leaderboards set by SetLeaderboard answer before configured ones.
    void Configure(const GameCenterConfiguration& configuration, const std::string& keptRecordsPath);
    // The player's start-up: configures the service from the data folder's
    // "GameCenter.json", keeping records in keptRecordsFolder (empty: memory
    // only). Without the file nothing changes; a file that cannot be read or
    // is damaged is logged once and leaves the service unconfigured.
    void ConfigureFromDataFolder(const std::string& dataFolder, const std::string& keptRecordsFolder);
    // The exit's last save of the kept records: writes them when a save
    // during play could not (a report's save does not wait for a lock that
    // another process holds), waiting for that lock up to StoreFile's bound.
    // Nothing when the file is up to date.
    void SaveUnsavedRecords();
    // Whether a configuration is in use.
    bool IsConfigured() const;

    // Test side: the script of the service.
    void SetExists(bool exists);
    // What the next authentication gives: the player on success, or the error.
    void SetLocalPlayer(const GameCenterLocalPlayer& player);
    // The game's achievement descriptions (none by default).
    void SetAchievementDescriptions(const std::vector<GameCenterAchievementDescription>& descriptions);
    // The local player's friends, by ID (none by default).
    void SetFriendIDs(const std::vector<std::string>& playerIDs);
    // The players a player load can find, by ID (none by default).
    void SetPlayers(const std::vector<GameCenterPlayer>& players);
    // What a photo load of the player ID answers; by default the local
    // player "G:1" has a plain 2 x 2 picture and other players none (an
    // error).
    void SetPhoto(const std::string& playerID, const GameCenterPhoto& photo);
    // Requests of that name ("authenticate", ...) fail with the error until
    // cleared with ClearFailure.
    void FailRequest(const std::string& request, const GameCenterError& error);
    void ClearFailure(const std::string& request);
    void SetDelivery(GameCenterDelivery delivery);
    // While set, completions wait until ReleaseHeldCompletions.
    void SetHoldCompletions(bool hold);
    int GetHeldCompletionCount() const;
    // Delivers up to count held completions (all when negative), oldest first,
    // each on the chosen thread; answers how many went.
    int ReleaseHeldCompletions(int count = -1);
    // Delivers the held completion at index (0 is the oldest) out of order;
    // false when there is none.
    bool ReleaseHeldCompletionAt(int index);
    // Waits until every completion sent to the worker or a new thread ran.
    void WaitForThreads();
    // The names of the requests received, in order.
    std::vector<std::string> GetCalls() const;
    // The player's achievements as kept (reports replace by identifier).
    void SetAchievements(const std::vector<GameCenterAchievement>& achievements);
    std::vector<GameCenterAchievement> GetAchievements() const;
    std::vector<GameCenterReportedScore> GetReportedScores() const;
    void SetLeaderboard(const std::string& category, const GameCenterLeaderboardData& leaderboard);
    // The leaderboard loads received, in order.
    std::vector<GameCenterLeaderboardQuery> GetLeaderboardQueries() const;

    // While set, making a standard view fails (the maker answers null).
    void SetViewCreationFails(bool fails);
    // Finishes every standard view still alive: each delegate is told once,
    // on the calling thread. Answers how many were finished.
    int FinishViews();
    // Finishes one live view, as its Done button does: its delegate is told
    // once, on the calling thread. False when view is not a live view.
    bool FinishView(const GameCenterViewController* view);
    // The live standard view at the address (a controller the shell
    // presents, say); null when the address holds none.
    std::shared_ptr<GameCenterViewController> FindView(const void* controller) const;
    // The banner the platform shows once the local player has signed in
    // ("Welcome back, <alias>"): the one of the last successful
    // authentication, handed out once; empty when none succeeded since the
    // last call.
    std::string TakeSignInBanner();

    // Bridge side: the service's interface.
    // Whether the service's player class is present on this device.
    bool Exists() const;
    GameCenterLocalPlayer GetLocalPlayer() const;
    // Authenticates the local player; the completion sees the error or null.
    void AuthenticateLocalPlayer(ErrorCompletion completion);
    // "loadAchievementDescriptions": the descriptions as set.
    void LoadAchievementDescriptions(DescriptionsCompletion completion);
    // "loadImage": the picture of the description with the identifier, or
    // its error (an error too when it has neither).
    void LoadAchievementDescriptionImage(const std::string& identifier, PhotoCompletion completion);
    // "loadFriends": the friends' IDs.
    void LoadFriendIDs(PlayerIDsCompletion completion);
    // "loadPlayers": the players of the IDs that it knows, in the IDs' order.
    void LoadPlayers(const std::vector<std::string>& playerIDs, PlayersCompletion completion);
    // "loadPhoto": the player's photo as set.
    void LoadPhoto(const std::string& playerID, PhotoCompletion completion);
    // "loadAchievements": the kept achievements.
    void LoadAchievements(AchievementsCompletion completion);
    // "reportAchievement": kept on success (completed at 100 percent).
    // Configured: an achievement without a description (as configured or
    // set), or a percentage that is not a finite number, fails; a kept one is
    // dated now, hidden as its description says, and written to the
    // kept-records file; one that would take that file past the size its
    // reader accepts fails (logged) and is not kept.
    void ReportAchievement(const GameCenterAchievement& achievement, ErrorCompletion completion);
    // "resetAchievements": the kept achievements are dropped on success (and
    // from the kept-records file when configured).
    void ResetAchievements(ErrorCompletion completion);
    // "loadScores": the leaderboard of the request's category as set, else
    // the configured leaderboard made from the kept scores, else an empty
    // one; the request is loading until the completion ran.
    void LoadScores(const std::shared_ptr<GameCenterLeaderboardRequest>& request, LeaderboardCompletion completion);
    // "createAchievementView" / "createLeaderboardView": a new view; null
    // when creation was told to fail. The achievements view shows the
    // described achievements with the kept progress; the leaderboard view
    // the game's first configured leaderboard (else the first one set) as a
    // score load of its top 100 ranks answers it.
    std::shared_ptr<GameCenterViewController> CreateAchievementViewController();
    std::shared_ptr<GameCenterViewController> CreateLeaderboardViewController();
    // "reportScore": recorded on success (GetReportedScores). Configured: a
    // leaderboard the configuration does not name, or no signed-in player,
    // fails; the player's best is kept, dated now, and written to the
    // kept-records file; one that would take that file past the size its
    // reader accepts fails (logged) and is not kept.
    void ReportScore(const std::string& category, int64_t value, ErrorCompletion completion);

private:
    struct State;
    // Records the request and answers its scripted failure (null for none).
    std::unique_ptr<GameCenterError> BeginRequest(const char* name);
    // The leaderboard a score load of the query answers. Under the lock.
    GameCenterLeaderboardData MakeLeaderboardLocked(const GameCenterLeaderboardQuery& query) const;
    void Complete(std::function<void()> completion);
    void Deliver(std::function<void()> completion);

    std::unique_ptr<State> m_State;
};
