/*
 * Loads the achievement descriptions from the game service and hands them to the scripts, first as
 * records and then as pictures that arrive one by one. The service's handler announces the count,
 * sends each record and requests its picture; DeliverImage passes the picture on and counts it.
 * The picture handlers share one DescriptionsLoad, and the last of them queues the closing
 * callback. A failed or empty result has no pictures to wait for, so the handler queues that
 * callback itself.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterAchievementDescriptions.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPictures.h"
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformLog.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <atomic>
#include <memory>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// One description load: how many pictures it waits for, and how many
// loads ended.
struct DescriptionsLoad
{
    // Set before the first picture is requested, so a picture that arrives early cannot end the
    // load too soon.
    int count = 0;
    std::atomic<int> images{0};
};

// One picture's load ended (on the main thread, where pictures are made).
void DeliverImage(const std::shared_ptr<DescriptionsLoad>& load, int index, const GameCenterImage* image,
                  const GameCenterError* error)
{
    // A failed picture is logged and still counted below. With three descriptions and one failure,
    // images still reaches 3 and the load ends.
    if (error != nullptr || image == nullptr)
        PrintConsole("Failed to load achievement image nr %d\n", index);
    else
        GameCenterCallStatic("SetAchievementDescriptionImage", TextureFromUIImage(*image), index);
    if (++load->images == load->count)
        GameCenterQueueCallback("TriggerAchievementDescriptionCallback");
}

void RequestImage(const std::shared_ptr<DescriptionsLoad>& load, int index, const std::string& identifier)
{
    // The handler holds a reference to load, which keeps the counter alive after the description
    // handler has returned.
    GameCenterService::Get().LoadAchievementDescriptionImage(
        identifier,
        GameCenterPictureStepOnMainThread([load, index](const GameCenterImage* image, const GameCenterError* error)
                                          { DeliverImage(load, index, image, error); }));
}
} // namespace

void GameCenterLoadAchievementDescriptions()
{
    GameCenterService::Get().LoadAchievementDescriptions(
        [](const GameCenterError* error, const std::vector<GameCenterAchievementDescription>* descriptions)
        {
            if (error != nullptr || descriptions == nullptr)
            {
                PlatformLog(Format("Failed to load achievement descriptions %s\n",
                                   error != nullptr ? error->description.c_str() : ""));
                // The queue keeps its order, so the scripts clear their list before they are told
                // that the load ended.
                GameCenterQueueCallback("ClearAchievementDescriptions", 0);
                GameCenterQueueCallback("TriggerAchievementDescriptionCallback");
                return;
            }
            auto load = std::make_shared<DescriptionsLoad>();
            load->count = int(descriptions->size());
            GameCenterCallStatic("ClearAchievementDescriptions", load->count);
            if (load->count == 0)
            {
                PrintConsole("Achievement description loading was successful but none were returned\n");
                GameCenterQueueCallback("TriggerAchievementDescriptionCallback");
                return;
            }
            // Creating the record objects below needs a thread attached to the scripting domain,
            // and attach keeps it so until the handler returns.
            GameCenterHandlerAttach attach;
            if (!attach.IsUsable())
            {
                ErrorString("Game Center could not call SetAchievementDescription: no thread attachment is free "
                            "for this thread.");
                return;
            }
            MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcAchievementDescriptionData);
            const GameCenterRecordLayout layout = MakeAchievementDescriptionDataLayout(recordClass);
            for (int index = 0; index < load->count; ++index)
            {
                const GameCenterAchievementDescription& description = (*descriptions)[size_t(index)];
                if (recordClass != nullptr)
                {
                    MonoObject* boxed = mono_object_new(mono_domain_get(), recordClass);
                    FillAchievementDescriptionData(layout, mono_object_unbox(boxed), description);
                    // Passes the address of the value inside the box, the form in which Mono takes
                    // a struct argument.
                    GameCenterCallStatic("SetAchievementDescription", mono_object_unbox(boxed), index);
                }
                RequestImage(load, index, description.identifier);
            }
        });
}
