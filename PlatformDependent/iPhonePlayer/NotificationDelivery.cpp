/*
 * Checks a remote payload in steps, cheapest first, and writes the caller's dictionary only once
 * all have passed.
 */
#include "PlatformDependent/iPhonePlayer/NotificationDelivery.h"

#include <nlohmann/json.hpp>

NotificationDeliverySettings& GetNotificationDeliverySettings()
{
    static NotificationDeliverySettings settings;
    return settings;
}

bool ParseRemotePayload(const std::string& text, nlohmann::json& dictionary, std::string& error)
{
    if (text.size() > GetNotificationDeliverySettings().maxPayloadBytes)
    {
        error = "the payload is larger than the limit";
        return false;
    }
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
    {
        error = "the payload is not JSON";
        return false;
    }
    if (!parsed.is_object())
    {
        error = "the payload is not a dictionary";
        return false;
    }
    dictionary = std::move(parsed);
    return true;
}
