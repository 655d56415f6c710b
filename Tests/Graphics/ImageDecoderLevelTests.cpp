// Both decoders write no row unless the destination answers with a level of
// exactly the decoded size and format: a 10 001-pixel-wide header, refused by
// a texture-like destination, must not be written into the level it kept.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"
#include "Tests/Graphics/ImageCodecTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <png.h>

namespace
{
using Bytes = std::vector<uint8_t>;
using DecodeFunction = bool (*)(const void*, size_t, ImageDecodeDestination&);

// Pairs a decoder with a 10001 x 4 picture, the format its level must have and a second format it
// must refuse at that very size. For PNG both formats take 4 bytes per pixel, so comparing byte
// counts alone would let the wrong one through.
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
        // The fill differs from the 0x33 samples of both files, so a row written into this level
        // shows in the comparison below. The level holds 64 bytes for PNG and 48 for JPEG, while
        // one decoded row needs 40004 or 30003.
        std::memset(stale.GetImageData(), 0x5A, staleBytes);

        FixedLevelDestination refusing(false, stale);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), refusing));
        // Being asked once, with the size from the header, shows that the header was read and
        // passed the size limit. The failure is therefore due to the destination's refusal.
        EXPECT_EQ(refusing.asked, 1);
        EXPECT_EQ(refusing.askedWidth, 10001);
        EXPECT_EQ(refusing.askedHeight, 4);

        // Answering with the level it already had (smaller), or with another format, is refused.
        FixedLevelDestination smaller(true, stale);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), smaller));
        // Width and height are right here, which leaves the format as the one reason to refuse.
        Image otherFormat(10001, 4, c.otherFormat);
        FixedLevelDestination wrongFormat(true, otherFormat);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), wrongFormat));
        // One comparison covers both decodes that were handed the stale level, the refused one and
        // the one answered with a level too small.
        EXPECT_EQ(Bytes(stale.GetImageData(), stale.GetImageData() + staleBytes), Bytes(staleBytes, 0x5A));

        // A capped image destination refuses it too.
        Image capped;
        // The picture has 10001 * 4 = 40004 pixels, just over the 40000 given here.
        ImageBufferDestination cap(capped, 10000 * 4);
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), cap));
        EXPECT_FALSE(capped.IsValid());
    }
}

// Restores the decode size limit a test changes.
class DecodeSizeLimit
{
public:
    explicit DecodeSizeLimit(int pixels) { SetImageDecodeSizeLimit(pixels); }
    ~DecodeSizeLimit() { SetImageDecodeSizeLimit(m_Saved); }
    // A copy would carry the same saved value and put it back when it died, while the test holding
    // the first guard was still running.
    DecodeSizeLimit(const DecodeSizeLimit&) = delete;
    DecodeSizeLimit& operator=(const DecodeSizeLimit&) = delete;

private:
    // Member initialisers run before the constructor body, so this reads the old limit before the
    // body replaces it.
    int m_Saved = GetImageDecodeSizeLimit();
};

Bytes OpaquePNG(int width, int height)
{
    PNGDescription description;
    description.width = width;
    description.height = height;
    description.colourType = PNG_COLOR_TYPE_RGB;
    description.rows.assign(size_t(height), Bytes(size_t(width) * 3, 0x44));
    return WriteTestPNG(description);
}

TEST(ImageDecoders, ASideOverTheSizeLimitIsRefusedBeforeALevelIsAsked)
{
    // The limit is shared by the whole process, so this holds only while every test that changes
    // it puts it back.
    EXPECT_EQ(GetImageDecodeSizeLimit(), 16384);
    const Bytes claims20000 = ReadSeed("png-claims-20000x20000.png");
    ASSERT_FALSE(claims20000.empty());
    // This destination would agree if it were asked, so a count of 0 proves that the size check
    // comes first.
    FixedLevelDestination untouched(true, ImageReference());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DecodePNGImage(claims20000.data(), claims20000.size(), untouched));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(untouched.asked, 0);

    const DecodeSizeLimit limit(32);
    struct Case
    {
        const char* what;
        DecodeFunction decode;
        Bytes file;
        bool accepted;
        const char* message;
    };
    // The limit applies to each side and not to the area: 32 x 32 = 1024 pixels pass, while 33 x 2
    // = 66 pixels do not.
    const Case cases[] = {
        {"PNG at the limit", DecodePNGImage, OpaquePNG(32, 32), true, ""},
        {"PNG too wide", DecodePNGImage, OpaquePNG(33, 2), false, "Invalid IHDR data"},
        {"PNG too high", DecodePNGImage, OpaquePNG(2, 33), false, "Invalid IHDR data"},
        {"JPEG at the limit", DecodeJPEGImage, WriteTestJPEG(32, 32, 3, false, Bytes(32 * 32 * 3, 0x44)), true, ""},
        {"JPEG too wide", DecodeJPEGImage, WriteTestJPEG(33, 2, 1, false, Bytes(33 * 2, 0x44)), false,
         "Maximum supported image dimension is 32 pixels"},
        {"progressive JPEG too high", DecodeJPEGImage, WriteTestJPEG(2, 33, 3, true, Bytes(2 * 33 * 3, 0x44)), false,
         "Maximum supported image dimension is 32 pixels"},
    };
    for (const Case& c : cases)
    {
        Image image;
        ImageBufferDestination destination(image);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.decode(c.file.data(), c.file.size(), destination), c.accepted) << c.what;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.IsValid(), c.accepted) << c.what;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
    }
}

TEST(ImageDecoders, TheSizeLimitStaysWithinTheTextureByteCounts)
{
    // The guard is here for its destructor, which restores the limit after the two calls below
    // have changed it.
    const DecodeSizeLimit limit(1);
    SetImageDecodeSizeLimit(0);
    EXPECT_EQ(GetImageDecodeSizeLimit(), 1);
    SetImageDecodeSizeLimit(1 << 30);
    EXPECT_EQ(GetImageDecodeSizeLimit(), kMaxImageDecodeSizeLimit);
    // The largest picture with its mip chain, in 4-byte pixels, counted in int
    // without wrapping.
    const int side = kMaxImageDecodeSizeLimit;
    // The base level is part of the chain, so the total must exceed side * side * 4. A wrapped int
    // would come out negative or too small, and the right-hand side is computed in 64 bits so that
    // it cannot wrap itself.
    EXPECT_GT(int64_t(CalculateImageMipMapSize(side, side, kTexFormatARGB32)), int64_t(side) * side * 4);
}
} // namespace
