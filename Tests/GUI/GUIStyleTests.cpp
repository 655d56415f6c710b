// GUI styles drawing and measuring on the camera tests' recording device with
// the built-in resources of the default data folder (the built-in font and
// the GUI shaders as the player loads them).

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/GUITestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One textured quad or nine-slice as drawn: its outer rectangle (GUI pixels)
// and its vertex colour.
struct DrawnRect
{
    Rectf rect;
    ColorRGBA32 color;
};

// Each test gets a fresh m_Style, draws with it and reads the result back through Rects, from the
// materials or from the clip rectangle. The enabled flag, colours, default font and materials are
// global, so SetUp and TearDown both put them in a known state.
class GUIStyleTest : public GUIRenderTest
{
protected:
    void SetUp() override
    {
        GUIRenderTest::SetUp();
        Glimmer::InitializeGlimmer();
        InitializeBuiltinTextures();
        ResetDrawingState();
        m_Style.InitNative();
        // The clip starts as the whole screen, so a test sees a narrower one only when the style
        // under test sets it.
        SetGUIClipRect(Rectf(0.0F, 0.0F, float(kWidth), float(kHeight)));
    }
    void TearDown() override
    {
        ResetDrawingState();
        // The text generators go before the materials and built-in textures, and the base fixture
        // ends last, since it provides the device and the resources used here.
        TextMeshGenerator2::Flush();
        for (Orvex::Material* material : {GetGUIBlendMaterial(), GetGUIBlitMaterial(), GetGUIClipTextMaterial()})
        {
            if (material != nullptr)
                DestroySingleObject(material);
        }
        ResetBuiltinTexturesForTests();
        GUIRenderTest::TearDown();
    }
    static void ResetDrawingState()
    {
        const ColorRGBAf white(1.0F, 1.0F, 1.0F, 1.0F);
        SetGUIEnabled(true);
        SetGUIColor(white);
        SetGUIBackgroundColor(white);
        SetGUIContentColor(white);
        // Without a default font, a style that names no font falls back to the built-in one.
        GUIStyle::SetDefaultFont(nullptr);
    }

    // The units are kept in m_Texts for the whole test, so a string stays usable after further
    // calls. Each char becomes one unit, so the input has to be ASCII.
    UTF16String Text(const std::string& text)
    {
        m_Texts.emplace_back(text.begin(), text.end());
        const std::vector<UInt16>& units = m_Texts.back();
        return UTF16String(units.data(), int(units.size()));
    }
    Font& BuiltinFont() { return *static_cast<Font*>(Resource(kClassIDFont, "Arial.ttf")); }
    // Size 0 matches the m_FontSize of a new style, so this is the line height that style measures
    // with.
    float LineHeight() { return BuiltinFont().GetScaledLineSpacing(0); }

    // Turns each recorded draw into its bounding box and empties the record, so a call reports
    // what was drawn since the previous one. Text does not appear here: a background, an image and
    // a text together give two rectangles.
    std::vector<DrawnRect> Rects()
    {
        std::vector<DrawnRect> rects;
        for (const RecordingDynamicVBO::Chunk& chunk : Draws())
        {
            DrawnRect drawn;
            Vector3f low = DrawnPosition(chunk, 0);
            // Both corners start at vertex 0 and the loop widens them from vertex 1, so a chunk
            // needs at least one vertex. For a nine-slice the result is its outer rectangle.
            Vector3f high = low;
            for (UInt32 vertex = 1; vertex < chunk.vertexCount; ++vertex)
            {
                const Vector3f position = DrawnPosition(chunk, int(vertex));
                low = Vector3f(std::min(low.x, position.x), std::min(low.y, position.y), 0.0F);
                high = Vector3f(std::max(high.x, position.x), std::max(high.y, position.y), 0.0F);
            }
            drawn.rect = Rectf(low.x, low.y, high.x - low.x, high.y - low.y);
            UInt8 color[4];
            // The colour is four bytes behind the three position floats, copied with memcpy
            // because it is not a float. Only the first vertex is read, which is enough for a draw
            // in a single colour.
            std::memcpy(color, chunk.Floats() + 3, sizeof color);
            drawn.color = ColorRGBA32(color[0], color[1], color[2], color[3]);
            rects.push_back(drawn);
        }
        Draws().clear();
        return rects;
    }

    GUIStyle m_Style;
    std::vector<std::vector<UInt16>> m_Texts;
};

// Gives the texture a material was last set up with, or a default TextureID if the material has no
// _MainTex.
TextureID MainTextureID(Orvex::Material* material)
{
    const Glimmer::TexEnv* env = material->GetProperties().FindTexEnv(FastPropertyName("_MainTex"));
    return env != nullptr ? env->GetTextureID() : TextureID();
}

const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);
// Half alpha is 0.5 * 255 = 127.5, rounded up to 128.
const ColorRGBA32 kHalfWhite(255, 255, 255, 128);

TEST_F(GUIStyleTest, TheRecordKeepsItsLayoutAndStartsBlackWithoutBackgrounds)
{
    // Checked at compile time: a field added to the style or resized stops the build here.
    static_assert(sizeof(GUIStyle) == 276, "plain record");
    EXPECT_EQ(m_Style.m_OnFocused.textColor, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F));
    EXPECT_EQ(m_Style.m_Normal.background.GetInstanceID(), 0);
    EXPECT_EQ(m_Style.m_FontSize, 0);
    const GUIInsets insets{1, 2, 3, 4};
    // The order is left, right, top, bottom. Remove moves the corner by left and top and shrinks
    // by the sums: (10 + 1, 20 + 3, 30 - 3, 40 - 7). Add does the reverse.
    EXPECT_EQ(insets.Remove(Rectf(10, 20, 30, 40)), Rectf(11, 23, 27, 33));
    EXPECT_EQ(insets.Add(Rectf(10, 20, 30, 40)), Rectf(9, 17, 33, 47));
}

TEST_F(GUIStyleTest, TheMaterialsComeFromTheBuiltinShadersAndMakeTheClipTexture)
{
    struct Row
    {
        Orvex::Material* (*get)();
        const char* shader;
    };
    const Row rows[] = {{&GetGUIBlendMaterial, "Hidden/Internal-GUITextureClip"},
                        {&GetGUIBlitMaterial, "Hidden/Internal-GUITextureBlit"},
                        {&GetGUIClipTextMaterial, "Hidden/Internal-GUITextureClipText"}};
    for (const Row& row : rows)
    {
        Orvex::Material* material = row.get();
        ASSERT_NE(material, nullptr) << row.shader;
        // A second call has to return the same object, so the material is made once and kept.
        EXPECT_EQ(row.get(), material);
        EXPECT_EQ(material->GetHideFlags(), 13);
        EXPECT_EQ(material->GetShader()->GetName(), std::string(row.shader));
        EXPECT_EQ(material->GetPassCount(), 1);
    }
    ASSERT_NE(GetGUIClipTexture(), nullptr);
    const Glimmer::TexEnv* clip = Glimmer::GetGlobalProperties()->FindTexEnv(FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetTexGen(), Glimmer::kTexGenEyeLinear);
    // A destroyed material is made again on the next use.
    Orvex::Material* blend = GetGUIBlendMaterial();
    // The IDs are compared, not the pointers, because a new material may be given the memory of
    // the destroyed one.
    const InstanceID old = blend->GetInstanceID();
    DestroySingleObject(blend);
    ASSERT_NE(GetGUIBlendMaterial(), nullptr);
    EXPECT_NE(GetGUIBlendMaterial()->GetInstanceID(), old);
}

// The arguments of GetStateAppearance are hover, active, on and focused. Backgrounds are added
// step by step, so each check depends on the ones set before it and the order of the lines
// matters.
TEST_F(GUIStyleTest, StateChoice)
{
    Texture2D* normal = MakeTexture(4, 4);
    Texture2D* hover = MakeTexture(4, 4);
    Texture2D* active = MakeTexture(4, 4);
    Texture2D* focused = MakeTexture(4, 4);
    Texture2D* onNormal = MakeTexture(4, 4);
    m_Style.m_Normal.background = normal;
    m_Style.m_OnNormal.background = onNormal;
    m_Style.m_Active.background = active;

    // No hover background: normal while hovered.
    EXPECT_EQ(&m_Style.GetStateAppearance(true, false, false, false), &m_Style.m_Normal);
    // The same call as above now returns hover: what decides is whether the state has a
    // background, not the flag alone.
    m_Style.m_Hover.background = hover;
    EXPECT_EQ(&m_Style.GetStateAppearance(true, false, false, false), &m_Style.m_Hover);
    // Focus without a focused background shows hover, pointer elsewhere.
    EXPECT_EQ(&m_Style.GetStateAppearance(false, false, false, true), &m_Style.m_Hover);
    m_Style.m_Focused.background = focused;
    EXPECT_EQ(&m_Style.GetStateAppearance(false, false, false, true), &m_Style.m_Focused);
    // Active wins only when hovered too.
    EXPECT_EQ(&m_Style.GetStateAppearance(false, true, false, false), &m_Style.m_Normal);
    // Hovered, active and focused at once: active is preferred to focused.
    EXPECT_EQ(&m_Style.GetStateAppearance(true, true, false, true), &m_Style.m_Active);
    // The on set falls back to onNormal; an on set without backgrounds to normal.
    EXPECT_EQ(&m_Style.GetStateAppearance(true, false, true, false), &m_Style.m_OnNormal);
    m_Style.m_OnNormal.background = nullptr;
    // With no background in the on set the result is normal, although the style is hovered and a
    // hover background exists. The fallback does not look at the other states of the off set.
    EXPECT_EQ(&m_Style.GetStateAppearance(true, false, true, false), &m_Style.m_Normal);
    m_Style.m_OnNormal.background = onNormal;
    // Disabled: normal (or onNormal) whatever the flags.
    SetGUIEnabled(false);
    EXPECT_EQ(&m_Style.GetStateAppearance(true, true, false, true), &m_Style.m_Normal);
    EXPECT_EQ(&m_Style.GetStateAppearance(true, true, true, true), &m_Style.m_OnNormal);
}

TEST_F(GUIStyleTest, DisabledDrawsNormalWithHalfAlphaBackgroundTextAndImage)
{
    m_Style.m_Normal.background = MakeTexture(4, 4);
    m_Style.m_Hover.background = MakeTexture(4, 4);
    m_Style.m_ImagePosition = GUIStyle::kImageLeft;
    m_Style.m_Normal.textColor = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    SetGUIEnabled(false);
    Texture2D* image = MakeTexture(8, 8);
    // Hover is passed as true with a hover background present, to show that a disabled style
    // ignores it. The draws come in the order background, then image.
    m_Style.Draw(Rectf(0, 0, 200, 40), Text("ab"), image, true, false, false, false);
    const std::vector<DrawnRect> rects = Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].color, kHalfWhite);
    EXPECT_EQ(rects[1].color, kHalfWhite);
    Orvex::Material* text = GetGUIClipTextMaterial();
    EXPECT_FLOAT_EQ(text->GetProperties().GetVectorValue(FastPropertyName("_Color")).w, 0.5F);
    // The background and the image use the same blend material, so it holds the texture drawn
    // last, which is the image.
    EXPECT_EQ(MainTextureID(GetGUIBlendMaterial()), image->GetTextureID());
}

// Both forms round the corner down, 10.6 to 10. They differ in the size: a width of 20.6 becomes
// 21 in Draw but 20 in DrawWithTextSelection, while 20.1 becomes 20 in both.
TEST_F(GUIStyleTest, RoundingOfBothDrawingForms)
{
    m_Style.m_Normal.background = MakeTexture(4, 4);
    struct Row
    {
        Rectf position;
        Rectf draw;
        Rectf withSelection;
    };
    const Row rows[] = {
        {Rectf(10.6F, 5.2F, 20.1F, 10.1F), Rectf(10, 5, 20, 10), Rectf(10, 5, 20, 10)},
        {Rectf(10.6F, 5.2F, 20.6F, 10.9F), Rectf(10, 5, 21, 11), Rectf(10, 5, 20, 10)},
    };
    const ColorRGBAf white(1, 1, 1, 1);
    for (const Row& row : rows)
    {
        // Both calls draw just their background: the text is empty, and without focus the second
        // adds no cursor. Two rectangles are therefore one from each form, in call order.
        m_Style.Draw(row.position, Text(""), nullptr, false, false, false, false);
        m_Style.DrawWithTextSelection(row.position, Text(""), nullptr, false, false, false, false, false, 0, 0, white,
                                      white);
        const std::vector<DrawnRect> rects = Rects();
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_EQ(rects[0].rect, row.draw);
        EXPECT_EQ(rects[1].rect, row.withSelection);
    }
    m_Style.m_FixedWidth = 50.0F;
    m_Style.m_FixedHeight = 7.0F;
    // The fixed size replaces the 3 × 4 of the rectangle and leaves its corner where it was.
    m_Style.Draw(Rectf(1, 2, 3, 4), Text(""), nullptr, false, false, false, false);
    EXPECT_EQ(Rects()[0].rect, Rectf(1, 2, 50, 7));
}

TEST_F(GUIStyleTest, BackgroundIsGrownByOverflowWithTheBorderAndTinted)
{
    Texture2D* background = MakeTexture(16, 16);
    m_Style.m_Normal.background = background;
    m_Style.m_Overflow = GUIInsets{2, 3, 4, 5};
    m_Style.m_Border = GUIInsets{6, 6, 6, 6};
    // The GUI colour and the background colour are multiplied per channel: 1 * 0, 0.5 * 1 and 1 *
    // 1 give 0, 128 and 255 in the vertex colour.
    SetGUIColor(ColorRGBAf(1.0F, 0.5F, 1.0F, 1.0F));
    SetGUIBackgroundColor(ColorRGBAf(0.0F, 1.0F, 1.0F, 1.0F));
    m_Style.Draw(Rectf(20, 30, 40, 50), Text(""), nullptr, false, false, false, false);
    // Copied first, because Rects empties the record and the vertex count is still needed.
    const std::vector<RecordingDynamicVBO::Chunk> chunks = Draws();
    const std::vector<DrawnRect> rects = Rects();
    ASSERT_EQ(rects.size(), 1u);
    // A nine-slice is a grid of 4 × 4 vertices; a plain quad would have 4.
    EXPECT_EQ(chunks[0].vertexCount, 16u);
    // The overflow of 2, 3, 4 and 5 grows (20, 30, 40, 50) to (20 - 2, 30 - 4, 40 + 5, 50 + 9).
    EXPECT_EQ(rects[0].rect, Rectf(18, 26, 45, 59));
    EXPECT_EQ(rects[0].color, ColorRGBA32(0, 128, 255, 255));
    EXPECT_EQ(MainTextureID(GetGUIBlendMaterial()), background->GetTextureID());
}

TEST_F(GUIStyleTest, ContentPlacement)
{
    // Image left, twice as tall as the content: half size, text 1 pixel right.
    m_Style.m_ImagePosition = GUIStyle::kImageLeft;
    const Rectf rect(0, 0, 300, 20);
    Texture2D* tall = MakeTexture(15, 40);
    m_Style.Draw(rect, Text(""), tall, false, false, false, false);
    std::vector<DrawnRect> rects = Rects();
    ASSERT_EQ(rects.size(), 1u);
    // The image of 15 × 40 is halved to fit the height of 20. Its width of 7.5 is drawn as 8.
    EXPECT_EQ(rects[0].rect, Rectf(0, 0, 8, 20));
    // With a text, the text's view starts one pixel right of the image.
    const Matrix4x4f before(m_Device.GetViewMatrix());
    std::vector<Matrix4x4f> views;
    // The text is placed by changing the view matrix, so the hook sees two changes: one that moves
    // to the text and one that puts the old view back. It captures a local vector, so it is
    // removed straight after the draw.
    m_Device.onViewMatrix = [&views](const Matrix4x4f& view) { views.push_back(view); };
    m_Style.Draw(rect, Text("ab"), tall, false, false, false, false);
    m_Device.onViewMatrix = nullptr;
    ASSERT_EQ(views.size(), 2u);
    // The image ends at x = 8 after rounding, and the gap of 1 pixel puts the text at 9.
    EXPECT_FLOAT_EQ(views[0].GetPosition().x, 9.0F);
    EXPECT_EQ(std::memcmp(views[1].GetPtr(), before.GetPtr(), sizeof(float) * 16), 0) << "view restored";
    // Throws away the image drawn with the text, so that the next check counts its own draws only.
    Rects();

    // Image above and image only, centred by alignment 4.
    m_Style.m_Alignment = 4;
    Texture2D* image = MakeTexture(10, 10);
    struct Row
    {
        int imagePosition;
        Rectf image;
    };
    // Centring a 10 × 10 image in 100 × 100 leaves (100 - 10) / 2 = 45 on each side. With an empty
    // text, image above gives the same place as image only.
    const Row rows[] = {{GUIStyle::kImageAbove, Rectf(45, 45, 10, 10)}, {GUIStyle::kImageOnly, Rectf(45, 45, 10, 10)}};
    for (const Row& row : rows)
    {
        m_Style.m_ImagePosition = row.imagePosition;
        m_Style.Draw(Rectf(0, 0, 100, 100), Text(""), image, false, false, false, false);
        rects = Rects();
        ASSERT_EQ(rects.size(), 1u) << row.imagePosition;
        EXPECT_EQ(rects[0].rect, row.image) << row.imagePosition;
    }
    // Codes 9 and -1 put the block at the top left.
    for (int code : {9, -1})
    {
        m_Style.m_Alignment = code;
        m_Style.Draw(Rectf(0, 0, 100, 100), Text(""), image, false, false, false, false);
        EXPECT_EQ(Rects()[0].rect, Rectf(0, 0, 10, 10)) << code;
    }
    // Image only, larger than the content: shrunk with no lower limit.
    m_Style.m_Alignment = 0;
    // The width of 5 halves the 10 × 10 image, and the height follows to keep its proportions.
    m_Style.Draw(Rectf(0, 0, 5, 100), Text(""), image, false, false, false, false);
    EXPECT_EQ(Rects()[0].rect, Rectf(0, 0, 5, 5));
}

TEST_F(GUIStyleTest, TextClippingNarrowsTheClipOnlyOnOverflowAndRestoresIt)
{
    m_Style.m_TextClipping = 1;
    m_Style.m_ImagePosition = GUIStyle::kImageOnly;
    m_Style.m_Padding = GUIInsets{2, 2, 2, 2};
    m_Style.m_ContentOffset = Vector2f(3, 0);
    m_Style.m_ClipOffset = Vector2f(0, 4);
    const Rectf outer(0, 0, 320, 480);
    Texture2D* image = MakeTexture(30, 30);

    // Fits: the clip is left alone.
    m_Style.Draw(Rectf(10, 10, 20, 20), Text(""), image, false, false, false, false);
    EXPECT_EQ(GetGUIClipRect(), outer);
    // Overflows: narrowed while drawing, restored afterwards.
    m_Style.m_ImagePosition = GUIStyle::kTextOnly;
    // The rest of the test needs a text that does overflow, so this is checked first instead of
    // relying on the font's widths.
    ASSERT_GT(m_Style.CalcSize(Text("abababababab"), nullptr).x, 20.0F);
    std::vector<Rectf> clipsAtText;
    // The view changes while the text is being drawn, which is the moment when the narrowed clip
    // can be seen. After Draw returns it has already been restored.
    m_Device.onViewMatrix = [&clipsAtText](const Matrix4x4f&) { clipsAtText.push_back(GetGUIClipRect()); };
    m_Style.Draw(Rectf(10, 10, 20, 20), Text("abababababab"), nullptr, false, false, false, false);
    m_Device.onViewMatrix = nullptr;
    EXPECT_EQ(GetGUIClipRect(), outer);
    // The padded content (12, 12, 16, 16) moved by the content and clip offsets.
    ASSERT_FALSE(clipsAtText.empty());
    // x is 12 + 3 from the content offset, y is 12 + 4 from the clip offset. The size of 16 × 16
    // does not change.
    EXPECT_EQ(clipsAtText[0], Rectf(15, 16, 16, 16));
}

TEST_F(GUIStyleTest, SelectionCursorAndUnderline)
{
    const ColorRGBAf white(1, 1, 1, 1);
    const float lh = LineHeight();
    m_Style.m_WordWrap = true;
    const Rectf rect(0, 0, 60, 100);
    const UTF16String text = Text("aaaa aaaa aaaa aaaa aaaa");
    const Vector2f end = m_Style.GetCursorPixelPosition(rect, text, nullptr, text.GetLength());
    const Vector2f start = m_Style.GetCursorPixelPosition(rect, text, nullptr, 0);
    const Vector2f second = m_Style.GetCursorPixelPosition(rect, text, nullptr, 11);
    // The two-line checks below only mean something if the text really wraps before index 11, so
    // the test stops here if it does not.
    ASSERT_GT(second.y, start.y);

    // Cursor.
    m_Style.DrawSelection(rect, text, nullptr, 0, 0, white, white);
    std::vector<DrawnRect> rects = Rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, Rectf(start.x, start.y, 1, std::floor(lh + 0.5F)));

    // A selection from the first line's start over two lines: three rects,
    // the middle one 0 high for adjacent lines.
    const int onSecond = 12;
    const Vector2f q = m_Style.GetCursorPixelPosition(rect, text, nullptr, onSecond);
    // Index 12 has to be on the same line as 11, so that the selection spans exactly two lines.
    ASSERT_EQ(q.y, second.y);
    // The indices are passed with the larger one first, so the test also covers a selection made
    // backwards. The last rectangle starts at the left edge because the second line is selected
    // from its beginning.
    m_Style.DrawSelection(rect, text, nullptr, onSecond, 1, white, white);
    rects = Rects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].rect.height, 0.0F);
    EXPECT_EQ(rects[2].rect.x, 0.0F);

    // Underline over two lines: two bars.
    m_Style.DrawCompositionUnderline(rect, text, nullptr, 1, onSecond, white);
    rects = Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_LT(rects[0].rect.y, rects[1].rect.y);

    // Nothing while disabled.
    SetGUIEnabled(false);
    m_Style.DrawSelection(rect, text, nullptr, 1, onSecond, white, white);
    m_Style.DrawCompositionUnderline(rect, text, nullptr, 1, onSecond, white);
    m_Style.DrawCursor(rect, text, nullptr, 1, white);
    EXPECT_TRUE(Rects().empty());
    SetGUIEnabled(true);

    // At the end of a text that fills the rectangle the cursor moves left
    // by one; DrawCursor does not.
    m_Style.m_WordWrap = false;
    const UTF16String line = Text("aaaa");
    const float lineWidth = m_Style.CalcSize(line, nullptr).x;
    // The rectangle is exactly as wide as the text, so the cursor at the end would lie just
    // outside it. Moving it left by 1 keeps its single pixel inside.
    const Rectf tight(0, 0, lineWidth, 20);
    const Vector2f lineEnd = m_Style.GetCursorPixelPosition(tight, line, nullptr, 4);
    ASSERT_GE(lineEnd.x, lineWidth);
    m_Style.DrawSelection(tight, line, nullptr, 4, 4, white, white);
    m_Style.DrawCursor(tight, line, nullptr, 4, white);
    rects = Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect.x, lineEnd.x - 1.0F);
    EXPECT_EQ(rects[1].rect.x, lineEnd.x);
    (void)end;
}

TEST_F(GUIStyleTest, Measuring)
{
    const float lh = LineHeight();
    m_Style.m_Padding = GUIInsets{4, 4, 2, 2};
    // An empty text still takes one line. The padding adds 4 + 4 to the width and 2 + 2 to the
    // height.
    EXPECT_EQ(m_Style.CalcSize(Text(""), nullptr), Vector2f(8, lh + 4));
    EXPECT_FLOAT_EQ(m_Style.GetLineHeight(), lh);

    const UTF16String text = Text("aaaa aaaa aaaa aaaa aaaa aaaa");
    const Vector2f natural = m_Style.CalcSize(text, nullptr);
    m_Style.m_FixedWidth = 100.0F;
    // A fixed width replaces the measured width, padding included, and leaves the height as it
    // was.
    EXPECT_EQ(m_Style.CalcSize(text, nullptr), Vector2f(100, natural.y));
    m_Style.m_FixedWidth = 0.0F;

    m_Style.m_WordWrap = true;
    float minimum = 0.0F;
    float maximum = 0.0F;
    m_Style.CalcMinMaxWidth(text, nullptr, &minimum, &maximum);
    EXPECT_LE(minimum, 32.0F + 8.0F);
    // The maximum is the width of the text on one line, so switching word wrap on does not change
    // it. The 8 added to the bound on the minimum is the padding.
    EXPECT_EQ(maximum, natural.x);
    m_Style.m_WordWrap = false;

    Texture2D* image = MakeTexture(200, 30);
    m_Style.m_ImagePosition = GUIStyle::kImageAbove;
    // Takes the padding back out of the measured size. With the image above, the widths combine by
    // their maximum and the heights add up, and the padding is added once at the end.
    const Vector2f textOnly = natural - Vector2f(8, 4);
    EXPECT_EQ(m_Style.CalcSize(text, image), Vector2f(std::max(200.0F, textOnly.x) + 8, textOnly.y + 30 + 4));

    m_Style.m_FixedHeight = 17.0F;
    // A fixed height wins whatever the text, image or width, an empty text included.
    EXPECT_EQ(m_Style.CalcHeight(text, image, 50.0F), 17.0F);
    EXPECT_EQ(m_Style.CalcHeight(Text(""), nullptr, 5.0F), 17.0F);
    m_Style.m_FixedHeight = 0.0F;

    m_Style.m_ImagePosition = GUIStyle::kTextOnly;
    const Rectf rect(0, 0, 300, 40);
    const Vector2f before = m_Style.GetCursorPixelPosition(rect, text, nullptr, 3);
    // Goes from index to position and back. The content offset then moves the position by 5, and
    // the lookup has to take the same 5 off again to find the same character.
    const int index = m_Style.GetCursorStringIndex(rect, text, nullptr, before);
    m_Style.m_ContentOffset = Vector2f(5, 0);
    const Vector2f after = m_Style.GetCursorPixelPosition(rect, text, nullptr, 3);
    EXPECT_EQ(after, Vector2f(before.x + 5, before.y));
    EXPECT_EQ(m_Style.GetCursorStringIndex(rect, text, nullptr, after), index);

    // Image only with word wrap has no generator.
    m_Style.m_WordWrap = true;
    m_Style.m_ImagePosition = GUIStyle::kImageOnly;
    // Without a generator to ask, the position is (0, 0) and the index 0.
    EXPECT_EQ(m_Style.GetCursorPixelPosition(rect, text, nullptr, 3), Vector2f(0, 0));
    EXPECT_EQ(m_Style.GetCursorStringIndex(rect, text, nullptr, after), 0);
}

// A skin's stored distances are not bounded: opposite sides at the ends of
// the int range must measure as their true sum, not a wrapped one.
TEST_F(GUIStyleTest, ExtremeInsetsMeasureAsTheirTrueSum)
{
    const int big = std::numeric_limits<int>::max();
    const int low = std::numeric_limits<int>::min();
    // As an int, the sum of two such values would wrap: the largest twice gives -2 and the
    // smallest twice gives 0. As floats they are about 4294967296 and -4294967296.
    const float bigSum = 2.0F * float(big);
    const float lowSum = 2.0F * float(low);
    const UTF16String text = Text("aaaa");
    m_Style.m_Padding = GUIInsets{big, big, big, big};
    // Neighbouring floats at this size are hundreds apart, so the few pixels of the text vanish in
    // the rounding and the padding alone is expected.
    EXPECT_FLOAT_EQ(m_Style.CalcSize(text, nullptr).x, bigSum);
    EXPECT_FLOAT_EQ(m_Style.CalcSize(Text(""), nullptr).y, bigSum);
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(text, nullptr, 50.0F), bigSum);
    float minimum = 0.0F;
    float maximum = 0.0F;
    m_Style.CalcMinMaxWidth(text, nullptr, &minimum, &maximum);
    EXPECT_FLOAT_EQ(minimum, bigSum);
    EXPECT_FLOAT_EQ(maximum, bigSum);
    // Remove gives a negative width instead of stopping at 0; the 10 of the rectangle is lost in
    // the rounding.
    EXPECT_FLOAT_EQ(m_Style.m_Padding.Remove(Rectf(0, 0, 10, 10)).width, -bigSum);

    m_Style.m_Padding = GUIInsets{low, low, low, low};
    EXPECT_FLOAT_EQ(m_Style.CalcSize(text, nullptr).x, lowSum);
    EXPECT_FLOAT_EQ(m_Style.m_Padding.Add(Rectf(0, 0, 10, 10)).height, lowSum);

    // Word wrap and an image on the left measure against the padded width.
    m_Style.m_Padding = GUIInsets{big, big, big, big};
    m_Style.m_WordWrap = true;
    m_Style.m_ImagePosition = GUIStyle::kImageLeft;
    // Only the sign is checked. A wrapped sum of -2 in the height would be one way to fail it.
    EXPECT_GT(m_Style.CalcHeight(text, MakeTexture(8, 8), 50.0F), 0.0F);
}
TEST_F(GUIStyleTest, FontChoiceAndDrawingWithoutAnyFont)
{
    Font& builtin = BuiltinFont();
    EXPECT_EQ(m_Style.GetCurrentFont(), &builtin);
    auto* other = static_cast<Font*>(Object::Produce(kClassIDFont, 0, kMemBaseObject, kCreateObjectDefault));
    other->Reset();
    // Recorded so that the font is destroyed with the other test objects.
    m_Objects.push_back(other->GetInstanceID());
    GUIStyle::SetDefaultFont(other);
    EXPECT_EQ(m_Style.GetCurrentFont(), other);
    // The style's own font comes before the default font, and the built-in font is used when
    // neither is set.
    m_Style.m_Font = &builtin;
    EXPECT_EQ(m_Style.GetCurrentFont(), &builtin);
    m_Style.m_Font = nullptr;
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(m_Style.GetCurrentFont(), &builtin);

    // No font at all: logged, no line height, no text drawn, nothing read
    // from a null font.
    DestroySingleObject(&builtin);
    // With the path pointing at missing resources, the font destroyed above cannot be loaded
    // again, so the last fallback fails too.
    m_Resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/missing resources");
    LogCapture log;
    EXPECT_EQ(m_Style.GetCurrentFont(), nullptr);
    EXPECT_GE(log.Count("Couldn't load default font or font material!"), 1);
    EXPECT_EQ(m_Style.GetLineHeight(), 0.0F);
    m_Style.m_Padding = GUIInsets{4, 4, 2, 2};
    // The line height is 0 without a font, so the padding is all that is left of the size.
    EXPECT_EQ(m_Style.CalcSize(Text(""), nullptr), Vector2f(8, 4));
    // Red makes a drawn text detectable: its colour would put 0 into the green component of the
    // clip text material, which is checked below.
    m_Style.m_Normal.textColor = ColorRGBAf(1, 0, 0, 1);
    m_Style.Draw(Rectf(0, 0, 100, 20), Text("ab"), nullptr, false, false, false, false);
    const ColorRGBAf white(1, 1, 1, 1);
    // Focus, a composition and a range of two characters together reach the cursor, selection and
    // underline code, which also has to work without a font.
    m_Style.DrawWithTextSelection(Rectf(0, 0, 100, 20), Text("ab"), nullptr, false, false, false, true, true, 0, 2,
                                  white, white);
    Orvex::Material* text = GetGUIClipTextMaterial();
    // The material may be null here, since its shader comes from the same resources that are now
    // missing.
    if (text != nullptr)
    {
        EXPECT_EQ(text->GetProperties().GetVectorValue(FastPropertyName("_Color")).y, 1.0F);
    }
}
} // namespace
