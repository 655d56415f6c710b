/*
 * Checks two functions that need no device or GL context: ChooseUploadFormat, which picks the
 * format a texture is uploaded in from the graphics capabilities, and GetGLCompressedFormat, which
 * gives the GL enum and byte size of a compressed level. Both tests walk a table of cases. The
 * first changes the global capabilities, so it resets them before and after.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
// The upload format and the console warning of each family on a context
// that supports nothing beyond the defaults (0 to 12 marked supported, then
// the compressed ones cleared).
TEST(TexturesGLES20, ChooseUploadFormatFallsBackWithOneWarningPerFamily)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    for (int format : {5, 8, 9, 10, 11, 12})
        caps.supportsTextureFormat[format] = false;
    struct Case
    {
        int format, upload;
        bool compressed, decompress;
        const char* warning;
    };
    // Plain formats are replaced silently, whereas DXT, PVRTC, ETC and ATC are decompressed to
    // format 4 with a warning. Formats 10 and 12 both expect the DXT text, so the warning comes
    // with each call and not once per run. Format 15 is decompressed without one.
    const Case cases[] = {
        {4, 4, false, false, ""},
        {5, 4, false, false, ""},
        {6, 4, false, false, ""},
        {8, 3, false, false, ""},
        {9, 1, false, false, ""},
        {37, 4, false, false, ""},
        {10, 4, false, true, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {12, 4, false, true, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, 4, false, true, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, 4, false, true, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {36, 4, false, true, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {15, 4, false, true, ""},
    };
    for (const Case& c : cases)
    {
        // Starting from true shows that the call itself clears the flags in the rows that expect
        // false.
        bool compressed = true;
        bool decompress = true;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ChooseUploadFormat(c.format, compressed, decompress), c.upload) << c.format;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.warning) << c.format;
        EXPECT_EQ(compressed, c.compressed) << c.format;
        EXPECT_EQ(decompress, c.decompress) << c.format;
    }
    // Once supported, format 10 is passed through unchanged. Both flags start at the opposite of
    // what is expected, so the call must write both.
    caps.supportsTextureFormat[10] = true;
    bool compressed = false;
    bool decompress = true;
    EXPECT_EQ(ChooseUploadFormat(10, compressed, decompress), 10);
    EXPECT_TRUE(compressed);
    EXPECT_FALSE(decompress);
    caps = GraphicsCaps();
}

TEST(TexturesGLES20, CompressedLevelSizes)
{
    struct Case
    {
        int format, width, height, size;
        int internal;
    };
    // Sizes count whole blocks: 5 x 3 pixels take 2 x 1 blocks, 16 bytes in DXT1 and 32 in DXT5.
    // PVRTC has a smallest size, 16 x 8 at 2 bits and 8 x 8 at 4 bits, so 4 x 4 and 2 x 2 both
    // come to 32 bytes.
    const Case cases[] = {
        {10, 5, 3, 2 * 1 * 8, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {12, 5, 3, 32, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {34, 4, 4, 8, GL_ETC1_RGB8_OES},
        {30, 4, 4, (16 * 8 * 2 + 7) / 8, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG},
        {33, 2, 2, (8 * 8 * 4 + 7) / 8, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
        {35, 4, 4, 0, -1},
    };
    for (const Case& c : cases)
    {
        // The start value of -1 proves that the last row's size of 0 is written by the call.
        int size = -1;
        EXPECT_EQ(GetGLCompressedFormat(c.format, c.width, c.height, size), c.internal) << c.format;
        EXPECT_EQ(size, c.size) << c.format;
    }
}
} // namespace
