/*
 * Feeds encoded PNG and JPEG bytes to the texture loaders and checks the size, format, pixels and
 * device uploads that result. SmallPNG makes the well-formed PNG input, and the recording device
 * in m_Device shows whether pixels were sent. Input the loader can't or won't decode still returns
 * true: the texture then holds an 8 x 8 RGB24 error picture, so callers can't tell failure from
 * the return value.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Graphics/ImageCodecTestSupport.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <cstring>

namespace
{
using ImageTextureTest = TextureTest;

// Green is 0 in the first row and 100 in the second, which lets a test tell the rows apart. Red is
// x cut to 8 bits, so it repeats after 256 pixels in the very wide image.
std::vector<uint8_t> SmallPNG(int width)
{
    PNGDescription png;
    png.width = width;
    png.height = 2;
    png.colourType = 6;
    for (int row = 0; row < 2; ++row)
    {
        std::vector<uint8_t> bytes;
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {uint8_t(x), uint8_t(row * 100), 7, 255});
        png.rows.push_back(bytes);
    }
    return WriteTestPNG(png);
}

TEST_F(ImageTextureTest, MemoryBuffersBecomeUploadedTextures)
{
    std::vector<uint8_t> grey(4 * 4 * 3, 200);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int width, height, format;
        bool errorPicture;
    };
    // The 7-byte entry begins like a PNG but is too short to be one. The 10001-wide PNG comes from
    // the same helper as the 3-wide one that loads, so only its width leads to the error picture.
    const Case cases[] = {
        {"PNG", SmallPNG(3), 3, 2, kTexFormatARGB32, false},
        {"JPEG", WriteTestJPEG(4, 4, 3, false, grey), 4, 4, kTexFormatRGB24, false},
        {"7 bytes", {0x89, 'P', 'N', 'G', 1, 2, 3}, 8, 8, kTexFormatRGB24, true},
        {"8 bytes", {1, 2, 3, 4, 5, 6, 7, 8}, 8, 8, kTexFormatRGB24, true},
        {"CMYK JPEG", WriteTestJPEG(4, 4, 4, false, std::vector<uint8_t>(64, 9)), 8, 8, kTexFormatRGB24, true},
        {"PNG 10001 wide", SmallPNG(10001), 8, 8, kTexFormatRGB24, true},
        {"JPEG claiming 10000 x 10000", ReadSeed("image-jpeg-claims-10000x10000.jpg"), 8, 8, kTexFormatRGB24, true},
        {"progressive JPEG claiming 10000 x 10000", ReadSeed("image-jpeg-progressive-claims-10000x10000.jpg"), 8, 8,
         kTexFormatRGB24, true},
    };
    for (const Case& c : cases)
    {
        ObjectHandle<Texture2D> texture = MakeTexture();
        // Cleared after the texture is made, so an upload seen below can only come from the load.
        m_Device.Clear();
        const std::vector<uint8_t> bytes = Prefix(c.bytes, c.bytes.size());
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, bytes.data(), bytes.size(), true, false)) << c.what;
        EXPECT_EQ(texture->GetDataWidth(), c.width) << c.what;
        EXPECT_EQ(texture->GetDataHeight(), c.height) << c.what;
        EXPECT_EQ(texture->GetTextureFormat(), c.format) << c.what;
        ASSERT_FALSE(m_Device.uploads.empty()) << c.what;
        if (c.errorPicture)
        {
            // 8 * 8 pixels * 3 bytes = 192. Asserted first so that memcmp can't read past the
            // image.
            ASSERT_EQ(texture->GetCompleteImageSize(), 192);
            EXPECT_EQ(std::memcmp(texture->GetRawImageData(), kErrorImageRGB24, 192), 0) << c.what;
        }
    }
}

// PNG bytes (a player photo, say) go straight to the PNG decoder: the JPEG
// library never sees them, so it prints nothing.
TEST_F(ImageTextureTest, PNGBytesLoadWithoutAWordFromTheJPEGLibrary)
{
    const std::vector<uint8_t> png = SmallPNG(3);
    ObjectHandle<Texture2D> texture = MakeTexture();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), false, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
}

TEST_F(ImageTextureTest, DecodedSizeKeepsTheTextureAndNonReadableCannotReload)
{
    ObjectHandle<Texture2D> texture = MakeTexture();
    // Same size and format as the PNG, with mipmaps; the load must keep both the mipmaps and the
    // filter mode set next.
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatARGB32, 1, 1));
    texture->GetSettings().m_FilterMode = 2;
    const std::vector<uint8_t> png = SmallPNG(3);
    ASSERT_TRUE(LoadPNGIntoTexture(*texture, png.data(), png.size()));
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 2);
    // The first PNG row (top) lands in the last row of level 0.
    ImageReference level;
    ASSERT_TRUE(texture->GetImageReference(level, 0, 0));
    // Byte 2 of an ARGB32 pixel is green: 0 marks the PNG's first row, 100 its second.
    EXPECT_EQ(level.GetRowPtr(1)[2], 0);
    EXPECT_EQ(level.GetRowPtr(0)[2], 100);

    ObjectHandle<Texture2D> hidden = MakeTexture();
    // With the last argument true the pixels aren't kept on the CPU side, so the reload below has
    // nothing to upload.
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*hidden, png.data(), png.size(), false, true));
    EXPECT_EQ(hidden->GetRawImageData(), nullptr);
    m_Device.Clear();
    hidden->ReloadToGfxDevice();
    EXPECT_TRUE(m_Device.uploads.empty());
}
} // namespace
