/*
 * Plays the game service inside the process: setters script what it knows, and requests answer
 * from that. A request notes its name and picks up any scripted failure through BeginRequest,
 * changes or copies the state, then gives its handler to Complete, which holds it back or passes
 * it to Deliver for the chosen thread. The shared state is guarded by mutex. Reports and resets of
 * the kept records take saveMutex before mutex, so that the file can be written in order after
 * mutex is released. Without a configuration, reports are remembered in memory only.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"

#include "PlatformDependent/iPhonePlayer/GameCenterConfiguration.h"
#include "PlatformDependent/iPhonePlayer/GameCenterKeptRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterViewContent.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/StoreFile.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
// The player the next authentication signs in, at the start and after Reset. DefaultPhotos takes
// its key from here, so the photo follows a changed playerID.
GameCenterLocalPlayer DefaultLocalPlayer()
{
    GameCenterLocalPlayer player;
    player.authenticated = true;
    player.alias = "Player";
    player.playerID = "G:1";
    return player;
}

// A plain 2 x 2 picture, the default local player's photo.
const uint8_t kPlainPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x70, 0x68, 0x38, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x54, 0xf4, 0x09,
    0xfd, 0x0e, 0x22, 0xb6, 0x4f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::map<std::string, GameCenterPhoto> DefaultPhotos()
{
    GameCenterPhoto photo;
    photo.hasImage = true;
    photo.image.png.assign(std::begin(kPlainPicture), std::end(kPlainPicture));
    // The size goes with the picture's own 2 x 2 pixels, because the texture made from an image
    // takes its dimensions from these members.
    photo.image.width = 2.0;
    photo.image.height = 2.0;
    return {{DefaultLocalPlayer().playerID, photo}};
}

// Seconds since 1970, as the service dates what it keeps.
double SecondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An error the service decides on itself, as opposed to one scripted through FailRequest. It is
// shared because the completion closures keep it.
std::shared_ptr<GameCenterError> ServiceError(const char* description)
{
    return std::make_shared<GameCenterError>(GameCenterError{description, "GKErrorDomain", 0});
}

// The file form of the kept records and their file, written once the
// service's lock is released.
struct KeptRecordsWrite
{
    // Shared, so the file object stays alive once mutex is released. Null means there is nothing
    // to write, which is how Save recognizes a refused or unneeded change.
    std::shared_ptr<const StoreFile> file;
    std::vector<UInt8> bytes;
};

// The ranks a leaderboard view lists, as the platform's view loads them.
constexpr int kViewedRanks = 100;

// Tells the view's delegate, once; it may make another view, so the
// service's lock is not held.
void TellDidFinish(GameCenterViewController& view)
{
    // Moved out and cleared before the call, so a delegate that finishes the same view again finds
    // nothing to call.
    std::function<void()> didFinish = std::move(view.didFinish);
    view.didFinish = nullptr;
    if (didFinish)
        didFinish();
}
} // namespace

struct GameCenterService::State
{
    mutable std::mutex mutex;
    bool exists = true;
    // What signing in will give. localPlayer is what callers see, and it takes this over only in
    // AuthenticateLocalPlayer.
    GameCenterLocalPlayer scriptedPlayer = DefaultLocalPlayer();
    GameCenterLocalPlayer localPlayer;
    std::map<std::string, GameCenterPhoto> photos = DefaultPhotos();
    std::vector<std::string> friendIDs;
    std::vector<GameCenterAchievementDescription> descriptions;
    std::map<std::string, GameCenterPlayer> players;
    // Keyed by the name given to BeginRequest, such as "loadPhoto"; an entry fails each request of
    // that name until it is removed.
    std::map<std::string, GameCenterError> failures;
    GameCenterDelivery delivery = kGameCenterDeliverOnMainRunLoop;
    bool hold = false;
    // Completions kept back while hold is set, oldest first; the state changes of their requests
    // have already happened.
    std::deque<std::function<void()>> held;
    std::vector<std::string> calls;
    std::vector<GameCenterAchievement> achievements;
    std::vector<GameCenterReportedScore> scores;
    std::map<std::string, GameCenterLeaderboardData> leaderboards;
    std::vector<GameCenterLeaderboardQuery> leaderboardQueries;
    bool viewCreationFails = false;
    // Weak, so that the list does not prolong a view's life; a view that is gone simply fails to
    // lock.
    std::vector<std::weak_ptr<GameCenterViewController>> views;
    // The banner of the last successful authentication, until taken.
    std::string signInBanner;

    // The game's configuration (null: none), each player's kept best scores
    // (the kept achievements are `achievements`) and their file (null: kept
    // in memory only). A change of them takes saveMutex first and holds it
    // until it is written, so that the last change is the last written.
    std::unique_ptr<GameCenterConfiguration> configuration;
    // Its own achievements stay empty here: Configure moves them into State's list, and
    // CopyKeptRecords puts both parts together again for encoding.
    GameCenterKeptRecords kept;
    std::shared_ptr<const StoreFile> keptFile;
    std::mutex saveMutex;
    // A change of the kept records is not in their file yet: its save
    // failed, or found the file's lock held by another process (a save
    // during play does not wait for it). The next save writes it, or
    // SaveUnsavedRecords at the exit. Only with saveMutex held.
    bool keptUnsaved = false;

    // Writes write's form of the kept records, if any. Only with saveMutex
    // held. A failed save is logged; what was received stays kept in
    // memory.
    void Save(const KeptRecordsWrite& write, StoreFile::LockWait wait)
    {
        // Each write holds the complete records, so one success also settles earlier failed saves.
        // Without a file the flag stays as it was.
        if (write.file != nullptr)
            keptUnsaved = !write.file->Save(write.bytes, wait);
    }

    // A copy of the kept scores and achievements, to change. Only with mutex
    // held.
    GameCenterKeptRecords CopyKeptRecords() const
    {
        GameCenterKeptRecords records;
        records.scores = kept.scores;
        records.achievements = achievements;
        return records;
    }
    // Makes records the kept scores and achievements and puts their file's
    // new form in write, unless the file would then hold more than its
    // reader accepts: the kept ones then stay as they were and the answer is
    // the error (logged). Only with saveMutex and mutex held.
    std::shared_ptr<GameCenterError> KeepRecords(GameCenterKeptRecords records, KeptRecordsWrite& write)
    {
        if (keptFile != nullptr)
        {
            // Encoded and measured before anything is moved, so a refusal leaves both the kept
            // records and write unchanged. A form of exactly the maximum size still passes.
            std::vector<UInt8> bytes = records.Encode();
            if (bytes.size() > kGameCenterKeptRecordsMaximumSize)
            {
                ErrorString(Format("Could not keep the Game Center records: they would take %zu bytes, more than the "
                                   "%zu their file '%s' may hold.",
                                   bytes.size(), kGameCenterKeptRecordsMaximumSize, keptFile->GetPath().c_str()));
                return ServiceError("The kept records are full.");
            }
            write = KeptRecordsWrite{keptFile, std::move(bytes)};
        }
        kept.scores = std::move(records.scores);
        achievements = std::move(records.achievements);
        return nullptr;
    }

    // The worker thread runs its queue in order; it is started on first use.
    std::thread worker;
    std::deque<std::function<void()>> workerQueue;
    // Set while a task runs outside the lock; without it the empty queue would look idle during
    // the last task.
    bool workerBusy = false;
    bool workerStop = false;
    std::condition_variable workerWake;
    std::condition_variable workerIdle;
    // One thread for each completion in the new-thread mode, joined by WaitForThreads.
    std::vector<std::thread> spawned;
};

GameCenterService::GameCenterService() : m_State(std::make_unique<State>())
{
}

// Waits, then stops and joins the worker. The worker reads State through a raw pointer, so it must
// have ended before m_State is destroyed.
GameCenterService::~GameCenterService()
{
    WaitForThreads();
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // Set under mutex, so the worker cannot test its condition, miss the notification and then
        // sleep for good.
        m_State->workerStop = true;
    }
    m_State->workerWake.notify_all();
    if (m_State->worker.joinable())
        m_State->worker.join();
}

GameCenterService& GameCenterService::Get()
{
    static GameCenterService service;
    return service;
}

void GameCenterService::Reset()
{
    // Comes before the locks: completions still running may need mutex or saveMutex, and waiting
    // for them with either held would not end.
    WaitForThreads();
    std::lock_guard<std::mutex> saving(m_State->saveMutex);
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->exists = true;
    m_State->scriptedPlayer = DefaultLocalPlayer();
    m_State->localPlayer = GameCenterLocalPlayer();
    m_State->photos = DefaultPhotos();
    m_State->friendIDs.clear();
    m_State->descriptions.clear();
    m_State->players.clear();
    m_State->failures.clear();
    m_State->delivery = kGameCenterDeliverOnMainRunLoop;
    m_State->hold = false;
    // Held completions are dropped without being run, so their callers get no answer.
    m_State->held.clear();
    m_State->calls.clear();
    m_State->achievements.clear();
    m_State->scores.clear();
    m_State->leaderboards.clear();
    m_State->leaderboardQueries.clear();
    m_State->viewCreationFails = false;
    m_State->views.clear();
    m_State->signInBanner.clear();
    m_State->configuration.reset();
    m_State->kept = GameCenterKeptRecords();
    m_State->keptFile.reset();
    // A change not yet saved is given up with the memory; the file keeps its last saved form.
    m_State->keptUnsaved = false;
}

// Encodes the records as they are now, not as they were when the save failed, and waits for the
// file's lock instead of trying it once.
void GameCenterService::SaveUnsavedRecords()
{
    std::lock_guard<std::mutex> saving(m_State->saveMutex);
    if (!m_State->keptUnsaved)
        return;
    KeptRecordsWrite write;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->keptFile != nullptr)
            write = KeptRecordsWrite{m_State->keptFile, m_State->CopyKeptRecords().Encode()};
    }
    m_State->Save(write, StoreFile::kWaitForLock);
}

// Replaces configuration, descriptions and kept records together. The file is loaded before either
// lock is taken, because waiting for another process's file lock would otherwise stall the other
// requests. An empty path gives no file, and the records then live in memory only.
void GameCenterService::Configure(const GameCenterConfiguration& configuration, const std::string& keptRecordsPath)
{
    GameCenterKeptRecords kept;
    std::shared_ptr<const StoreFile> keptFile;
    if (!keptRecordsPath.empty())
    {
        keptFile =
            std::make_shared<const StoreFile>(keptRecordsPath, "Game Center records",
                                              "the Game Center records start empty", kGameCenterKeptRecordsMaximumSize);
        // Read once, at start-up: a lock another player holds is waited
        // for, as the preferences' read waits for it.
        keptFile->Load([&kept](const std::vector<UInt8>& bytes, std::string& reason)
                       { return GameCenterKeptRecords::Decode(bytes.data(), bytes.size(), kept, reason); },
                       StoreFile::kWaitForLock);
    }
    std::lock_guard<std::mutex> saving(m_State->saveMutex);
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->configuration = std::make_unique<GameCenterConfiguration>(configuration);
    m_State->descriptions = configuration.achievements;
    m_State->achievements = std::move(kept.achievements);
    // A moved-from vector has no promised content, so it is emptied before kept goes into State.
    kept.achievements.clear();
    m_State->kept = std::move(kept);
    m_State->keptFile = std::move(keptFile);
    m_State->keptUnsaved = false;
}

void GameCenterService::ConfigureFromDataFolder(const std::string& dataFolder, const std::string& keptRecordsFolder)
{
    // Without a data folder a relative name would find a file of the
    // working folder.
    if (dataFolder.empty())
        return;
    const std::string path = PathJoin(dataFolder, kGameCenterConfigurationFileName);
    std::vector<UInt8> bytes;
    std::string reason;
    switch (StoreFile::ReadWholeFile(path, kGameCenterConfigurationMaximumSize, bytes, reason))
    {
    // A missing file is no error: nothing is logged, and the service stays as it was.
    case StoreFile::kReadMissing:
        return;
    case StoreFile::kReadFailed:
        ErrorString(Format("Could not read the Game Center configuration '%s' (%s); the game's leaderboards and "
                           "achievements are unknown.",
                           path.c_str(), reason.c_str()));
        return;
    case StoreFile::kReadOK:
        break;
    }
    GameCenterConfiguration configuration;
    // Parsed into a local first, so damaged bytes leave the service's current configuration
    // untouched.
    if (!GameCenterConfiguration::Parse(bytes.data(), bytes.size(), configuration, reason))
    {
        ErrorString(Format("The Game Center configuration '%s' is damaged (%s); the game's leaderboards and "
                           "achievements are unknown.",
                           path.c_str(), reason.c_str()));
        return;
    }
    Configure(configuration,
              keptRecordsFolder.empty() ? std::string() : PathJoin(keptRecordsFolder, kGameCenterKeptRecordsFileName));
}

bool GameCenterService::IsConfigured() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->configuration != nullptr;
}

void GameCenterService::SetExists(bool exists)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->exists = exists;
}

// Takes effect at the next AuthenticateLocalPlayer; a player already signed in stays as is.
void GameCenterService::SetLocalPlayer(const GameCenterLocalPlayer& player)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->scriptedPlayer = player;
}

// The named request keeps failing until ClearFailure or Reset; a second call for the same name
// replaces the error.
void GameCenterService::FailRequest(const std::string& request, const GameCenterError& error)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->failures[request] = error;
}

void GameCenterService::ClearFailure(const std::string& request)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->failures.erase(request);
}

// Held completions follow the mode in force when they are released, not the one when they were
// requested.
void GameCenterService::SetDelivery(GameCenterDelivery delivery)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->delivery = delivery;
}

// Turning the hold off only lets later completions through; those already held still wait for a
// release call.
void GameCenterService::SetHoldCompletions(bool hold)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->hold = hold;
}

int GameCenterService::GetHeldCompletionCount() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return int(m_State->held.size());
}

// Passes held completions on, oldest first, and returns how many; a negative count means all of
// them. With three held, a count of 2 releases two and a count of 5 releases three. They go
// straight to Deliver, past the hold test in Complete, so they are not held again.
int GameCenterService::ReleaseHeldCompletions(int count)
{
    int released = 0;
    while (count < 0 || released < count)
    {
        std::function<void()> completion;
        {
            // Locked anew in each round, because Deliver takes the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_State->mutex);
            if (m_State->held.empty())
                break;
            completion = std::move(m_State->held.front());
            m_State->held.pop_front();
        }
        Deliver(std::move(completion));
        ++released;
    }
    return released;
}

// Releases one completion out of turn, so that answers can arrive in another order than asked.
// Later ones move down: with A, B and C held, index 1 delivers B and leaves C at index 1.
bool GameCenterService::ReleaseHeldCompletionAt(int index)
{
    std::function<void()> completion;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (index < 0 || size_t(index) >= m_State->held.size())
            return false;
        completion = std::move(m_State->held[size_t(index)]);
        m_State->held.erase(m_State->held.begin() + index);
    }
    Deliver(std::move(completion));
    return true;
}

// Returns once the worker is idle and the spawned threads have ended; completions posted to the
// main run loop are not waited for. It must not be called from a completion on one of those
// threads, which would then wait for itself.
void GameCenterService::WaitForThreads()
{
    std::vector<std::thread> spawned;
    {
        std::unique_lock<std::mutex> lock(m_State->mutex);
        m_State->workerIdle.wait(lock, [this] { return m_State->workerQueue.empty() && !m_State->workerBusy; });
        // Taken out here and joined outside the lock, since their completions may need mutex to
        // finish.
        spawned.swap(m_State->spawned);
    }
    for (std::thread& thread : spawned)
        thread.join();
}

std::vector<std::string> GameCenterService::GetCalls() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->calls;
}

void GameCenterService::SetAchievements(const std::vector<GameCenterAchievement>& achievements)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->achievements = achievements;
}

std::vector<GameCenterAchievement> GameCenterService::GetAchievements() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->achievements;
}

std::vector<GameCenterReportedScore> GameCenterService::GetReportedScores() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->scores;
}

std::vector<GameCenterLeaderboardQuery> GameCenterService::GetLeaderboardQueries() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->leaderboardQueries;
}

void GameCenterService::SetLeaderboard(const std::string& category, const GameCenterLeaderboardData& leaderboard)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->leaderboards[category] = leaderboard;
}

void GameCenterService::SetViewCreationFails(bool fails)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->viewCreationFails = fails;
}

// Finishes the views alive at the moment of the call and returns their number. The strong
// references keep each view alive while its delegate runs, and the list is emptied beforehand, so
// a view made by a delegate stays registered for a later call.
int GameCenterService::FinishViews()
{
    std::vector<std::shared_ptr<GameCenterViewController>> alive;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        for (const std::weak_ptr<GameCenterViewController>& view : m_State->views)
        {
            if (std::shared_ptr<GameCenterViewController> locked = view.lock())
                alive.push_back(locked);
        }
        m_State->views.clear();
    }
    for (const std::shared_ptr<GameCenterViewController>& view : alive)
        TellDidFinish(*view);
    return int(alive.size());
}

// Finds the view by address alone, without reading through the given pointer, so a view that is
// gone gives false. The entry is removed before the delegate runs, hence a second call for the
// same view gives false too.
bool GameCenterService::FinishView(const GameCenterViewController* view)
{
    std::shared_ptr<GameCenterViewController> finished;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        std::vector<std::weak_ptr<GameCenterViewController>>& views = m_State->views;
        for (auto entry = views.begin(); entry != views.end(); ++entry)
        {
            std::shared_ptr<GameCenterViewController> alive = entry->lock();
            if (alive != nullptr && alive.get() == view)
            {
                finished = std::move(alive);
                views.erase(entry);
                break;
            }
        }
    }
    if (finished == nullptr)
        return false;
    TellDidFinish(*finished);
    return true;
}

// controller is only compared with live views, not read through. The strong reference returned
// keeps the view alive for the caller.
std::shared_ptr<GameCenterViewController> GameCenterService::FindView(const void* controller) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    for (const std::weak_ptr<GameCenterViewController>& entry : m_State->views)
    {
        std::shared_ptr<GameCenterViewController> alive = entry.lock();
        if (alive != nullptr && alive.get() == controller)
            return alive;
    }
    return nullptr;
}

// Hands the banner out once: a second call before the next sign-in gives an empty text.
std::string GameCenterService::TakeSignInBanner()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return std::exchange(m_State->signInBanner, std::string());
}

// The rows are built once, from the descriptions and achievements at creation. The call is
// recorded even when a scripted creation failure makes the answer null.
std::shared_ptr<GameCenterViewController> GameCenterService::CreateAchievementViewController()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->calls.push_back("createAchievementView");
    if (m_State->viewCreationFails)
        return nullptr;
    auto view = std::make_shared<GameCenterViewController>();
    view->kind = GameCenterViewController::kAchievements;
    view->title = "Achievements";
    view->rows = MakeAchievementViewRows(m_State->descriptions, m_State->achievements);
    m_State->views.push_back(view);
    return view;
}

std::shared_ptr<GameCenterViewController> GameCenterService::CreateLeaderboardViewController()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->calls.push_back("createLeaderboardView");
    if (m_State->viewCreationFails)
        return nullptr;
    auto view = std::make_shared<GameCenterViewController>();
    view->kind = GameCenterViewController::kLeaderboard;
    // The game's default leaderboard: the configuration's first, else the
    // first one set.
    GameCenterLeaderboardQuery query;
    // When no board is configured, begin() gives the set category that sorts first, as the map
    // orders its keys. With neither, the category stays empty and the lookup below is skipped.
    if (m_State->configuration != nullptr && !m_State->configuration->leaderboards.empty())
        query.category = m_State->configuration->leaderboards.front().identifier;
    else if (!m_State->leaderboards.empty())
        query.category = m_State->leaderboards.begin()->first;
    query.rangeStart = 1;
    query.rangeLength = kViewedRanks;
    const GameCenterLeaderboardData board =
        query.category.empty() ? GameCenterLeaderboardData() : MakeLeaderboardLocked(query);
    view->title = board.title.empty() ? "Leaderboard" : board.title;
    view->rows = MakeLeaderboardViewRows(board, m_State->localPlayer, m_State->players);
    m_State->views.push_back(view);
    return view;
}

bool GameCenterService::Exists() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->exists;
}

GameCenterLocalPlayer GameCenterService::GetLocalPlayer() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->localPlayer;
}

// Signs in before the handler is delivered, so the handler already reads the new player through
// GetLocalPlayer. The player counts as authenticated whatever the scripted value says; a scripted
// failure leaves localPlayer as it was.
void GameCenterService::AuthenticateLocalPlayer(ErrorCompletion completion)
{
    // Turned into a shared pointer because std::function needs copyable closures, and the error
    // must live until the handler has run.
    std::shared_ptr<GameCenterError> error(BeginRequest("authenticate"));
    if (error == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->localPlayer = m_State->scriptedPlayer;
        m_State->localPlayer.authenticated = true;
        const std::string& alias = m_State->localPlayer.alias;
        m_State->signInBanner = alias.empty() ? "Welcome back" : "Welcome back, " + alias;
    }
    Complete([completion = std::move(completion), error] { completion(error.get()); });
}

void GameCenterService::SetAchievementDescriptions(const std::vector<GameCenterAchievementDescription>& descriptions)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->descriptions = descriptions;
}

void GameCenterService::LoadAchievementDescriptions(DescriptionsCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadAchievementDescriptions"));
    // A copy taken now: descriptions set while the completion waits do not reach this answer. On
    // an error the handler gets null instead of the copy.
    auto descriptions = std::make_shared<std::vector<GameCenterAchievementDescription>>();
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        *descriptions = m_State->descriptions;
    }
    Complete([completion = std::move(completion), error, descriptions]
             { completion(error.get(), error == nullptr ? descriptions.get() : nullptr); });
}

// Answers with the image of the matching description, the last one if several match. When neither
// an image nor an error is found, an error is made up here. A scripted image that has both hands
// both to the handler.
void GameCenterService::LoadAchievementDescriptionImage(const std::string& identifier, PhotoCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadImage"));
    auto image = std::make_shared<GameCenterPhoto>();
    if (error == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        for (const GameCenterAchievementDescription& description : m_State->descriptions)
            if (description.identifier == identifier)
                *image = description.image;
        if (!image->hasImage && !image->hasError)
        {
            image->hasError = true;
            image->error.description = "The achievement has no image.";
            image->error.domain = "GKErrorDomain";
        }
        if (image->hasError)
            error = std::make_shared<GameCenterError>(image->error);
    }
    Complete([completion = std::move(completion), error, image]
             { completion(image->hasImage ? &image->image : nullptr, error.get()); });
}

void GameCenterService::SetFriendIDs(const std::vector<std::string>& playerIDs)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->friendIDs = playerIDs;
}

// Replaces the whole list; of several entries with the same ID the last one stays.
void GameCenterService::SetPlayers(const std::vector<GameCenterPlayer>& players)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->players.clear();
    for (const GameCenterPlayer& player : players)
        m_State->players[player.playerID] = player;
}

void GameCenterService::LoadFriendIDs(PlayerIDsCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadFriends"));
    auto playerIDs = std::make_shared<std::vector<std::string>>();
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        *playerIDs = m_State->friendIDs;
    }
    Complete([completion = std::move(completion), error, playerIDs]
             { completion(error.get(), error == nullptr ? playerIDs.get() : nullptr); });
}

// Answers in the order of the IDs and leaves out unknown ones: asking for A, X and B when only A
// and B are set gives two players. An ID asked for twice is answered twice.
void GameCenterService::LoadPlayers(const std::vector<std::string>& playerIDs, PlayersCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadPlayers"));
    auto players = std::make_shared<std::vector<GameCenterPlayer>>();
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        for (const std::string& playerID : playerIDs)
        {
            auto found = m_State->players.find(playerID);
            if (found != m_State->players.end())
                players->push_back(found->second);
        }
    }
    Complete([completion = std::move(completion), error, players]
             { completion(error.get(), error == nullptr ? players.get() : nullptr); });
}

void GameCenterService::SetPhoto(const std::string& playerID, const GameCenterPhoto& photo)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->photos[playerID] = photo;
}

// A player without a stored photo is answered with an error. A stored photo's own error is passed
// on in the same way, beside the image if it has one.
void GameCenterService::LoadPhoto(const std::string& playerID, PhotoCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadPhoto"));
    auto photo = std::make_shared<GameCenterPhoto>();
    if (error == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        auto found = m_State->photos.find(playerID);
        if (found != m_State->photos.end())
        {
            *photo = found->second;
        }
        else
        {
            photo->hasError = true;
            photo->error.description = "The player has no photo.";
            photo->error.domain = "GKErrorDomain";
            photo->error.code = 3;
        }
        if (photo->hasError)
            error = std::make_shared<GameCenterError>(photo->error);
    }
    Complete([completion = std::move(completion), error, photo]
             { completion(photo->hasImage ? &photo->image : nullptr, error.get()); });
}

void GameCenterService::LoadAchievements(AchievementsCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadAchievements"));
    // GetAchievements takes mutex itself, so it must not be held here.
    auto achievements = std::make_shared<std::vector<GameCenterAchievement>>(GetAchievements());
    Complete([completion = std::move(completion), error, achievements]
             { completion(error.get(), error == nullptr ? achievements.get() : nullptr); });
}

// With a configuration the achievement must be known and its percentage finite, and the service
// sets the hidden flag and the date itself; without one the report is taken as it comes. A refusal
// changes nothing and reaches the handler as its error.
void GameCenterService::ReportAchievement(const GameCenterAchievement& achievement, ErrorCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("reportAchievement"));
    if (error == nullptr)
    {
        // Held from the change to the end of the write: two reports at once could otherwise write
        // in the opposite order and leave the older form in the file.
        std::lock_guard<std::mutex> saving(m_State->saveMutex);
        KeptRecordsWrite write;
        {
            std::lock_guard<std::mutex> lock(m_State->mutex);
            GameCenterAchievement kept = achievement;
            if (m_State->configuration != nullptr)
            {
                const auto description = std::find_if(m_State->descriptions.begin(), m_State->descriptions.end(),
                                                      [&](const GameCenterAchievementDescription& known)
                                                      { return known.identifier == achievement.identifier; });
                if (description == m_State->descriptions.end())
                    error = ServiceError("The achievement is not known.");
                else if (!std::isfinite(achievement.percentComplete))
                    error = ServiceError("The achievement's percentage is not a number.");
                else
                {
                    kept.hidden = description->hidden;
                    kept.lastReportedDate = SecondsSince1970();
                }
            }
            if (error == nullptr)
            {
                // Derived here, whatever the caller sent: 100.0 counts as completed, 99.9 does
                // not.
                kept.completed = kept.percentComplete >= 100.0;
                GameCenterKeptRecords records = m_State->CopyKeptRecords();
                // Removing the old entry first keeps one per identifier; the newest report goes to
                // the end.
                std::erase_if(records.achievements,
                              [&](const GameCenterAchievement& old) { return old.identifier == kept.identifier; });
                records.achievements.push_back(kept);
                error = m_State->KeepRecords(std::move(records), write);
            }
        }
        // mutex is free again, so a slow disk does not hold up other requests. After a refusal
        // write has no file, and nothing is saved.
        m_State->Save(write, StoreFile::kTryLockOnce);
    }
    Complete([completion = std::move(completion), error] { completion(error.get()); });
}

// Clears the achievements in a copy of the records, so the scores stay and are written to the file
// again with them.
void GameCenterService::ResetAchievements(ErrorCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("resetAchievements"));
    if (error == nullptr)
    {
        std::lock_guard<std::mutex> saving(m_State->saveMutex);
        KeptRecordsWrite write;
        {
            std::lock_guard<std::mutex> lock(m_State->mutex);
            GameCenterKeptRecords records = m_State->CopyKeptRecords();
            records.achievements.clear();
            error = m_State->KeepRecords(std::move(records), write);
        }
        m_State->Save(write, StoreFile::kTryLockOnce);
    }
    Complete([completion = std::move(completion), error] { completion(error.get()); });
}

void GameCenterService::LoadScores(const std::shared_ptr<GameCenterLeaderboardRequest>& request,
                                   LeaderboardCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("loadScores"));
    auto leaderboard = std::make_shared<GameCenterLeaderboardData>();
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // Recorded even when the request is scripted to fail.
        m_State->leaderboardQueries.push_back(GameCenterLeaderboardQuery{request->category, request->timeScope,
                                                                         request->playerScope, request->rangeStart,
                                                                         request->rangeLength, request->playerIDs});
        *leaderboard = MakeLeaderboardLocked(m_State->leaderboardQueries.back());
    }
    // Set before Complete, as another thread may run the completion before this method returns,
    // and its false must come last.
    request->loading = true;
    Complete(
        [completion = std::move(completion), error, leaderboard, request]
        {
            completion(error.get(), error == nullptr ? leaderboard.get() : nullptr);
            // Cleared after the handler, which therefore still sees the request as loading. The
            // captured pointer keeps the request alive until then.
            request->loading = false;
        });
}

// Without a configuration a score is only remembered in scores. With one, the leaderboard must be
// known and a player signed in; the score then gets that player's ID and the current time before
// it is offered to the kept records.
void GameCenterService::ReportScore(const std::string& category, int64_t value, ErrorCompletion completion)
{
    std::shared_ptr<GameCenterError> error(BeginRequest("reportScore"));
    if (error == nullptr)
    {
        std::lock_guard<std::mutex> saving(m_State->saveMutex);
        KeptRecordsWrite write;
        {
            std::lock_guard<std::mutex> lock(m_State->mutex);
            const GameCenterLocalPlayer& player = m_State->localPlayer;
            if (m_State->configuration != nullptr)
            {
                if (m_State->configuration->FindLeaderboard(category) == nullptr)
                    error = ServiceError("The leaderboard is not known.");
                else if (!player.authenticated || player.playerID.empty())
                    error = ServiceError("The local player is not signed in.");
                else
                {
                    GameCenterScore score;
                    score.category = category;
                    score.playerID = player.playerID;
                    score.value = value;
                    score.date = SecondsSince1970();
                    GameCenterKeptRecords records = m_State->CopyKeptRecords();
                    // False leaves the kept records as they were; the report still succeeds and is
                    // remembered below.
                    if (records.KeepScore(score))
                        error = m_State->KeepRecords(std::move(records), write);
                }
            }
            if (error == nullptr)
                m_State->scores.push_back(GameCenterReportedScore{category, value});
        }
        m_State->Save(write, StoreFile::kTryLockOnce);
    }
    Complete([completion = std::move(completion), error] { completion(error.get()); });
}

// The caller holds mutex; no lock is taken here. A board from SetLeaderboard is returned whole,
// whatever range or scope the query names. Otherwise a configured board is made from the kept
// scores, and an unknown category gives default data.
GameCenterLeaderboardData GameCenterService::MakeLeaderboardLocked(const GameCenterLeaderboardQuery& query) const
{
    auto found = m_State->leaderboards.find(query.category);
    if (found != m_State->leaderboards.end())
        return found->second;
    const GameCenterLeaderboardConfiguration* configured =
        m_State->configuration != nullptr ? m_State->configuration->FindLeaderboard(query.category) : nullptr;
    if (configured == nullptr)
        return GameCenterLeaderboardData();
    const GameCenterLocalPlayer& player = m_State->localPlayer;
    return m_State->kept.MakeLeaderboard(query, configured->title,
                                         player.authenticated ? player.playerID : std::string(), m_State->friendIDs);
}

// Records the request's name, failing or not, and returns a copy of its scripted failure; null
// means the request goes on. It locks mutex itself, so callers must not hold it.
std::unique_ptr<GameCenterError> GameCenterService::BeginRequest(const char* name)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->calls.push_back(name);
    auto failure = m_State->failures.find(name);
    if (failure == m_State->failures.end())
        return nullptr;
    return std::make_unique<GameCenterError>(failure->second);
}

void GameCenterService::Complete(std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->hold)
        {
            m_State->held.push_back(std::move(completion));
            return;
        }
    }
    // Called after the block above has released mutex, because Deliver locks it again.
    Deliver(std::move(completion));
}

void GameCenterService::Deliver(std::function<void()> completion)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    switch (m_State->delivery)
    {
    case kGameCenterDeliverOnMainRunLoop:
        GetMainRunLoop().Post(std::move(completion), false);
        return;
    case kGameCenterDeliverOnNewThread:
        // The completion may need mutex at once; it then waits only until this method returns.
        m_State->spawned.emplace_back(std::move(completion));
        return;
    case kGameCenterDeliverOnWorkerThread:
        break;
    }
    m_State->workerQueue.push_back(std::move(completion));
    // The first delivery in this mode starts the one worker, and later ones reuse it. The new
    // thread blocks on mutex until this method leaves.
    if (!m_State->worker.joinable())
    {
        m_State->worker = std::thread(
            [state = m_State.get()]
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                for (;;)
                {
                    state->workerWake.wait(lock, [state] { return state->workerStop || !state->workerQueue.empty(); });
                    // An empty queue here means workerStop is set, so tasks already queued are
                    // still run before the thread ends.
                    if (state->workerQueue.empty())
                        return;
                    std::function<void()> task = std::move(state->workerQueue.front());
                    state->workerQueue.pop_front();
                    state->workerBusy = true;
                    // The task runs unlocked, since handlers call back into the service and would
                    // otherwise deadlock on mutex.
                    lock.unlock();
                    task();
                    lock.lock();
                    state->workerBusy = false;
                    state->workerIdle.notify_all();
                }
            });
    }
    // One wake-up is enough for the single worker. If it is not waiting yet, the queue test in its
    // wait finds the task.
    m_State->workerWake.notify_one();
}
