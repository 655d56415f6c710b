/*
 * Pins down three things: the values a default-constructed GraphicsCaps starts with, how
 * FindGLExtension matches a name in a space-separated list, and the integer results of
 * EstimateVideoMemoryMB. The tests share no state and need no device, so a change to a default
 * shows up here directly.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
TEST(GraphicsCapsTest, ConservativeDefaults)
{
    const GraphicsCaps caps;
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_EQ(caps.shaderCaps, 5);
    EXPECT_EQ(caps.videoMemoryMB, 16.0F);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.maxTexImageUnits, 1);
    EXPECT_EQ(caps.maxTexCoords, 1);
    EXPECT_EQ(caps.maxTexUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.renderTextureCount, 1);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.flagRenderLoops);
    EXPECT_FALSE(caps.hasLinearColorSpace);
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_EQ(caps.npotSupport, 0);
    // Formats 0 to 12 inclusive must start out supported and any later index unsupported, so a
    // format added to the end of the range is expected to be off.
    for (int format = 0; format < kGraphicsCapsTextureFormatCount; ++format)
        EXPECT_EQ(caps.supportsTextureFormat[format], format <= 12) << "texture format " << format;
    for (int format = 0; format < kGraphicsCapsRenderTextureFormatCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], format == 7 || format == 9)
            << "render-texture format " << format;
}

TEST(GraphicsCapsTest, FindGLExtensionMatchesWholeWords)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    // A hit needs a space or a string end on both sides. In the sixth row the first candidate is
    // only a prefix, so the search has to go on past it. An empty name, a name containing a space
    // and a null list all give false.
    const Case cases[] = {
        {"GL_OES_depth24x", "GL_OES_depth24", false},
        {"GL_A GL_OES_depth24x GL_B", "GL_OES_depth24", false},
        {"GL_A GL_OES_depth24", "GL_OES_depth24", true},
        {"GL_OES_depth24 GL_A", "GL_OES_depth24", true},
        {"GL_OES_depth24", "GL_OES_depth24", true},
        {"GL_OES_depth24x GL_OES_depth24 ", "GL_OES_depth24", true},
        {"XGL_OES_depth24 GL_A", "GL_OES_depth24", false},
        {"GL_A GL_B", "", false},
        {"GL_A GL_B", "GL_A GL_B", false},
        {nullptr, "GL_A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGLExtension(c.list, c.name), c.found)
            << "'" << (c.list ? c.list : "(none)") << "' / '" << c.name << "'";
}

TEST(GraphicsCapsTest, EstimateVideoMemoryInIntegerArithmetic)
{
    // Apart from 300, which must give 128, the results are a sixteenth rounded down: 1000 / 16
    // gives 62 and 1 / 16 gives 0.
    const int cases[][2] = {{1, 0}, {256, 16}, {300, 128}, {512, 32}, {1000, 62}, {1024, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(EstimateVideoMemoryMB(c[0]), c[1]) << c[0] << " MB";
}
} // namespace
