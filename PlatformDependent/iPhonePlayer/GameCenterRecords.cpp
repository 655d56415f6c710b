#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// The field's address inside the unboxed data: the runtime's offsets count
// the object header, which unboxed data has not.
char* FieldAddress(MonoClass* recordClass, void* data, const char* name)
{
    MonoClassField* field = recordClass != nullptr ? mono_class_get_field_from_name(recordClass, name) : nullptr;
    if (field == nullptr)
        return nullptr;
    return static_cast<char*>(data) + mono_field_get_offset(field) - sizeof(MonoObject);
}

template <class T> void SetValueField(MonoClass* recordClass, void* data, const char* name, T value)
{
    if (char* address = FieldAddress(recordClass, data, name))
        std::memcpy(address, &value, sizeof(T));
}

void SetStringField(MonoClass* recordClass, void* data, const char* name, const std::string& text)
{
    if (char* address = FieldAddress(recordClass, data, name))
    {
        MonoString* string = text.empty() ? nullptr : CreateScriptingStringFromStdString(text);
        mono_gc_wbarrier_generic_store(address, reinterpret_cast<MonoObject*>(string));
    }
}
} // namespace

int32_t GameCenterRecordDate(double seconds)
{
    return ScriptingDoubleToInt32(seconds);
}

void FillAchievementData(MonoClass* recordClass, void* data, const GameCenterAchievement& achievement)
{
    using namespace GameCenterRecordFields;
    SetStringField(recordClass, data, kAchievementIdentifier, achievement.identifier);
    SetValueField<double>(recordClass, data, kAchievementPercent, achievement.percentComplete);
    SetValueField<int32_t>(recordClass, data, kAchievementCompleted, achievement.completed ? 1 : 0);
    SetValueField<int32_t>(recordClass, data, kAchievementHidden, achievement.hidden ? 1 : 0);
    SetValueField<int32_t>(recordClass, data, kAchievementLastReportTime,
                           GameCenterRecordDate(achievement.lastReportedDate));
}

void FillScoreData(MonoClass* recordClass, void* data, const GameCenterScore& score)
{
    using namespace GameCenterRecordFields;
    const uint64_t value = uint64_t(score.value);
    SetStringField(recordClass, data, kScoreCategory, score.category);
    SetValueField<int32_t>(recordClass, data, kScoreLowWord, int32_t(uint32_t(value)));
    SetValueField<int32_t>(recordClass, data, kScoreHighWord, int32_t(uint32_t(value >> 32)));
    SetValueField<int32_t>(recordClass, data, kScoreDate, GameCenterRecordDate(score.date));
    SetStringField(recordClass, data, kScoreDisplayValue, score.formattedValue);
    SetStringField(recordClass, data, kScorePlayerKey, score.playerID);
    SetValueField<int32_t>(recordClass, data, kScoreRank, score.rank);
}
