#pragma once

// Notification delivery stand-in: what the system hands the application about
// local and remote notifications. A local notification is a plain record; a
// remote payload arrives as JSON text and is parsed into a dictionary; a
// remote-notification registration succeeds with token bytes or fails with
// or without a description. These are the objects the shell's notification
// hand-overs carry. Main thread only.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct LocalNotification
{
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int applicationIconBadgeNumber = 0;
    double fireDate = 0.0; // seconds since 1970
};

struct RemotePayload
{
    std::string json;
};

struct RemoteRegistrationError
{
    bool hasDescription = false;
    std::string description;
};

typedef std::vector<std::uint8_t> DeviceToken;

struct NotificationDeliverySettings
{
    // Remote payloads above this many bytes are refused.
    size_t maxPayloadBytes = 4096;
};

NotificationDeliverySettings& GetNotificationDeliverySettings();

// Parses a remote payload into its dictionary. False, with the reason, for
// text above the size limit, text that is not JSON, or a top level that is
// not an object.
bool ParseRemotePayload(const std::string& text, nlohmann::json& dictionary, std::string& error);
