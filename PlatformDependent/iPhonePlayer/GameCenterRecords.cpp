/*
 * Copies the service's plain structs into managed value records, field by field. Each layout
 * function resolves the field names of a record class to offsets in a fixed order, and the
 * matching fill function writes by position in that order, so the two lists must change together.
 * Writes go through Field, which gives null for a field the class lacks, and such a write is
 * dropped. Plain values are copied bytewise, while references are stored through the write
 * barrier.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// T must have the managed field's size: sizeof(T) bytes are written without a check against the
// class, so a wider T would run over the next field. Callers therefore name T explicitly instead
// of leaving it to the argument's type.
template <class T> void SetValueField(const GameCenterRecordLayout& layout, void* data, int index, T value)
{
    if (char* address = layout.Field(data, index))
        std::memcpy(address, &value, sizeof(T));
}

// References go through the collector's write barrier.
void SetStringField(const GameCenterRecordLayout& layout, void* data, int index, const std::string& text)
{
    if (char* address = layout.Field(data, index))
    {
        MonoString* string = text.empty() ? nullptr : CreateScriptingStringFromStdString(text);
        mono_gc_wbarrier_generic_store(address, reinterpret_cast<MonoObject*>(string));
    }
}

void SetObjectField(const GameCenterRecordLayout& layout, void* data, int index, MonoObject* object)
{
    if (char* address = layout.Field(data, index))
        mono_gc_wbarrier_generic_store(address, object);
}
} // namespace

// A null class gives -1 for each name, so such a layout can still be built, and filling through it
// writes nothing.
GameCenterRecordLayout::GameCenterRecordLayout(MonoClass* recordClass, std::initializer_list<const char*> names)
    : m_Class(recordClass)
{
    for (const char* name : names)
    {
        MonoClassField* field = recordClass != nullptr ? mono_class_get_field_from_name(recordClass, name) : nullptr;
        // The runtime's offsets count the object header, which unboxed data
        // has not.
        m_Offsets.push_back(field != nullptr ? int(mono_field_get_offset(field) - sizeof(MonoObject)) : -1);
    }
}

char* GameCenterRecordLayout::Field(void* data, int index) const
{
    // index must be below the number of names given to the constructor; it is not checked here.
    const int offset = m_Offsets[size_t(index)];
    return offset >= 0 ? static_cast<char*>(data) + offset : nullptr;
}

GameCenterRecordLayout MakeAchievementDataLayout(MonoClass* recordClass)
{
    using namespace GameCenterRecordFields;
    return GameCenterRecordLayout(recordClass, {kAchievementIdentifier, kAchievementPercent, kAchievementCompleted,
                                                kAchievementHidden, kAchievementLastReportTime});
}

GameCenterRecordLayout MakeScoreDataLayout(MonoClass* recordClass)
{
    using namespace GameCenterRecordFields;
    return GameCenterRecordLayout(recordClass, {kScoreCategory, kScoreLowWord, kScoreHighWord, kScoreDate,
                                                kScoreDisplayValue, kScorePlayerKey, kScoreRank});
}

GameCenterRecordLayout MakeUserProfileDataLayout(MonoClass* recordClass)
{
    using namespace GameCenterRecordFields;
    return GameCenterRecordLayout(recordClass, {kUserDisplayName, kUserKey, kUserFriendFlag, kUserImage});
}

GameCenterRecordLayout MakeAchievementDescriptionDataLayout(MonoClass* recordClass)
{
    using namespace GameCenterRecordFields;
    return GameCenterRecordLayout(recordClass,
                                  {kAchievementIdentifier, kDescriptionTitle, kDescriptionImage, kDescriptionEarnedText,
                                   kDescriptionUnearnedText, kAchievementHidden, kDescriptionPoints});
}

int32_t GameCenterRecordDate(double seconds)
{
    return ScriptingDoubleToInt32(seconds);
}

void FillAchievementData(const GameCenterRecordLayout& layout, void* data, const GameCenterAchievement& achievement)
{
    SetStringField(layout, data, 0, achievement.identifier);
    SetValueField<double>(layout, data, 1, achievement.percentComplete);
    SetValueField<int32_t>(layout, data, 2, achievement.completed ? 1 : 0);
    SetValueField<int32_t>(layout, data, 3, achievement.hidden ? 1 : 0);
    SetValueField<int32_t>(layout, data, 4, GameCenterRecordDate(achievement.lastReportedDate));
}

void FillScoreData(const GameCenterRecordLayout& layout, void* data, const GameCenterScore& score)
{
    // The 64-bit score is split over two 32-bit fields, through uint64_t so that the shift brings
    // in zeros for a negative score too. 5000000000 gives the low word 705032704 and the high word
    // 1; -1 gives -1 in both.
    const uint64_t value = uint64_t(score.value);
    SetStringField(layout, data, 0, score.category);
    SetValueField<int32_t>(layout, data, 1, int32_t(uint32_t(value)));
    SetValueField<int32_t>(layout, data, 2, int32_t(uint32_t(value >> 32)));
    SetValueField<int32_t>(layout, data, 3, GameCenterRecordDate(score.date));
    SetStringField(layout, data, 4, score.formattedValue);
    SetStringField(layout, data, 5, score.playerID);
    SetValueField<int32_t>(layout, data, 6, score.rank);
}

void FillUserProfileData(const GameCenterRecordLayout& layout, void* data, const GameCenterPlayer& player,
                         MonoObject* image)
{
    SetStringField(layout, data, 0, player.alias);
    SetStringField(layout, data, 1, player.playerID);
    SetValueField<int32_t>(layout, data, 2, player.isFriend ? 1 : 0);
    SetObjectField(layout, data, 3, image);
}

void FillAchievementDescriptionData(const GameCenterRecordLayout& layout, void* data,
                                    const GameCenterAchievementDescription& description)
{
    SetStringField(layout, data, 0, description.identifier);
    SetStringField(layout, data, 1, description.title);
    // Written although it is null, so that the field does not keep a reference the record memory
    // held before.
    SetObjectField(layout, data, 2, nullptr);
    SetStringField(layout, data, 3, description.achievedDescription);
    SetStringField(layout, data, 4, description.unachievedDescription);
    SetValueField<int32_t>(layout, data, 5, description.hidden ? 1 : 0);
    SetValueField<int32_t>(layout, data, 6, description.maximumPoints);
}

std::vector<std::string> ScriptingStringArrayToVector(MonoArray* array)
{
    std::vector<std::string> strings;
    if (array == nullptr)
        return strings;
    // A null element adds an entry too, so length and positions of the list match the array's.
    for (uintptr_t index = 0; index < mono_array_length(array); ++index)
        strings.push_back(MonoStringToUTF8(mono_array_get(array, MonoString*, index)));
    return strings;
}
