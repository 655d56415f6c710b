#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"
#include "Tests/Graphics/ImageCodecTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// A picture with edges and gradients, so that every decoding stage matters.
Bytes TestPicture(int width, int height, int components)
{
    Bytes pixels(size_t(width) * size_t(height) * size_t(components));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(components) + size_t(c)] =
                    uint8_t((x * (3 + c * 5) + y * (7 - c) + ((x / 8 + y / 8) % 2) * 90) & 0xFF);
    return pixels;
}

// Our decode compared with libjpeg's own decode of the same bytes: format 3,
// rows bottom first, grey spread over R, G and B.
void ExpectSameAsPlainDecode(const Bytes& file, const char* what)
{
    SCOPED_TRACE(what);
    int width = 0, height = 0, components = 0;
    Bytes plain;
    testing::internal::CaptureStderr();
    const bool plainDecoded = PlainJPEGDecode(file, width, height, components, plain);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(plainDecoded);

    Image image;
    ImageBufferDestination destination(image);
    const Bytes exact = Prefix(file, file.size());
    testing::internal::CaptureStderr();
    const bool decoded = DecodeJPEGImage(exact.data(), exact.size(), destination);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(decoded);
    ASSERT_EQ(image.GetFormat(), kTexFormatRGB24);
    ASSERT_EQ(image.GetWidth(), width);
    ASSERT_EQ(image.GetHeight(), height);
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* stored = image.GetRowPtr(height - 1 - row);
        Bytes expected;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                expected.push_back(plain[(size_t(row) * size_t(width) + size_t(x)) * size_t(components) +
                                         size_t(components == 3 ? c : 0)]);
        ASSERT_EQ(Bytes(stored, stored + width * 3), expected) << "scanline " << row;
    }
}

TEST(ImageJPEG, DecodesLikeTheLibraryBottomRowFirst)
{
    ExpectSameAsPlainDecode(WriteTestJPEG(37, 21, 3, false, TestPicture(37, 21, 3)), "baseline RGB");
    ExpectSameAsPlainDecode(WriteTestJPEG(16, 9, 1, false, TestPicture(16, 9, 1)), "greyscale");
    ExpectSameAsPlainDecode(WriteTestJPEG(40, 33, 3, true, TestPicture(40, 33, 3)), "progressive");
}

// Offset just past the start-of-scan header: the entropy-coded data begins there.
size_t EndOfScanHeader(const Bytes& file)
{
    for (size_t at = 2; at + 4 <= file.size();)
    {
        if (file[at] != 0xFF)
            return 0;
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        if (file[at + 1] == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

TEST(ImageJPEG, TruncatedDataWarnsAndKeepsTheLibrarysRows)
{
    // The warning is named by its symbol: this build of the library numbers it
    // differently from the full message list.
    jpeg_error_mgr messages;
    jpeg_std_error(&messages);
    ASSERT_LT(int(JWRN_JPEG_EOF), messages.last_jpeg_message + 1);
    EXPECT_STREQ(messages.jpeg_message_table[JWRN_JPEG_EOF], "Premature end of JPEG file");

    for (bool progressive : {false, true})
    {
        const Bytes file = WriteTestJPEG(48, 40, 3, progressive, TestPicture(48, 40, 3));
        const size_t header = EndOfScanHeader(file);
        ASSERT_GT(header, 0u);
        const struct
        {
            const char* what;
            size_t length;
        } cuts[] = {{"cut after the header", header}, {"cut mid-scan", header + (file.size() - header) / 2}};
        for (const auto& cut : cuts)
        {
            const Bytes truncated = Prefix(file, cut.length);
            Image image;
            ImageBufferDestination destination(image);
            testing::internal::CaptureStderr();
            EXPECT_TRUE(DecodeJPEGImage(truncated.data(), truncated.size(), destination)) << cut.what;
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_NE(printed.find("Premature end of JPEG file"), std::string::npos) << cut.what << ": " << printed;
            ExpectSameAsPlainDecode(truncated, cut.what);
        }
    }
}

TEST(ImageJPEG, RefusesCMYKWithoutAskingForALevel)
{
    const Bytes file = WriteTestJPEG(8, 8, 4, false, TestPicture(8, 8, 4));
    Image stale(2, 2, kTexFormatRGB24);
    FixedLevelDestination destination(true, stale);
    EXPECT_FALSE(DecodeJPEGImage(file.data(), file.size(), destination));
    EXPECT_EQ(destination.asked, 0);
}

TEST(ImageJPEG, DataThatIsNotJPEGFails)
{
    const Bytes cases[] = {{}, {0xFF}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, {0xFF, 0xD8, 0xFF, 0xD9}};
    for (const Bytes& bytes : cases)
    {
        Image image;
        ImageBufferDestination destination(image);
        const Bytes exact = Prefix(bytes, bytes.size());
        testing::internal::CaptureStderr();
        const uint8_t empty = 0;
        EXPECT_FALSE(DecodeJPEGImage(exact.empty() ? &empty : exact.data(), exact.size(), destination))
            << bytes.size() << " bytes";
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.IsValid());
    }
}
} // namespace
