/*
 * Loads leaderboard scores from the service and hands them to the scripts, either to a managed
 * owner object or to a static method of the platform class. A GameCenterLeaderboard needs a
 * request and an owner before LoadScores does anything; each load takes a handle of its own, so
 * Release may come while it is in flight. In the completion handler the owner's setters are called
 * at once and the closing wrapper is queued, so the scripts hear of the end after the data has
 * arrived. GameCenterLoadScores takes the same path with handle 0.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterLeaderboard.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformLog.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
constexpr int kTimeScopeAllTime = 2;

// Calls the owner's instance method with the arguments as the runtime takes
// them (value types by address); a missing method or an exception is logged.
void CallOwner(MonoObject* owner, const char* methodName, void* argument)
{
    // The method is looked up on the owner's own class; a null owner takes the same path as a
    // missing method and is only logged.
    MonoMethod* method = owner != nullptr ? FindMethodByName(mono_object_get_class(owner), methodName, false) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s on the leaderboard because it wasn't found.", methodName));
        return;
    }
    void* arguments[] = {argument};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, owner, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

void SetLeaderboardDetails(const GameCenterLeaderboardData& leaderboard, MonoObject* owner)
{
    MonoDomain* domain = mono_domain_get();
    if (leaderboard.hasLocalPlayerScore)
    {
        MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcScoreData);
        // Without the record class only the local score is skipped; range and title are still set.
        if (recordClass != nullptr)
        {
            MonoObject* boxed = mono_object_new(domain, recordClass);
            FillScoreData(MakeScoreDataLayout(recordClass), mono_object_unbox(boxed), leaderboard.localPlayerScore);
            CallOwner(owner, "SetLocalScore", mono_object_unbox(boxed));
        }
    }
    else
        PrintConsole("No local player score found\n");
    uint32_t maxRange = leaderboard.maxRange;
    // A value type is passed as the address of its data, hence the box and unbox; the title below
    // is a reference and is passed as the object itself.
    CallOwner(owner, "SetMaxRange", mono_object_unbox(mono_value_box(domain, mono_get_uint32_class(), &maxRange)));
    CallOwner(owner, "SetTitle", CreateScriptingStringFromStdString(leaderboard.title));
}

// Loads the request's scores; with an owner (a strong handle the handler
// frees) the owner gets the results, without one the platform class.
void LoadLeaderboardScores(const std::shared_ptr<GameCenterLeaderboardRequest>& request, uint32_t ownerHandle)
{
    GameCenterService::Get().LoadScores(
        request,
        [ownerHandle](const GameCenterError* error, const GameCenterLeaderboardData* leaderboard)
        {
            // Comes before the first use of the runtime and lasts to the end of the handler, since
            // managed objects are made and called throughout.
            GameCenterHandlerAttach attach;
            if (!attach.IsUsable())
            {
                ErrorString(Format("Game Center could not call %s: no thread attachment is free for this thread.",
                                   ownerHandle != 0 ? "SetScores" : "ScoreLoaderCallbackWrapper"));
                // The handle is left: freeing it needs the runtime too.
                return;
            }
            // The handle does not pin the object, so its address is fetched here rather than
            // carried through the load.
            MonoObject* owner = ownerHandle != 0 ? mono_gchandle_get_target(ownerHandle) : nullptr;
            MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcScoreData);
            const size_t count = leaderboard != nullptr ? leaderboard->scores.size() : 0;
            // Made before the error is looked at, because the path without an owner hands it over
            // after an error too: with no leaderboard the count is 0 and the scripts get an empty
            // array.
            MonoArray* array = recordClass != nullptr ? mono_array_new(mono_domain_get(), recordClass, count) : nullptr;
            if (error != nullptr)
            {
                PlatformLog(Format("Failed to load scores %s\n", error->description.c_str()));
                if (ownerHandle != 0)
                {
                    // A failed load calls none of the owner's setters; the scripts learn of it by
                    // the 0 here, where a successful one queues 1.
                    GameCenterQueueCallback("LeaderboardCallbackWrapper", 0);
                    mono_gchandle_free(ownerHandle);
                    return;
                }
            }
            else if (leaderboard != nullptr && array != nullptr)
            {
                const GameCenterRecordLayout layout = MakeScoreDataLayout(recordClass);
                // The records are value types lying in the array itself, so each is filled in
                // place at index times this size.
                const int elementSize =
                    mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
                for (size_t index = 0; index < count; ++index)
                {
                    const GameCenterScore& score = leaderboard->scores[index];
                    PlatformLog(Format("Nr %d: %s - %s - %s\n", int(index), score.playerID.c_str(),
                                       score.formattedValue.c_str(), DescribePlatformDate(score.date).c_str()));
                    FillScoreData(layout, mono_array_addr_with_size(array, elementSize, index), score);
                }
            }
            if (ownerHandle != 0)
            {
                // The setters run now and the wrapper is queued after them; the handle is freed
                // last, as it keeps the owner alive for these calls.
                CallOwner(owner, "SetScores", array);
                SetLeaderboardDetails(*leaderboard, owner);
                GameCenterQueueCallback("LeaderboardCallbackWrapper", 1);
                mono_gchandle_free(ownerHandle);
                return;
            }
            GameCenterCallStatic("ScoreLoaderCallbackWrapper", reinterpret_cast<MonoObject*>(array));
        });
}
} // namespace

GameCenterLeaderboard::GameCenterLeaderboard() : m_OwnerHandle(0)
{
}

GameCenterLeaderboard::~GameCenterLeaderboard()
{
    Release();
}

void GameCenterLeaderboard::Create()
{
    // A fresh request each time: IsLoading then speaks of this one, not of a load begun with the
    // former.
    m_Leaderboard = std::make_shared<GameCenterLeaderboardRequest>();
}

void GameCenterLeaderboard::CreateWithPlayerIDs(MonoArray* playerIDs)
{
    Create();
    m_Leaderboard->playerIDs = ScriptingStringArrayToVector(playerIDs);
}

void GameCenterLeaderboard::SetOwner(MonoObject* owner)
{
    // An earlier owner's handle is given back first; a null owner leaves 0, with which LoadScores
    // returns at once.
    if (m_OwnerHandle != 0)
        mono_gchandle_free(m_OwnerHandle);
    m_OwnerHandle = owner != nullptr ? mono_gchandle_new(owner, 0) : 0;
}

void GameCenterLeaderboard::LoadScores(const std::string& category, int rangeStart, int rangeLength, int playerScope,
                                       int timeScope)
{
    if (m_Leaderboard == nullptr || m_OwnerHandle == 0)
        return;
    m_Leaderboard->category = category;
    m_Leaderboard->timeScope = timeScope;
    m_Leaderboard->playerScope = playerScope;
    m_Leaderboard->rangeStart = rangeStart;
    m_Leaderboard->rangeLength = rangeLength;
    // The handler's own handle: the owner stays alive until it ran, even
    // when the leaderboard is released first.
    LoadLeaderboardScores(m_Leaderboard, mono_gchandle_new(mono_gchandle_get_target(m_OwnerHandle), 0));
}

bool GameCenterLeaderboard::IsLoading() const
{
    return m_Leaderboard != nullptr && m_Leaderboard->loading;
}

void GameCenterLeaderboard::Release()
{
    // Ends only this object's share: a load in flight goes on and still reaches the owner through
    // its own handle.
    m_Leaderboard.reset();
    if (m_OwnerHandle != 0)
    {
        mono_gchandle_free(m_OwnerHandle);
        m_OwnerHandle = 0;
    }
}

void GameCenterLoadScores(const std::string& category)
{
    auto request = std::make_shared<GameCenterLeaderboardRequest>();
    request->category = category;
    request->timeScope = kTimeScopeAllTime;
    request->rangeStart = 1;
    request->rangeLength = 1;
    LoadLeaderboardScores(request, 0);
}
