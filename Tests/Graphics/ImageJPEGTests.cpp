/*
 * Checks the JPEG decoder against libjpeg's own decode of the same bytes, and then against input
 * it must refuse. Most files are made in memory from a computed picture, and the damaged ones are
 * cut or spliced at offsets found by walking the JPEG markers. Results arrive in an Image through
 * an ImageBufferDestination, while a FixedLevelDestination counts whether a level was requested at
 * all. The library reports on stderr, so decodes run between CaptureStderr and GetCapturedStderr
 * where the message matters or would clutter the log. A capture must be ended before the next one
 * begins.
 */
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
    // Each component has its own slope, and an 8 x 8 checkerboard adds 90 to every other cell. In
    // component 0 of row 0, x = 7 gives 21 and x = 8 gives 24 + 90 = 114, a hard edge. Sums above
    // 255 wrap, which adds more edges.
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
    // A failed ASSERT leaves only this helper, so the caller goes on to its next picture. The
    // trace names the picture that failed.
    SCOPED_TRACE(what);
    int width = 0, height = 0, components = 0;
    Bytes plain;
    testing::internal::CaptureStderr();
    // The result is kept in a variable and asserted after the capture has ended. An ASSERT inside
    // the capture would return with it still open, and the next CaptureStderr would abort the run.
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
        // Scanline 0 is the top of the picture but the last row of the image: with a height of 21
        // it is compared with row 20.
        const uint8_t* stored = image.GetRowPtr(height - 1 - row);
        // A grey file has one sample per pixel, which is expected three times. A colour file
        // supplies its three samples in order.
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
    // Sides such as 37, 21, 9 and 33 are no multiples of 8, so the last blocks are only partly
    // visible and their surplus must be cropped at the right and bottom edges.
    ExpectSameAsPlainDecode(WriteTestJPEG(37, 21, 3, false, TestPicture(37, 21, 3)), "baseline RGB");
    ExpectSameAsPlainDecode(WriteTestJPEG(16, 9, 1, false, TestPicture(16, 9, 1)), "greyscale");
    ExpectSameAsPlainDecode(WriteTestJPEG(40, 33, 3, true, TestPicture(40, 33, 3)), "progressive");
}

// Offset just past the start-of-scan header: the entropy-coded data begins there.
size_t EndOfScanHeader(const Bytes& file)
{
    // Starts behind the two-byte start-of-image marker and hops from segment to segment. A segment
    // is 0xFF, a type byte and a big-endian length that counts its own two bytes but not the
    // marker: length bytes 00 10 mean 16, a step of 18. The first 0xDA ends the walk, so a
    // progressive file yields its first scan. A result of 0 means that no scan header was found.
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

// Offset of the end-of-image marker at the end of the file.
size_t EndOfImage(const Bytes& file)
{
    // A file of 100 bytes gives 98 if its last two bytes are FF D9, and 0 otherwise.
    return file.size() >= 2 && file[file.size() - 2] == 0xFF && file[file.size() - 1] == 0xD9 ? file.size() - 2 : 0;
}

Bytes Spliced(const Bytes& file, size_t at, const Bytes& inserted, size_t keepFrom)
{
    // Joins the bytes before at, the inserted ones and those from keepFrom on. With keepFrom equal
    // to at this is a pure insertion; with keepFrom equal to the file size the tail is dropped.
    // Neither offset may exceed the file size.
    Bytes out(file.begin(), file.begin() + long(at));
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), file.begin() + long(keepFrom), file.end());
    return out;
}

TEST(ImageJPEG, DataCutShortOrDamagedIsRefusedWithTheLibrarysMessage)
{
    // Compared by name: this build of the library numbers its messages
    // differently from the full message list.
    jpeg_error_mgr messages;
    jpeg_std_error(&messages);
    // The code is used as an index into the message table on the next line, so it must not lie
    // past the table's last entry.
    ASSERT_LT(int(JWRN_JPEG_EOF), messages.last_jpeg_message + 1);
    EXPECT_STREQ(messages.jpeg_message_table[JWRN_JPEG_EOF], "Premature end of JPEG file");

    for (bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes file = WriteTestJPEG(48, 40, 3, progressive, TestPicture(48, 40, 3));
        const size_t header = EndOfScanHeader(file);
        const size_t end = EndOfImage(file);
        // Both helpers answer 0 on failure, which would turn the cuts below into cases other than
        // the ones they name.
        ASSERT_GT(header, 0u);
        ASSERT_GT(end, header);
        const size_t middle = header + (end - header) / 2;
        // For libjpeg these are warnings, after which it would go on and fill in the picture; our
        // decoder must fail on each. That holds even for the cut before the end marker, where all
        // the picture data is present. Running out of bytes and meeting a marker too early give
        // different messages, so the text shows which path was taken.
        const struct
        {
            const char* what;
            Bytes bytes;
            const char* message;
        } cases[] = {
            {"cut after the scan header", Prefix(file, header), "Premature end of JPEG file"},
            {"cut mid-scan", Prefix(file, middle), "Premature end of JPEG file"},
            {"cut before the end marker", Prefix(file, end), "Premature end of JPEG file"},
            {"end marker mid-scan", Spliced(file, middle, {0xFF, 0xD9}, file.size()),
             "Corrupt JPEG data: premature end of data segment"},
            // More than the entropy decoder reads ahead past the last block.
            {"bytes before the end marker", Spliced(file, end, Bytes(16, 0x12), end),
             "extraneous bytes before marker 0xd9"},
        };
        for (const auto& c : cases)
        {
            const Bytes exact = Prefix(c.bytes, c.bytes.size());
            Image image;
            ImageBufferDestination destination(image);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(DecodeJPEGImage(exact.data(), exact.size(), destination)) << c.what;
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
        }
    }
}

// Files whose header claims 10 000 x 10 000 pixels over a few hundred bytes of
// data: the library would decode the missing rows as grey, for minutes under
// a sanitizer. The damaged data ends the decode at its first missing byte.
TEST(ImageJPEG, AHugeHeaderOverAFewBytesEndsAtTheMissingData)
{
    for (const char* name : {"image-jpeg-claims-10000x10000.jpg", "image-jpeg-progressive-claims-10000x10000.jpg"})
    {
        const Bytes file = ReadSeed(name);
        ASSERT_FALSE(file.empty()) << name;
        Image image;
        // No cap is set, and 10000 is below the default side limit of 16384, so the refusal has to
        // come from the data itself.
        ImageBufferDestination destination(image);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeJPEGImage(file.data(), file.size(), destination)) << name;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("Corrupt JPEG data: premature end of data segment"), std::string::npos)
            << name << ": " << printed;
    }
}

TEST(ImageJPEG, RefusesCMYKWithoutAskingForALevel)
{
    const Bytes file = WriteTestJPEG(8, 8, 4, false, TestPicture(8, 8, 4));
    Image stale(2, 2, kTexFormatRGB24);
    // The destination would accept, so a count of 0 shows that the four-component file was turned
    // down on its header alone.
    FixedLevelDestination destination(true, stale);
    EXPECT_FALSE(DecodeJPEGImage(file.data(), file.size(), destination));
    EXPECT_EQ(destination.asked, 0);
}

TEST(ImageJPEG, DataThatIsNotJPEGFails)
{
    // The last entry is a start marker directly followed by an end marker: well-formed JPEG
    // markers with no picture between them.
    const Bytes cases[] = {{}, {0xFF}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, {0xFF, 0xD8, 0xFF, 0xD9}};
    for (const Bytes& bytes : cases)
    {
        Image image;
        ImageBufferDestination destination(image);
        const Bytes exact = Prefix(bytes, bytes.size());
        testing::internal::CaptureStderr();
        // An empty vector may return a null data pointer. Passing the address of a real byte with
        // size 0 makes this a case about the length and not about null.
        const uint8_t empty = 0;
        EXPECT_FALSE(DecodeJPEGImage(exact.empty() ? &empty : exact.data(), exact.size(), destination))
            << bytes.size() << " bytes";
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.IsValid());
    }
}
} // namespace
