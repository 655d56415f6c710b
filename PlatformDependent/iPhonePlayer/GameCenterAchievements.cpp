/*
 * Carries achievements and scores between the scripts and the game service, with a cache that
 * holds back progress already reported. GameCenterReportProgress looks for the cache: if there is
 * one, ReportProgressWithCache compares and sends; if not, FillCacheThenReport loads it from the
 * service and then takes the same path. GameCenterLoadAchievements also replaces the cache with
 * what it loads. Service handlers and script calls share the cache, so its mutex is taken for each
 * access and released before the service or the scripts are called. Results of reports and resets
 * go back through the callback queue, while loaded records are passed in a direct call.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterAchievements.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/PlatformLog.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// The achievements reported or loaded this run, by identifier. Guarded by its
// own mutex, never held during a managed call: handlers on any thread and
// script calls both use it.
struct AchievementCache
{
    std::mutex mutex;
    // Empty optional: nothing loaded yet, so the next report has to fill it. An engaged but empty
    // map is a filled cache for a player without achievements.
    std::optional<std::map<std::string, GameCenterAchievement>> entries;
    // Copied into achievements when ReportProgressWithCache creates them; entries already cached
    // keep their own setting.
    bool showBanner = false;
};

AchievementCache& Cache()
{
    static AchievementCache cache;
    return cache;
}

// Turns the service's answer into the number the scripts get: 1 for success, 0 for an error.
int Reply(const GameCenterError* error)
{
    return error == nullptr ? 1 : 0;
}

void ReportProgressWithCache(const std::string& identifier, double progress);

void FillCacheThenReport(const std::string& identifier, double progress)
{
    GameCenterService::Get().LoadAchievements(
        [identifier, progress](const GameCenterError* error, const std::vector<GameCenterAchievement>* achievements)
        {
            if (error != nullptr || achievements == nullptr)
            {
                PrintConsole("Failed to populate achievement cache\n");
                return;
            }
            {
                AchievementCache& cache = Cache();
                std::lock_guard<std::mutex> lock(cache.mutex);
                // A load that finished meanwhile made the cache already.
                if (!cache.entries)
                {
                    cache.entries.emplace();
                    for (const GameCenterAchievement& achievement : *achievements)
                    {
                        PrintConsole("Adding to cache %s - %f\n", achievement.identifier.c_str(),
                                     achievement.percentComplete);
                        (*cache.entries)[achievement.identifier] = achievement;
                    }
                }
            }
            // Called after the block above has released the mutex, because ReportProgressWithCache
            // locks it again and std::mutex is not recursive.
            ReportProgressWithCache(identifier, progress);
        });
}

void ReportProgressWithCache(const std::string& identifier, double progress)
{
    // Filled under the lock and sent after it, so the service call runs without the mutex. Still
    // empty means there is nothing to send.
    std::optional<GameCenterAchievement> report;
    {
        AchievementCache& cache = Cache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.entries)
        {
            // Only reached through GameCenterReportProgress, which checked.
            return;
        }
        PrintConsole("Looking for %s, cache count is %d\n", identifier.c_str(), int(cache.entries->size()));
        auto found = cache.entries->find(identifier);
        if (found != cache.entries->end())
        {
            GameCenterAchievement& cached = found->second;
            // Progress has to rise to be sent. With 40 cached, 30 or 40 is skipped and 55 is sent;
            // once 100 is cached, nothing more goes out for that achievement.
            if (cached.percentComplete >= 100.0 || progress <= cached.percentComplete)
                PrintConsole("Already reported %s\n", identifier.c_str());
            else
            {
                // Raised before the lock is released, so a second report of the same value from
                // another thread is skipped rather than sent twice.
                cached.percentComplete = progress;
                report = cached;
            }
        }
        else
        {
            // Not known to the service or the cache yet, so it is sent whatever its progress, even
            // 0.
            GameCenterAchievement created;
            created.identifier = identifier;
            created.percentComplete = progress;
            if (IsSystemVersionAtLeast("5.0"))
                created.showsCompletionBanner = cache.showBanner;
            (*cache.entries)[identifier] = created;
            report = created;
        }
    }
    if (!report)
    {
        // A skipped report is still answered, with the same 0 that a failed one gets.
        GameCenterQueueCallback("ProgressCallbackWrapper", 0);
        return;
    }
    PrintConsole("Reporting achievement %s, with %f\n", identifier.c_str(), progress);
    GameCenterService::Get().ReportAchievement(*report, [](const GameCenterError* error)
                                               { GameCenterQueueCallback("ProgressCallbackWrapper", Reply(error)); });
}
} // namespace

void GameCenterLoadAchievements()
{
    GameCenterService::Get().LoadAchievements(
        [](const GameCenterError* error, const std::vector<GameCenterAchievement>* achievements)
        {
            // Has to stay in scope for the whole handler: the array is created, filled and passed
            // to the scripts on this thread.
            GameCenterHandlerAttach attach;
            if (!attach.IsUsable())
            {
                ErrorString("Game Center could not call AchievementCallbackWrapper: no thread attachment is free "
                            "for this thread.");
                return;
            }
            MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcAchievementData);
            if (recordClass == nullptr)
                return;
            // Stays 0 on an error, so the scripts receive an empty array instead of no answer.
            const size_t count = error == nullptr && achievements != nullptr ? achievements->size() : 0;
            MonoArray* array = mono_array_new(mono_domain_get(), recordClass, count);
            if (error != nullptr)
                PlatformLog(Format("Failed to load achievements %s\n", error->description.c_str()));
            else if (achievements != nullptr)
            {
                PrintConsole("Achievements loaded %d\n", int(count));
                {
                    AchievementCache& cache = Cache();
                    std::lock_guard<std::mutex> lock(cache.mutex);
                    // Discards the entries held so far, unlike FillCacheThenReport, which keeps a
                    // cache that already exists.
                    cache.entries.emplace();
                    for (const GameCenterAchievement& achievement : *achievements)
                        (*cache.entries)[achievement.identifier] = achievement;
                }
                const GameCenterRecordLayout layout = MakeAchievementDataLayout(recordClass);
                // The records lie in the array as values, not references, so the step between
                // elements is the size of the record. Record 2 starts at twice elementSize from
                // the first.
                const int elementSize =
                    mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
                for (size_t index = 0; index < count; ++index)
                {
                    const GameCenterAchievement& achievement = (*achievements)[index];
                    PlatformLog(Format("Nr %d: %s - %d - %s\n", int(index), achievement.identifier.c_str(),
                                       achievement.completed ? 1 : 0,
                                       DescribePlatformDate(achievement.lastReportedDate).c_str()));
                    FillAchievementData(layout, mono_array_addr_with_size(array, elementSize, index), achievement);
                }
            }
            GameCenterCallStatic("AchievementCallbackWrapper", reinterpret_cast<MonoObject*>(array));
        });
}

void GameCenterReportProgress(const std::string& identifier, double progress)
{
    bool cached;
    {
        AchievementCache& cache = Cache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        cached = cache.entries.has_value();
    }
    // Another thread may fill the cache once the lock is released. FillCacheThenReport then keeps
    // those entries and reports against them.
    if (cached)
        ReportProgressWithCache(identifier, progress);
    else
        FillCacheThenReport(identifier, progress);
}

void GameCenterResetAllAchievements()
{
    GameCenterService::Get().ResetAchievements(
        [](const GameCenterError* error) { GameCenterQueueCallback("TriggerResetAchievementCallback", Reply(error)); });
}

void GameCenterSetShowAchievementBanner(bool show)
{
    AchievementCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.showBanner = show;
}

// Scores bypass the cache, so repeating the same score sends it again.
void GameCenterReportScore(int64_t score, const std::string& category)
{
    GameCenterService::Get().ReportScore(category, score,
                                         [](const GameCenterError* error)
                                         { GameCenterQueueCallback("ScoreCallbackWrapper", Reply(error)); });
}

void GameCenterResetAchievementCache()
{
    AchievementCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Drops the map itself rather than emptying it, so the next progress report loads from the
    // service again.
    cache.entries.reset();
    cache.showBanner = false;
}

int GameCenterGetAchievementCacheCount()
{
    AchievementCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.entries ? int(cache.entries->size()) : -1;
}
