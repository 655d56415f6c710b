// Both decoders write no row unless the destination answers with a level of
// exactly the decoded size and format: a 10 001-pixel-wide header, refused by
// a texture-like destination, must not be written into the level it kept.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"
#include "Tests/Graphics/ImageCodecTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <png.h>

namespace
{
using Bytes = std::vector<uint8_t>;
using DecodeFunction = bool (*)(const void*, size_t, ImageDecodeDestination&);

struct DecoderCase
{
    const char* what;
    DecodeFunction decode;
    Bytes file;
    TextureFormat decodedFormat;
    TextureFormat otherFormat;
};

Bytes WideRGBAPNG()
{
    PNGDescription description;
    description.width = 10001;
    description.height = 4;
    description.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    description.rows.assign(4, Bytes(10001 * 4, 0x33));
    return WriteTestPNG(description);
}

TEST(ImageDecoders, NoRowIsWrittenUnlessTheLevelIsExactlyTheDecodedOne)
{
    const DecoderCase cases[] = {
        {"PNG", DecodePNGImage, WideRGBAPNG(), kTexFormatARGB32, kTexFormatRGBA32},
        {"JPEG", DecodeJPEGImage, WriteTestJPEG(10001, 4, 3, false, Bytes(10001 * 4 * 3, 0x33)), kTexFormatRGB24,
         kTexFormatARGB32},
    };
    for (const DecoderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty());
        Image stale(4, 4, c.decodedFormat);
        const size_t staleBytes = size_t(stale.GetRowBytes()) * 4;
        std::memset(stale.GetImageData(), 0x5A, staleBytes);

        FixedLevelDestination refusing(false, stale);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), refusing));
        EXPECT_EQ(refusing.asked, 1);
        EXPECT_EQ(refusing.askedWidth, 10001);
        EXPECT_EQ(refusing.askedHeight, 4);

        // Answering with the level it already had (smaller), or with another format, is refused.
        FixedLevelDestination smaller(true, stale);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), smaller));
        Image otherFormat(10001, 4, c.otherFormat);
        FixedLevelDestination wrongFormat(true, otherFormat);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), wrongFormat));
        EXPECT_EQ(Bytes(stale.GetImageData(), stale.GetImageData() + staleBytes), Bytes(staleBytes, 0x5A));

        // A capped image destination refuses it too.
        Image capped;
        ImageBufferDestination cap(capped, 10000 * 4);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), cap));
        EXPECT_FALSE(capped.IsValid());
    }
}
} // namespace
