/*
 * Keeps received notifications, the device token, the last registration error and the calendar
 * lookup tables in one process-wide state. InstallNotificationRecords connects the shell's seams
 * to the receive and store functions, which fill that state, and the getters return references
 * straight into it. The calendar tables are built on first use if nothing built them earlier.
 * Building them also clears the registration error, so code that touches the error makes sure the
 * tables exist first.
 */
#include "Classes/NotificationRecords.h"

#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

namespace
{
struct NotificationState
{
    // Holding records by pointer keeps each one's address stable when the vector grows.
    std::vector<std::unique_ptr<LocalNotificationRecord>> local;
    std::vector<std::unique_ptr<RemoteNotificationRecord>> remote;
    DeviceToken token;
    std::string registrationError;
    std::map<int, std::string> indexToIdentifier;
    std::map<std::string, int> identifierToIndex;
    bool tablesBuilt = false;
};

NotificationState& State()
{
    static NotificationState state;
    return state;
}

void EnsureTables()
{
    if (!State().tablesBuilt)
        BuildNotificationTables();
}
} // namespace

const std::vector<std::unique_ptr<LocalNotificationRecord>>& GetLocalNotificationRecords()
{
    return State().local;
}

const std::vector<std::unique_ptr<RemoteNotificationRecord>>& GetRemoteNotificationRecords()
{
    return State().remote;
}

const DeviceToken& GetRemoteNotificationDeviceToken()
{
    return State().token;
}

const std::string& GetRemoteNotificationRegistrationError()
{
    // Builds the tables first, so a later first build cannot wipe the error behind the returned
    // reference.
    EnsureTables();
    return State().registrationError;
}

void ReceiveLocalNotification(const LocalNotification& notification)
{
    State().local.push_back(std::make_unique<LocalNotificationRecord>(LocalNotificationRecord{notification}));
}

void ReceiveRemoteNotification(const RemotePayload& payload)
{
    nlohmann::json dictionary;
    std::string error;
    // A payload that does not parse is logged and dropped, so the remote list holds parsed
    // dictionaries alone.
    if (!ParseRemotePayload(payload.json, dictionary, error))
    {
        LogString("Remote notification refused: " + error + ".");
        return;
    }
    State().remote.push_back(std::make_unique<RemoteNotificationRecord>(dictionary));
}

void StoreRemoteNotificationDeviceToken(const DeviceToken& token)
{
    State().token = token;
}

void StoreRemoteNotificationRegistrationError(const RemoteRegistrationError& error)
{
    // The order matters: if the tables were built after the store, that build would clear the
    // error just saved.
    EnsureTables();
    State().registrationError = error.hasDescription ? error.description : std::string("unknown error");
}

const std::map<int, std::string>& GetCalendarIndexToIdentifier()
{
    EnsureTables();
    return State().indexToIdentifier;
}

const std::map<std::string, int>& GetCalendarIdentifierToIndex()
{
    EnsureTables();
    return State().identifierToIndex;
}

void BuildNotificationTables()
{
    // A calendar's position here is its index in both maps, so reordering the entries would change
    // the number each identifier stands for.
    static const char* const kCalendars[] = {
        "NSGregorianCalendar", "NSBuddhistCalendar",     "NSChineseCalendar",  "NSHebrewCalendar",
        "NSIslamicCalendar",   "NSIslamicCivilCalendar", "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
        "NSPersianCalendar",   "NSIndianCalendar",       "NSISO8601Calendar"};
    NotificationState& state = State();
    // Systems before 4.0 get the first seven entries, ending with NSJapaneseCalendar at index 6;
    // from 4.0 on, all eleven are listed. Versions are compared by CompareVersions, not as plain
    // strings.
    const int count = CompareVersions(GetSystemVersion(), "4.0") >= 0 ? 11 : 7;
    // Cleared because a rebuild under an older version would otherwise keep indices 7 to 10 from
    // the longer list.
    state.indexToIdentifier.clear();
    state.identifierToIndex.clear();
    for (int i = 0; i < count; ++i)
    {
        state.indexToIdentifier[i] = kCalendars[i];
        state.identifierToIndex[kCalendars[i]] = i;
    }
    state.registrationError.clear();
    state.tablesBuilt = true;
}

void InstallNotificationRecords()
{
    BuildNotificationTables();
    ShellSeams& seams = GetShellSeams();
    // The seams pass untyped pointers, so each caller must supply a non-null pointer to exactly
    // the type its lambda casts to; the compiler cannot check this.
    seams.receiveLocalNotification = [](const void* notification)
    { ReceiveLocalNotification(*static_cast<const LocalNotification*>(notification)); };
    seams.receiveRemoteNotification = [](const void* payload)
    { ReceiveRemoteNotification(*static_cast<const RemotePayload*>(payload)); };
    seams.registerDeviceToken = [](const void* token)
    { StoreRemoteNotificationDeviceToken(*static_cast<const DeviceToken*>(token)); };
    seams.failToRegisterForRemoteNotifications = [](const void* error)
    { StoreRemoteNotificationRegistrationError(*static_cast<const RemoteRegistrationError*>(error)); };
}

void ResetNotificationRecordsForTesting()
{
    State().local.clear();
    State().remote.clear();
    State().token.clear();
    // Rebuilding also clears the registration error and reads the system version again.
    BuildNotificationTables();
}
