// Feeds bytes to the preferences file reader, as they come and once more with
// their last four bytes replaced by the right checksum, so that the entries
// behind the checksum are reached too. Whatever the reader accepts must come
// back unchanged through the writer and a second read.

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <cstdlib>
#include <vector>

#include <zlib.h>

namespace
{
void CheckOne(const UInt8* data, size_t size)
{
    PlayerPrefs::ValueMap values;
    std::string error;
    if (!PlayerPrefs::Decode(data, size, values, error))
    {
        // A refusal leaves nothing behind and says why.
        if (!values.empty() || error.empty())
            std::abort();
        return;
    }
    const std::vector<UInt8> encoded = PlayerPrefs::Encode(values);
    PlayerPrefs::ValueMap again;
    if (!PlayerPrefs::Decode(encoded.data(), encoded.size(), again, error) || PlayerPrefs::Encode(again) != encoded)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckOne(data, size);
    if (size < 4)
        return 0;
    std::vector<UInt8> sealed(data, data + size);
    const UInt32 crc = UInt32(crc32_z(0L, sealed.data(), size - 4));
    for (int index = 0; index < 4; ++index)
        sealed[size - 4 + size_t(index)] = UInt8(crc >> (8 * index));
    CheckOne(sealed.data(), sealed.size());
    return 0;
}
