#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GlyphRasterizer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/Filters/Misc/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
const char kUnsupported[] = "Dynamic Font Rendering is not supported on this platform!";
const char kNoNames[] = "Font does not contain font names!";
const char kTooLarge[] = "Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                         "single texture. Try using less text or a smaller font size.";

// One glyph image of the test rasterizer: pixel (row, column) of a bitmap is
// row * 16 + column + 1 (so every pixel tells where it came from).
struct TestGlyph
{
    int width;
    int height;
    int pitch;
    Rectf vert;
    float advance;
};

// Answers fixed bitmaps for the codes it was given; everything else it does
// not have.
class TestRasterizer : public GlyphRasterizer
{
public:
    void Attach(Font&) override {}
    void Detach(Font&) override {}
    void Setup(Font&) override { ++setups; }
    bool HasGlyph(Font&, unsigned code) override { return glyphs.count(code) != 0; }
    const UInt8* RenderGlyph(Font&, int& width, int& height, int& pitch, Rectf& vert, float& advance, unsigned code,
                             int, unsigned style) override
    {
        styles.push_back(style);
        const TestGlyph& glyph = glyphs.at(code);
        width = glyph.width;
        height = glyph.height;
        pitch = glyph.pitch;
        vert = glyph.vert;
        advance = glyph.advance;
        m_Image.assign(std::size_t(glyph.pitch) * std::size_t(glyph.height), 0xEE);
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column)
                m_Image[std::size_t(row * glyph.pitch + column)] = UInt8(row * 16 + column + 1);
        return m_Image.data();
    }

    std::map<unsigned, TestGlyph> glyphs;
    std::vector<unsigned> styles;
    int setups = 0;

private:
    std::vector<UInt8> m_Image;
};

int gFlushes = 0;

class DynamicFontTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        ResetPlayerLoop();
        gFlushes = 0;
        m_PreviousFlush = GetEngineSeams().flushTextMeshes;
        GetEngineSeams().flushTextMeshes = [] { ++gFlushes; };
    }
    void TearDown() override
    {
        SetGlyphRasterizer(&DynamicFontNull::Get());
        GetEngineSeams().flushTextMeshes = m_PreviousFlush;
        FontTest::TearDown();
    }

    Texture2D& MakeTexture()
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Keep(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault)));
        texture->Reset();
        return *texture;
    }
    // A dynamic font with names and a texture, after-loaded.
    Font& MakeDynamicFont(int width = 256, int height = 256)
    {
        Font& font = MakeFont();
        font.SetGridFont(false);
        font.SetConvertCase(Font::kDynamicFont);
        font.GetFontNames().push_back("Sans");
        font.SetTexture(PPtr<Texture>(&MakeTexture()));
        font.SetTexSize(width, height);
        font.AfterLoad(kAfterLoadFromDisk);
        return font;
    }
    Texture2D& TextureOf(Font& font) { return *static_cast<Texture2D*>(font.GetTexture()); }
    // The texel of the font texture's own image.
    int Texel(Font& font, int x, int y)
    {
        Texture2D& texture = TextureOf(font);
        return texture.GetRawImageData()[std::size_t(y) * std::size_t(texture.GetDataWidth()) + std::size_t(x)];
    }
    bool Ensure(Font& font, std::initializer_list<UInt16> codes)
    {
        std::vector<UInt16> list(codes);
        return font.EnsureGlyphs(list.data(), int(list.size()), 0, 0);
    }

    TestRasterizer m_Rasterizer;
    EngineSeams::Step m_PreviousFlush = nullptr;
};

TEST_F(DynamicFontTest, LoadingWithoutNamesAndTheNullRasterizer)
{
    Font& font = MakeFont();
    font.SetGridFont(false);
    font.SetConvertCase(Font::kDynamicFont);
    Texture2D& texture = MakeTexture();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatARGB32));
    font.SetTexture(PPtr<Texture>(&texture));
    FontLog log;
    font.AfterLoad(kAfterLoadFromDisk);
    ASSERT_EQ(log.Entries().size(), 2U);
    EXPECT_EQ(log.Entries()[0].message, kNoNames);
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Filters/Misc/Font");
    EXPECT_EQ(log.Entries()[1].message, kUnsupported);
    EXPECT_EQ(log.Entries()[1].file, "Runtime/Filters/Misc/DynamicFontNull");
    EXPECT_EQ(log.Entries()[1].line, 24);
    for (const FontLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, 1);
        EXPECT_EQ(entry.instanceID, 0);
    }
    EXPECT_EQ(std::vector<std::string>(font.GetFontNames().begin(), font.GetFontNames().end()),
              std::vector<std::string>{"Arial"});

    // The texture: 256 x 256 of format 1 without mip maps, zeroed, left alone
    // by device reloads; one whole-image upload, then the zero upload.
    EXPECT_EQ(texture.GetDataWidth(), 256);
    EXPECT_EQ(texture.GetDataHeight(), 256);
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_FALSE(texture.HasMipMap());
    EXPECT_TRUE(texture.IsUnreloadable());
    EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "GfxDevice::UploadTexture2D"), 1);
    EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "GfxDevice::UploadTextureSubData2D"), 1);
    ASSERT_EQ(m_Device.subUploads.size(), 1U);
    const SubUpload& zero = m_Device.subUploads[0];
    EXPECT_EQ(zero.texture, texture.GetTextureID());
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.width, 256);
    EXPECT_EQ(zero.height, 256);
    EXPECT_EQ(zero.format, 1);
    EXPECT_EQ(zero.pixels, std::vector<UInt8>(256 * 256, 0));
    const UInt8* image = texture.GetRawImageData();
    EXPECT_TRUE(std::all_of(image, image + 256 * 256, [](UInt8 texel) { return texel == 0; }));
    EXPECT_EQ(gFlushes, 1);

    // The null rasterizer has no glyphs: nothing is packed, nothing drawn.
    log.Clear();
    const UInt16 text[] = {'H', 'i', ' ', 0x263A};
    EXPECT_TRUE(font.EnsureGlyphs(text, 4, 0, 0));
    EXPECT_TRUE(font.GetCharacterRects().empty());
    EXPECT_EQ(m_Device.subUploads.size(), 1U);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('H', 0, 0), 0.0F);
    EXPECT_FALSE(font.IsGlyphCached('H', 0, 0));
    // Dynamic fonts take sizes and styles without a message.
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance('H', 30, 1), 0.0F);
    EXPECT_TRUE(log.Entries().empty());

    // Reloading the device leaves the texture alone.
    m_Calls.clear();
    texture.ReloadToGfxDevice();
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(DynamicFontTest, WiderThanTallBitmapsAreStoredReflected)
{
    SetGlyphRasterizer(&m_Rasterizer);
    // 3 wide, 2 tall, rows 4 bytes apart.
    m_Rasterizer.glyphs['W'] = TestGlyph{3, 2, 4, Rectf(0, 1, 3, -2), 4.0F};
    // 2 wide, 3 tall, rows 5 bytes apart: copied tight.
    m_Rasterizer.glyphs['T'] = TestGlyph{2, 3, 5, Rectf(0, 1, 2, -3), 3.0F};
    Font& font = MakeDynamicFont();
    font.SetDefaultStyle(4);
    ASSERT_TRUE(Ensure(font, {'W', 'T'}));
    ASSERT_EQ(m_Device.subUploads.size(), 3U);
    EXPECT_EQ(m_Rasterizer.styles, (std::vector<unsigned>{4, 4}));

    // (row r, column c) of the bitmap lands at row (width - 1 - c), column
    // (height - 1 - r) of a 2-wide, 3-tall image.
    const SubUpload& reflected = m_Device.subUploads[1];
    EXPECT_EQ(reflected.width, 2);
    EXPECT_EQ(reflected.height, 3);
    const std::vector<UInt8> expected = {
        0x13, 0x03, // column 2
        0x12, 0x02, // column 1
        0x11, 0x01, // column 0
    };
    EXPECT_EQ(reflected.pixels, expected);
    const CharacterInfo* wide = font.FindGlyphRecord('W', 0, 0);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->flipped);
    EXPECT_FLOAT_EQ(wide->width, 4.0F);
    EXPECT_FLOAT_EQ(wide->vert.width, 3.0F);

    const SubUpload& tight = m_Device.subUploads[2];
    EXPECT_EQ(tight.pixels, (std::vector<UInt8>{0x01, 0x02, 0x11, 0x12, 0x21, 0x22}));
    EXPECT_FALSE(font.FindGlyphRecord('T', 0, 0)->flipped);
    // The texture's own image holds what was uploaded.
    EXPECT_EQ(Texel(font, tight.x, tight.y), 0x01);
    EXPECT_EQ(Texel(font, tight.x + 1, tight.y + 2), 0x22);
    EXPECT_EQ(Texel(font, reflected.x + 1, reflected.y), 0x03);
}

TEST_F(DynamicFontTest, PackingOrderSlideAndCorners)
{
    SetGlyphRasterizer(&m_Rasterizer);
    struct Step
    {
        unsigned code;
        int width;
        int height;
        int x;
        int y;
    };
    // Padding 1: a w x h glyph takes (w + 1) x (h + 1).
    const Step steps[] = {
        // The first corner (0, 0); its corners (2, 0) and (0, 6).
        {'A', 1, 5, 0, 0},
        // The cursor passed the end: from the first corner again, (2, 0).
        {'B', 1, 9, 2, 0},
        // From the cursor (0, 6) it overlaps B; (2, 10) fits and slides left
        // under A to x = 1, never onto column 0; up it would meet B.
        {'C', 2, 2, 1, 10},
        // The cursor passed the end again: the first corner (4, 0).
        {'D', 1, 1, 4, 0},
    };
    for (const Step& step : steps)
        m_Rasterizer.glyphs[step.code] = TestGlyph{step.width, step.height, step.width, Rectf(), 1.0F};
    Font& font = MakeDynamicFont();
    for (const Step& step : steps)
        ASSERT_TRUE(Ensure(font, {UInt16(step.code)})) << char(step.code);
    ASSERT_EQ(font.GetPackedAreas().size(), std::size(steps));
    ASSERT_EQ(m_Device.subUploads.size(), std::size(steps) + 1);
    for (std::size_t index = 0; index < std::size(steps); ++index)
    {
        const Font::PackedArea& area = font.GetPackedAreas()[index];
        EXPECT_EQ(area.x, steps[index].x) << char(steps[index].code);
        EXPECT_EQ(area.y, steps[index].y) << char(steps[index].code);
        EXPECT_EQ(area.width, steps[index].width + 1);
        EXPECT_EQ(area.height, steps[index].height + 1);
        const SubUpload& upload = m_Device.subUploads[index + 1];
        EXPECT_EQ(upload.x, steps[index].x);
        EXPECT_EQ(upload.y, steps[index].y);
        EXPECT_EQ(upload.width, steps[index].width);
        EXPECT_EQ(upload.height, steps[index].height);
    }
    std::vector<std::pair<int, int>> corners;
    for (const Font::Corner& corner : font.GetFreeCorners())
        corners.emplace_back(corner.x, corner.y);
    // Each placed glyph took its corner and added the corners right of it and
    // below it; ordered by x + y, then x.
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 6}, {4, 2}, {6, 0}, {1, 13}, {4, 10}}));
}

TEST_F(DynamicFontTest, PackedGlyphTexCoordsHangDown)
{
    SetGlyphRasterizer(&m_Rasterizer);
    m_Rasterizer.glyphs['g'] = TestGlyph{4, 8, 4, Rectf(1, 6, 4, -8), 5.0F};
    Font& font = MakeDynamicFont(64, 128);
    font.SetFontSize(16);
    std::vector<UInt16> text = {'g'};
    ASSERT_TRUE(font.EnsureGlyphs(text.data(), 1, 16, 2));
    // Size 16 is the font's own: stored as size 0.
    const CharacterInfo* glyph = font.FindGlyphRecord('g', 0, 2);
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->uv.x, 0.0F);
    EXPECT_FLOAT_EQ(glyph->uv.y, 8.0F / 128.0F);
    EXPECT_FLOAT_EQ(glyph->uv.width, 4.0F / 64.0F);
    EXPECT_FLOAT_EQ(glyph->uv.height, -8.0F / 128.0F);
    EXPECT_FLOAT_EQ(glyph->vert.y, 6.0F);
    EXPECT_EQ(glyph->style, 2);
    EXPECT_TRUE(font.IsGlyphCached('g', 16, 2));
    EXPECT_FALSE(font.IsGlyphCached('g', 12, 2));
}

TEST_F(DynamicFontTest, AGlyphThatDoesNotFitRepacksThenGrowsTheTexture)
{
    SetGlyphRasterizer(&m_Rasterizer);
    for (unsigned code : {'A', 'B', 'C', 'D', 'X', 'Y'})
        m_Rasterizer.glyphs[code] = TestGlyph{4, 4, 4, Rectf(), 5.0F};
    // Room for one 5 x 5 area.
    Font& font = MakeDynamicFont(8, 8);
    ASSERT_TRUE(Ensure(font, {'X'}));
    gFlushes = 0;
    // Y does not fit beside X: the request list is Y, then X (used in this
    // frame); after a reset they still do not fit, so the smaller side (the
    // height, on a tie) doubles and both are packed again.
    ASSERT_TRUE(Ensure(font, {'Y'}));
    EXPECT_EQ(font.GetTexWidth(), 8);
    EXPECT_EQ(font.GetTexHeight(), 16);
    EXPECT_EQ(gFlushes, 2);
    EXPECT_EQ(TextureOf(font).GetDataHeight(), 16);
    EXPECT_TRUE(font.IsGlyphCached('X', 0, 0));
    EXPECT_TRUE(font.IsGlyphCached('Y', 0, 0));
    ASSERT_EQ(font.GetCharacterRects().size(), 2U);
    EXPECT_EQ(font.GetCharacterRects()[0].index, UInt32('Y'));

    // A glyph of an older frame is not asked for again: A and B do not fit
    // beside Y and X; the list is A, B, Y, and the reset drops X.
    for (CharacterInfo& info : font.GetCharacterRects())
        if (info.index == 'X')
            info.lastUsedInFrame = -3;
    gFlushes = 0;
    ASSERT_TRUE(Ensure(font, {'A', 'B'}));
    EXPECT_EQ(gFlushes, 1);
    EXPECT_EQ(font.GetTexWidth(), 8);
    for (unsigned code : {'A', 'B', 'Y'})
        EXPECT_TRUE(font.IsGlyphCached(code, 0, 0)) << char(code);
    EXPECT_FALSE(font.IsGlyphCached('X', 0, 0));

    // C and D need more room: the list C, D, A, B, Y (A listed twice, packed
    // once) does not fit 8 x 16; the width doubles.
    gFlushes = 0;
    m_Device.subUploads.clear();
    ASSERT_TRUE(Ensure(font, {'C', 'D'}));
    EXPECT_EQ(font.GetTexWidth(), 16);
    EXPECT_EQ(font.GetTexHeight(), 16);
    EXPECT_EQ(gFlushes, 2);
    std::vector<UInt32> order;
    for (const CharacterInfo& info : font.GetCharacterRects())
        order.push_back(info.index);
    EXPECT_EQ(order, (std::vector<UInt32>{'C', 'D', 'A', 'B', 'Y'}));
    // The last reset's zero upload covers the grown texture.
    const auto zero = std::find_if(m_Device.subUploads.rbegin(), m_Device.subUploads.rend(),
                                   [](const SubUpload& upload) { return upload.width == 16; });
    ASSERT_NE(zero, m_Device.subUploads.rend());
    EXPECT_EQ(zero->height, 16);
}

TEST_F(DynamicFontTest, PastTheLargestTextureEnsureGlyphsFails)
{
    SetGlyphRasterizer(&m_Rasterizer);
    m_Rasterizer.glyphs['L'] = TestGlyph{1, 5000, 1, Rectf(), 1.0F};
    Font& font = MakeDynamicFont(4096, 4096);
    FontLog log;
    EXPECT_FALSE(Ensure(font, {'L'}));
    EXPECT_EQ(log.Count(kTooLarge), 1);
    EXPECT_EQ(font.GetTexWidth(), 4096);
    EXPECT_EQ(font.GetTexHeight(), 4096);
    EXPECT_TRUE(font.GetCharacterRects().empty());
}
} // namespace
