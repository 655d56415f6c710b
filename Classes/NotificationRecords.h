#pragma once

// What the system delivered about notifications, for scripts to read: the
// received local and remote notifications in arrival order (never shortened),
// the latest device token, the registration error text, and the table between
// calendar numbers and calendar identifiers. The shell's notification
// hand-overs fill them. Main thread only.

#include "Classes/RemoteNotificationRecord.h"
#include "PlatformDependent/iPhonePlayer/NotificationDelivery.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct LocalNotificationRecord
{
    LocalNotification notification; // a copy of the delivered one
};

const std::vector<std::unique_ptr<LocalNotificationRecord>>& GetLocalNotificationRecords();
const std::vector<std::unique_ptr<RemoteNotificationRecord>>& GetRemoteNotificationRecords();
const DeviceToken& GetRemoteNotificationDeviceToken();
const std::string& GetRemoteNotificationRegistrationError();

// The hand-overs (the objects the seams carry).
void ReceiveLocalNotification(const LocalNotification& notification);
// Refuses, with one log line, a payload that does not parse into a dictionary.
void ReceiveRemoteNotification(const RemotePayload& payload);
void StoreRemoteNotificationDeviceToken(const DeviceToken& token);
void StoreRemoteNotificationRegistrationError(const RemoteRegistrationError& error);

// Calendar numbers 0-6, and 7-10 on system "4.0" and later.
const std::map<int, std::string>& GetCalendarIndexToIdentifier();
const std::map<std::string, int>& GetCalendarIdentifierToIndex();
// Builds the table from the shell's system version and empties the error
// text; start-up calls it once, tests again after changing the version.
void BuildNotificationTables();

// Connects the shell's notification hand-overs.
void InstallNotificationRecords();
// Empties the lists and the token (between tests).
void ResetNotificationRecordsForTesting();
