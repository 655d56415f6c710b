#pragma once

// One received remote notification, read from its user-info dictionary: the
// alert body, whether it has an action, the badge, the sound and every other
// top-level entry. Values of an unexpected kind give the field's default.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

class RemoteNotificationRecord
{
public:
    explicit RemoteNotificationRecord(const nlohmann::json& dictionary);

    std::string alertBody;
    bool hasAction = true;
    std::int32_t badge = 0;
    std::string soundName;
    // The entries other than "aps"; null when there are none.
    std::shared_ptr<const nlohmann::json> userInfo;
};

// The platform's number readings of a number or a text value: intValue (the
// integer part, or a text's leading decimal number; clamped to 32 bits) and
// boolValue. Other kinds answer false.
bool ReadPlatformInt(const nlohmann::json& value, std::int32_t& result);
bool ReadPlatformBool(const nlohmann::json& value, bool& result);
