#pragma once

// The managed records the game service bridge fills (GcAchievementData,
// GcScoreData, ...). Fields are written by name at the offsets the runtime
// laid out, never by an assumed layout; references go through the
// collector's write barrier. The caller's thread is attached.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct GameCenterAchievement;
struct GameCenterAchievementDescription;
struct GameCenterPlayer;
struct GameCenterScore;

// The record fields by name, as the engine assembly declares them.
namespace GameCenterRecordFields
{
constexpr const char* kAchievementIdentifier = "identifier";
constexpr const char* kAchievementPercent = "progressPercent";
constexpr const char* kAchievementCompleted = "completed";
constexpr const char* kAchievementHidden = "hidden";
constexpr const char* kAchievementLastReportTime = "lastReportTime";
constexpr const char* kDescriptionTitle = "title";
constexpr const char* kDescriptionImage = "image";
constexpr const char* kDescriptionEarnedText = "earnedText";
constexpr const char* kDescriptionUnearnedText = "unearnedText";
constexpr const char* kDescriptionPoints = "points";
constexpr const char* kScoreCategory = "category";
constexpr const char* kScoreLowWord = "lowWord";
constexpr const char* kScoreHighWord = "highWord";
constexpr const char* kScoreDate = "date";
constexpr const char* kScoreDisplayValue = "displayValue";
constexpr const char* kScorePlayerKey = "playerKey";
constexpr const char* kScoreRank = "rank";
constexpr const char* kUserDisplayName = "displayName";
constexpr const char* kUserKey = "userKey";
constexpr const char* kUserFriendFlag = "friendFlag";
constexpr const char* kUserImage = "image";
} // namespace GameCenterRecordFields

// Seconds since 1970 as the records hold them: truncated toward zero and
// clamped to the 32-bit range (NaN gives 0).
int32_t GameCenterRecordDate(double seconds);

// The field offsets of a record class, looked up by name once per answer.
class GameCenterRecordLayout
{
public:
    GameCenterRecordLayout(MonoClass* recordClass, std::initializer_list<const char*> names);

    MonoClass* GetClass() const { return m_Class; }
    // The address of the index-th named field inside unboxed data; null when
    // the class has no such field.
    char* Field(void* data, int index) const;

private:
    MonoClass* m_Class;
    // Offsets inside the unboxed data; -1 for a missing field.
    std::vector<int> m_Offsets;
};

GameCenterRecordLayout MakeAchievementDataLayout(MonoClass* recordClass);
GameCenterRecordLayout MakeScoreDataLayout(MonoClass* recordClass);
GameCenterRecordLayout MakeUserProfileDataLayout(MonoClass* recordClass);
GameCenterRecordLayout MakeAchievementDescriptionDataLayout(MonoClass* recordClass);

// Fill the unboxed record at data (an array element or a boxed payload). A
// text the service did not give (empty) stays a null string.
void FillAchievementData(const GameCenterRecordLayout& layout, void* data, const GameCenterAchievement& achievement);
void FillScoreData(const GameCenterRecordLayout& layout, void* data, const GameCenterScore& score);
// friendFlag 1 for a friend, else 0; image may be null.
void FillUserProfileData(const GameCenterRecordLayout& layout, void* data, const GameCenterPlayer& player,
                         MonoObject* image);
// The image stays null: the picture follows separately.
void FillAchievementDescriptionData(const GameCenterRecordLayout& layout, void* data,
                                    const GameCenterAchievementDescription& description);

// The strings of a managed string array (null elements as empty texts); an
// empty list for a null array.
std::vector<std::string> ScriptingStringArrayToVector(MonoArray* array);
