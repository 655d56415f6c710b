// Feeds bytes to the preferences file reader. Whatever it accepts must come
// back unchanged through the writer and a second read: an accepted file is
// the writer's form of its values.

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerPrefs::ValueMap values;
    std::string error;
    if (!PlayerPrefs::Decode(data, size, values, error))
    {
        if (!values.empty() || error.empty())
            std::abort();
        return 0;
    }
    const std::vector<UInt8> encoded = PlayerPrefs::Encode(values);
    PlayerPrefs::ValueMap again;
    if (!PlayerPrefs::Decode(encoded.data(), encoded.size(), again, error))
        std::abort();
    if (PlayerPrefs::Encode(again) != encoded)
        std::abort();
    return 0;
}
