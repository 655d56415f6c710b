// Feeds bytes as a remote notification payload: parse, then build the record.
// A refused payload makes no record; an accepted one must give a record whose
// user info never holds "aps".

#include "Classes/RemoteNotificationRecord.h"
#include "PlatformDependent/iPhonePlayer/NotificationDelivery.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    nlohmann::json dictionary;
    std::string error;
    if (!ParseRemotePayload(text, dictionary, error))
        return 0;
    RemoteNotificationRecord record(dictionary);
    if (record.userInfo != nullptr && record.userInfo->contains("aps"))
        std::abort();
    return 0;
}
