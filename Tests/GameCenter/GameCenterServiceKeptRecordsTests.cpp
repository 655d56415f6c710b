// The service configured for a game: it answers the configured leaderboards
// from what it kept, keeps it in a file beside the preferences across a
// restart, and falls back to an empty board (one log line) on damaged files.
// Each test uses services of its own, their completions on the worker thread.
#include "PlatformDependent/iPhonePlayer/GameCenterConfiguration.h"
#include "PlatformDependent/iPhonePlayer/GameCenterKeptRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/StoreFile.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
const char kConfiguration[] = R"({"leaderboards": [{"identifier": "total", "title": "Total Score"}],
                                  "achievements": [{"identifier": "in", "title": "Signed In", "hidden": true}]})";

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A data folder with the configuration and an empty preferences folder.
struct Folders
{
    std::filesystem::path data;
    std::filesystem::path preferences;
    std::filesystem::path kept;
};

Folders MakeFolders(const std::string& configuration)
{
    const std::filesystem::path root = MakeTemporaryFolder("gamecenter-kept");
    Folders folders{root / "Data", root / "Library" / "Preferences", {}};
    folders.kept = folders.preferences / kGameCenterKeptRecordsFileName;
    std::filesystem::create_directories(folders.data);
    std::filesystem::create_directories(folders.preferences);
    if (!configuration.empty())
        WriteText(folders.data / kGameCenterConfigurationFileName, configuration);
    return folders;
}

// A service as the player's start-up leaves it, its local player signed in.
std::unique_ptr<GameCenterService> StartService(const Folders& folders, const char* playerID = "G:1")
{
    auto service = std::make_unique<GameCenterService>();
    service->SetDelivery(kGameCenterDeliverOnWorkerThread);
    service->ConfigureFromDataFolder(folders.data.string(), folders.preferences.string());
    GameCenterLocalPlayer player;
    player.alias = playerID;
    player.playerID = playerID;
    service->SetLocalPlayer(player);
    service->AuthenticateLocalPlayer([](const GameCenterError*) {});
    service->WaitForThreads();
    return service;
}

// The answer of a request: whether it succeeded.
bool ReportScore(GameCenterService& service, const char* category, int64_t value)
{
    bool succeeded = false;
    service.ReportScore(category, value, [&](const GameCenterError* error) { succeeded = error == nullptr; });
    service.WaitForThreads();
    return succeeded;
}

bool ReportAchievement(GameCenterService& service, const char* identifier, double percent)
{
    GameCenterAchievement achievement;
    achievement.identifier = identifier;
    achievement.percentComplete = percent;
    bool succeeded = false;
    service.ReportAchievement(achievement, [&](const GameCenterError* error) { succeeded = error == nullptr; });
    service.WaitForThreads();
    return succeeded;
}

// The top 100 of the category, as the game loads it.
GameCenterLeaderboardData LoadBoard(GameCenterService& service, const char* category = "total")
{
    auto request = std::make_shared<GameCenterLeaderboardRequest>();
    request->category = category;
    request->rangeStart = 1;
    request->rangeLength = 100;
    GameCenterLeaderboardData answer;
    service.LoadScores(request,
                       [&](const GameCenterError*, const GameCenterLeaderboardData* leaderboard)
                       {
                           if (leaderboard != nullptr)
                               answer = *leaderboard;
                       });
    service.WaitForThreads();
    return answer;
}

std::vector<GameCenterAchievement> LoadAchievements(GameCenterService& service)
{
    std::vector<GameCenterAchievement> answer;
    service.LoadAchievements([&](const GameCenterError*, const std::vector<GameCenterAchievement>* achievements)
                             { answer = achievements != nullptr ? *achievements : answer; });
    service.WaitForThreads();
    return answer;
}

TEST(GameCenterServiceKeptRecordsTest, ABestScoreAndItsRankSurviveARestart)
{
    const Folders folders = MakeFolders(kConfiguration);
    LogCapture log;
    {
        std::unique_ptr<GameCenterService> other = StartService(folders, "G:2");
        EXPECT_TRUE(ReportScore(*other, "total", 400));
        std::unique_ptr<GameCenterService> service = StartService(folders);
        ASSERT_TRUE(service->IsConfigured());
        const GameCenterLeaderboardData empty = LoadBoard(*service);
        EXPECT_EQ(empty.title, "Total Score");
        EXPECT_EQ(empty.maxRange, 1u);
        EXPECT_FALSE(empty.hasLocalPlayerScore);
        EXPECT_TRUE(ReportScore(*service, "total", 300));
        EXPECT_TRUE(ReportScore(*service, "total", 500));
        EXPECT_TRUE(ReportScore(*service, "total", 200));
        EXPECT_EQ(service->GetReportedScores().size(), 3u);
        EXPECT_TRUE(ReportAchievement(*service, "in", 100.0));
    }
    // A new process: the kept file is all that is left.
    std::unique_ptr<GameCenterService> restarted = StartService(folders);
    const GameCenterLeaderboardData board = LoadBoard(*restarted);
    EXPECT_EQ(board.title, "Total Score");
    EXPECT_EQ(board.maxRange, 2u);
    ASSERT_EQ(board.scores.size(), 2u);
    EXPECT_EQ(board.scores[0].playerID, "G:1");
    EXPECT_EQ(board.scores[0].formattedValue, "500");
    EXPECT_EQ(board.scores[1].playerID, "G:2");
    EXPECT_EQ(board.scores[1].rank, 2);
    ASSERT_TRUE(board.hasLocalPlayerScore);
    EXPECT_EQ(board.localPlayerScore.value, 500);
    EXPECT_EQ(board.localPlayerScore.rank, 1);
    EXPECT_GT(board.localPlayerScore.date, 1.7e9);
    const std::vector<GameCenterAchievement> achievements = LoadAchievements(*restarted);
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements[0].identifier, "in");
    EXPECT_TRUE(achievements[0].completed);
    EXPECT_TRUE(achievements[0].hidden);
    EXPECT_GT(achievements[0].lastReportedDate, 1.7e9);

    // A reset of the achievements reaches the file too.
    bool reset = false;
    restarted->ResetAchievements([&](const GameCenterError* error) { reset = error == nullptr; });
    restarted->WaitForThreads();
    EXPECT_TRUE(reset);
    EXPECT_TRUE(LoadAchievements(*StartService(folders)).empty());
    EXPECT_TRUE(log.Empty()) << TestLog::LogText();
    // Only the file and its lock: no temporary file is left.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folders.preferences), std::filesystem::directory_iterator()),
        2);
}

// Configured, the service answers as the game service does for what the
// configuration does not name; what tests set still comes first.
TEST(GameCenterServiceKeptRecordsTest, UnnamedLeaderboardsAndAchievementsAreRefusedAndSetBoardsComeFirst)
{
    const Folders folders = MakeFolders(kConfiguration);
    std::unique_ptr<GameCenterService> service = StartService(folders);
    EXPECT_FALSE(ReportScore(*service, "Total", 10));
    EXPECT_FALSE(ReportAchievement(*service, "out", 100.0));
    EXPECT_FALSE(ReportAchievement(*service, "in", std::nan("")));
    EXPECT_TRUE(service->GetReportedScores().empty());
    EXPECT_TRUE(LoadAchievements(*service).empty());
    EXPECT_FALSE(std::filesystem::exists(folders.kept));
    const GameCenterLeaderboardData unnamed = LoadBoard(*service, "Total");
    EXPECT_EQ(unnamed.title, "");
    EXPECT_EQ(unnamed.maxRange, 0u);

    // A score needs a signed-in player to be kept under.
    GameCenterService signedOut;
    signedOut.SetDelivery(kGameCenterDeliverOnWorkerThread);
    signedOut.ConfigureFromDataFolder(folders.data.string(), folders.preferences.string());
    EXPECT_FALSE(ReportScore(signedOut, "total", 10));

    GameCenterLeaderboardData set;
    set.title = "Set";
    set.maxRange = 9;
    service->SetLeaderboard("total", set);
    EXPECT_EQ(LoadBoard(*service).title, "Set");
    // Reset forgets the configuration; the file stays.
    ASSERT_TRUE(ReportScore(*service, "total", 10));
    service->Reset();
    EXPECT_FALSE(service->IsConfigured());
    EXPECT_TRUE(std::filesystem::exists(folders.kept));
}

// Without the configuration file the service is what tests script: any
// category is taken, nothing is written, and a kept file left beside the
// preferences is not read.
TEST(GameCenterServiceKeptRecordsTest, WithoutAConfigurationTheServiceIsAsScripted)
{
    const Folders folders = MakeFolders("");
    const std::string stray = R"({"version": 1, "scores": [{"leaderboard": "total", "player": "G:1", "value": 7,
                                  "date": 0}], "achievements": []})";
    WriteText(folders.kept, stray);
    LogCapture log;
    for (const std::string& dataFolder : {folders.data.string(), std::string()})
    {
        std::unique_ptr<GameCenterService> service = std::make_unique<GameCenterService>();
        service->SetDelivery(kGameCenterDeliverOnWorkerThread);
        service->ConfigureFromDataFolder(dataFolder, folders.preferences.string());
        EXPECT_FALSE(service->IsConfigured());
        EXPECT_TRUE(ReportScore(*service, "anything", 5));
        EXPECT_TRUE(ReportAchievement(*service, "anything", 50.0));
        const GameCenterLeaderboardData board = LoadBoard(*service);
        EXPECT_EQ(board.title, "");
        EXPECT_TRUE(board.scores.empty());
        EXPECT_FALSE(board.hasLocalPlayerScore);
    }
    EXPECT_EQ(ReadText(folders.kept), stray);
    EXPECT_TRUE(log.Empty()) << TestLog::LogText();
}

// The kept file never grows past the size its reader accepts: a report that
// would take it there fails and is not kept, and the file stays readable.
TEST(GameCenterServiceKeptRecordsTest, AReportThatWouldOverfillTheKeptFileFailsAndIsNotKept)
{
    const Folders folders = MakeFolders(kConfiguration);
    // Another player's score with an ID long enough that the file lacks 40
    // bytes of its largest size, fewer than another score takes.
    GameCenterKeptRecords records;
    records.scores.resize(1);
    records.scores[0].category = "total";
    records.scores[0].playerID = "G:2";
    records.scores[0].value = 1;
    records.scores[0].playerID.append(kGameCenterKeptRecordsMaximumSize - 40 - records.Encode().size(), 'x');
    const std::vector<uint8_t> nearlyFull = records.Encode();
    ASSERT_EQ(nearlyFull.size(), kGameCenterKeptRecordsMaximumSize - 40);
    WriteText(folders.kept, std::string(nearlyFull.begin(), nearlyFull.end()));

    LogCapture log;
    std::unique_ptr<GameCenterService> service = StartService(folders);
    EXPECT_FALSE(ReportScore(*service, "total", 10));
    EXPECT_FALSE(ReportAchievement(*service, "in", 100.0));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u) << TestLog::LogText();
    for (const std::string& message : messages)
        EXPECT_EQ(message.rfind("Could not keep the Game Center records: they would take ", 0), 0u) << message;
    EXPECT_NE(messages[0].find("more than the 16777216 their file '" + folders.kept.string() + "' may hold."),
              std::string::npos)
        << messages[0];

    EXPECT_TRUE(service->GetReportedScores().empty());
    EXPECT_TRUE(LoadAchievements(*service).empty());
    EXPECT_EQ(LoadBoard(*service).maxRange, 1u);
    EXPECT_FALSE(LoadBoard(*service).hasLocalPlayerScore);
    EXPECT_EQ(ReadText(folders.kept), std::string(nearlyFull.begin(), nearlyFull.end()));
    EXPECT_EQ(LoadBoard(*StartService(folders)).maxRange, 1u);
    EXPECT_EQ(log.Messages().size(), 2u) << TestLog::LogText();
}

struct DamagedFile
{
    const char* configuration;
    const char* kept;
    // The one logged line holds this; the board is titled expectedTitle.
    const char* logged;
    const char* expectedTitle;
};

TEST(GameCenterServiceKeptRecordsTest, ADamagedFileGivesOneLogLineAndAnEmptyBoard)
{
    const DamagedFile cases[] = {
        {"{", nullptr, "is damaged (it is not JSON); the game's leaderboards and achievements are unknown.", ""},
        {R"({"leaderboards": [{"identifier": "total"}]})", nullptr,
         "is damaged (leaderboards[0].title is missing); the game's leaderboards and achievements are unknown.", ""},
        {kConfiguration, "{\"version\": 1, \"scores\": [", "is damaged (it is not JSON); it was kept as",
         "Total Score"},
        {kConfiguration, R"({"version": 1, "scores": [{"leaderboard": "total"}], "achievements": []})",
         "is damaged (scores[0].player is missing); it was kept as", "Total Score"},
        {kConfiguration, "\x89PNG\r\n", "is damaged (it is not JSON); it was kept as", "Total Score"},
    };
    for (const DamagedFile& damaged : cases)
    {
        SCOPED_TRACE(damaged.logged);
        const Folders folders = MakeFolders(damaged.configuration);
        if (damaged.kept != nullptr)
            WriteText(folders.kept, damaged.kept);
        LogCapture log;
        std::unique_ptr<GameCenterService> service = StartService(folders);
        ASSERT_EQ(log.Messages().size(), 1u) << TestLog::LogText();
        EXPECT_NE(log.Messages()[0].find(damaged.logged), std::string::npos) << log.Messages()[0];
        const GameCenterLeaderboardData board = LoadBoard(*service);
        EXPECT_EQ(board.title, damaged.expectedTitle);
        EXPECT_TRUE(board.scores.empty());
        EXPECT_EQ(board.maxRange, 0u);
        EXPECT_FALSE(board.hasLocalPlayerScore);
        if (damaged.kept == nullptr)
            continue;
        // The damaged file is kept aside; the next report writes a new one.
        std::filesystem::path aside = folders.kept;
        aside += ".damaged";
        EXPECT_EQ(ReadText(aside), damaged.kept);
        ASSERT_TRUE(ReportScore(*service, "total", 42));
        EXPECT_EQ(LoadBoard(*StartService(folders)).localPlayerScore.value, 42);
        EXPECT_EQ(log.Messages().size(), 1u) << TestLog::LogText();
    }
}

// The kept file's lock, held by another open file as another player on the
// same root would hold it, until the end of the scope.
struct KeptFileLockHolder
{
    explicit KeptFileLockHolder(const Folders& folders)
        : descriptor(open((folders.kept.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
    }
    ~KeptFileLockHolder() { close(descriptor); }
    KeptFileLockHolder(const KeptFileLockHolder&) = delete;
    KeptFileLockHolder& operator=(const KeptFileLockHolder&) = delete;

    int descriptor;
};

// Another process holds the kept file's lock. Reports during play do not
// wait for it: they succeed, say once that the records are kept in memory,
// and the exit's save writes them, waiting for the lock. A service that
// starts meanwhile waits for the lock before it reads the records.
TEST(GameCenterServiceKeptRecordsTest, ReportsDoNotWaitForALockHeldElsewhereAndTheExitSavesThem)
{
    const Folders folders = MakeFolders(kConfiguration);
    std::unique_ptr<GameCenterService> service = StartService(folders);
    const std::string lockPath = folders.kept.string() + ".lock";
    const std::string held = "The lock '" + lockPath +
                             "' of the Game Center records file is held by another process: the changes are kept in "
                             "memory for the next save.";
    LogCapture log;
    {
        // Small, so that a save or a read that waits ends soon too.
        StoreFile::SetLockWaitLimit(0.05);
        const KeptFileLockHolder holder(folders);
        EXPECT_TRUE(ReportScore(*service, "total", 42));
        EXPECT_TRUE(ReportAchievement(*service, "in", 100.0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{held});
        EXPECT_EQ(LoadBoard(*service).localPlayerScore.value, 42);
        EXPECT_FALSE(std::filesystem::exists(folders.kept));
        StartService(folders);
        StoreFile::SetLockWaitLimit(StoreFile::kDefaultLockWaitSeconds);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{
                      held,
                      "The lock '" + lockPath +
                          "' of the Game Center records file is held by another process: waiting for it up to 0.05 "
                          "s.",
                      "Could not lock the Game Center records file '" + folders.kept.string() +
                          "' (another process held the lock for 0.05 s); temporary files of interrupted saves are "
                          "left in place."}));
    }
    service->SaveUnsavedRecords();
    EXPECT_EQ(LoadBoard(*StartService(folders)).localPlayerScore.value, 42);
    EXPECT_EQ(LoadAchievements(*StartService(folders)).size(), 1u);

    // Held again in a later spell (no gap makes one spell of the two): the
    // next report says so again, and the exit's save waits until the holder
    // lets go.
    std::optional<KeptFileLockHolder> holder(std::in_place, folders);
    TestLog::ClearLog();
    StoreFile::SetHeldLockSpellGapForTests(0.0);
    EXPECT_TRUE(ReportScore(*service, "total", 50));
    StoreFile::SetHeldLockSpellGapForTests(StoreFile::kHeldLockSpellGapSeconds);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{held});
    StoreFile::SetLockWaitLimit(kTestHangGuardSeconds);
    std::thread exitSave([&service] { service->SaveUnsavedRecords(); });
    EXPECT_TRUE(WaitUntil([&log] { return log.Messages().size() == 2; }));
    holder.reset();
    exitSave.join();
    StoreFile::SetLockWaitLimit(StoreFile::kDefaultLockWaitSeconds);
    EXPECT_EQ(log.Messages().back(), "The lock '" + folders.kept.string() +
                                         ".lock' of the Game Center records file is held by another process: waiting "
                                         "for it up to 60 s.");
    EXPECT_EQ(LoadBoard(*StartService(folders)).localPlayerScore.value, 50);
    // Written: nothing more to save.
    TestLog::ClearLog();
    {
        const KeptFileLockHolder again(folders);
        service->SaveUnsavedRecords();
    }
    EXPECT_TRUE(log.Empty()) << TestLog::LogText();
}
} // namespace
