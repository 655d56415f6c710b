// GUI texts and GUI textures drawn by a GUI layer on the recording device, and
// screen-space texture drawing.

#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Camera/GUITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// The log line that the override test counts. It is kept in one place because three checks there
// compare against the same wording.
const char kOverrideText[] = "Font size and style overrides are only supported for dynamic fonts.";

// Reads the scale (x, y) and offset (z, w) stored for _MainTex. A missing entry or value gives -1
// in all four components. No test expects a negative scale, so an absent entry fails the
// comparison instead of dereferencing null.
Vector4f MainTextureScaleOffset(const Glimmer::PropertySheet& sheet)
{
    const Glimmer::PropertySheet::TexEnvProperty* entry = sheet.FindTexEnvEntry(FastPropertyName("_MainTex"));
    if (entry == nullptr || entry->scaleOffsetValue == nullptr)
        return Vector4f(-1.0F, -1.0F, -1.0F, -1.0F);
    return *entry->scaleOffsetValue;
}

// An exact byte comparison with no tolerance, so even 0.0 against -0.0 counts as a difference.
// That suits its one use, proving that a matrix was left untouched, but not comparing computed
// matrices.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

float MaxDrawnX(const RecordingDynamicVBO::Chunk& draw)
{
    float widest = -1.0e9F;
    for (std::size_t vertex = 0; vertex < draw.vertexCount; ++vertex)
        widest = std::max(widest, DrawnPosition(draw, int(vertex)).x);
    return widest;
}

// One expected direct child of a type tree. Rows are matched by position, so their order must
// follow the order in which the fields are serialized.
struct TypeRow
{
    const char* name;
    const char* type;
    // Expected bits within kDebugPropertyMask. A negative value such as -1 skips the flag check
    // for that row.
    int flags;
};

// Checks the root type and then its direct children in order; deeper levels are left to the
// caller. The fatal size check leaves only this helper, so the calling test carries on after a
// mismatch.
void ExpectTypeTree(Object& object, const char* typeName, const std::vector<TypeRow>& rows)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    EXPECT_EQ(tree.m_Type, typeName);
    // Must stay fatal: the loop below indexes rows once per child and would run past the end if
    // the tree had more children than rows.
    ASSERT_EQ(tree.m_Children.size(), rows.size());
    std::size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const TypeRow& row = rows[index++];
        EXPECT_EQ(child.m_Name, row.name);
        EXPECT_EQ(child.m_Type, row.type) << row.name;
        if (row.flags >= 0)
        {
            EXPECT_EQ(child.m_MetaFlag & int(kDebugPropertyMask), row.flags) << row.name;
        }
    }
}

using GUIElementFormTest = GUIRenderTest;

TEST_F(GUIElementFormTest, StoredFieldsDefaultsAndTypeTrees)
{
    GUIText& text = AddGUIText("Text", Vector3f(0.0F, 0.0F, 0.0F), "");
    text.Reset();
    EXPECT_EQ(text.GetAnchor(), 0);
    EXPECT_EQ(text.GetLineSpacing(), 1.0F);
    EXPECT_EQ(text.GetTabSize(), 4.0F);
    EXPECT_TRUE(text.GetPixelCorrect());
    ExpectTypeTree(text, "GUIText",
                   {{"m_GameObject", "PPtr<GameObject>", -1},
                    {"m_Enabled", "UInt8", -1},
                    {"m_Text", "string", 2048},
                    {"m_Anchor", "SInt16", 2048},
                    {"m_Alignment", "SInt16", 2048},
                    {"m_PixelOffset", "Vector2f", 0},
                    {"m_LineSpacing", "float", 0},
                    {"m_TabSize", "float", 0},
                    {"m_Font", "PPtr<Font>", 0},
                    {"m_Material", "PPtr<Material>", 0},
                    {"m_FontSize", "SInt32", 0},
                    {"m_FontStyle", "SInt32", 0},
                    {"m_PixelCorrect", "bool", 0}});
    // ExpectTypeTree looks one level deep, so the x and y members under m_PixelOffset are checked
    // on a tree generated here.
    TypeTree tree;
    GenerateTypeTree(text, tree);
    const TypeTree* offset = FindTypeTreeChild(tree, "m_PixelOffset");
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->m_Children.size(), 2u);
    EXPECT_EQ(offset->m_Children.front().m_Name, "x");
    EXPECT_EQ(offset->m_Children.back().m_Name, "y");

    GUITexture& texture = AddGUITexture("Texture", Vector3f(0.0F, 0.0F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F), nullptr);
    texture.Reset();
    EXPECT_EQ(texture.GetColor(), ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F));
    ExpectTypeTree(texture, "GUITexture",
                   {{"m_GameObject", "PPtr<GameObject>", -1},
                    {"m_Enabled", "UInt8", -1},
                    {"m_Texture", "PPtr<Texture>", 2048},
                    {"m_Color", "ColorRGBA", 2048},
                    {"m_PixelInset", "Rectf", 0},
                    {"m_LeftBorder", "SInt32", 0},
                    {"m_RightBorder", "SInt32", 0},
                    {"m_TopBorder", "SInt32", 0},
                    {"m_BottomBorder", "SInt32", 0}});

    // Written, read into a fresh element and written again: the same bytes.
    text.SetText("Stored \xE2\x82\xAC");
    // Values that differ from the defaults, so a field dropped while writing or reading shows up
    // in the copy.
    text.SetPixelOffset(Vector2f(3.0F, -2.0F));
    text.SetFontStyle(2);
    GUIText& copy = AddGUIText("Copy", Vector3f(0.0F, 0.0F, 0.0F), "");
    // Taken before the read, because ReadObjectBytes replaces the link to the game object with the
    // one stored in the bytes of text.
    Orvex::GameObject* copyObject = copy.GetGameObjectPtr();
    ReadObjectBytes(copy, WriteObjectBytes(text));
    // The stored game-object link names the original's.
    copy.SetGameObjectInternal(copyObject);
    EXPECT_EQ(copy.GetText(), text.GetText());
    EXPECT_EQ(copy.GetPixelOffset(), Vector2f(3.0F, -2.0F));
    EXPECT_EQ(copy.GetFontStyle(), 2);
    // The reference takes up the first 8 bytes of each buffer. Overwriting them in expected with
    // the copy's own bytes lets the remaining bytes be compared exactly, including the total
    // length.
    std::vector<UInt8> expected = WriteObjectBytes(text);
    std::vector<UInt8> again = WriteObjectBytes(copy);
    // Only the game-object reference differs.
    std::copy(again.begin(), again.begin() + 8, expected.begin());
    EXPECT_EQ(again, expected);
}

using GUITextTest = GUIRenderTest;

// Covers the lookup order: with nothing assigned the built-in font is used, and the material comes
// from whichever font was chosen. The text is never given a material directly, so both results
// show the font's material.
TEST_F(GUITextTest, WithoutFontOrMaterialItTakesTheBuiltInFontAndItsMaterial)
{
    GUIText& text = AddGUIText("Text", Vector3f(0.5F, 0.5F, 0.0F), "Hi");
    Font* font = nullptr;
    Orvex::Material* material = nullptr;
    ASSERT_TRUE(text.GetFontAndMaterial(font, material));
    Font* builtin = static_cast<Font*>(Resource(kClassIDFont, "Arial.ttf"));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(font, builtin);
    EXPECT_EQ(material, builtin->GetMaterial());

    // A font of its own brings its own material.
    Font* own = static_cast<Font*>(Object::Produce(kClassIDFont, 0, kMemBaseObject, kCreateObjectDefault));
    own->Reset();
    m_Objects.push_back(own->GetInstanceID());
    // Uses the built-in material's shader but is a separate object, so the pointer comparison
    // below can tell the two materials apart.
    Orvex::Material* ownMaterial = Orvex::Material::CreateMaterial(builtin->GetMaterial()->GetShader(), 0);
    m_Objects.push_back(ownMaterial->GetInstanceID());
    own->SetMaterial(PPtr<Orvex::Material>(ownMaterial));
    text.SetFont(PPtr<Font>(own));
    ASSERT_TRUE(text.GetFontAndMaterial(font, material));
    EXPECT_EQ(font, own);
    EXPECT_EQ(material, ownMaterial);
}

TEST_F(GUITextTest, AMissingDefaultFontMaterialIsReportedAndNothingIsDrawn)
{
    MakeGUICamera();
    Font* builtin = static_cast<Font*>(Resource(kClassIDFont, "Arial.ttf"));
    ASSERT_NE(builtin, nullptr);
    // This changes the shared built-in font itself, not a copy, so it has to happen before the
    // frame that looks the material up.
    builtin->SetMaterial(PPtr<Orvex::Material>());
    GUIText& text = AddGUIText("Text", Vector3f(0.5F, 0.5F, 0.0F), "Hi");
    LogCapture log;
    Frame();
    // Counted before the direct GetFontAndMaterial call below, so the single message belongs to
    // the frame alone.
    EXPECT_EQ(log.Count("Couldn't load default font material!"), 1);
    EXPECT_TRUE(Draws().empty());
    Font* font = nullptr;
    Orvex::Material* material = nullptr;
    // A font without a material counts as a failed lookup: the call returns false and font is
    // null, although the built-in font object still exists.
    EXPECT_FALSE(text.GetFontAndMaterial(font, material));
    EXPECT_EQ(font, nullptr);
}

// Renaming every font entry makes the lookup by name fail. Without a font there is nothing to
// measure, so the screen rectangle is all zeros instead of an empty one at the text's position.
TEST_F(GUITextTest, AMissingDefaultFontIsReported)
{
    GUIText& text = AddGUIText("Text", Vector3f(0.5F, 0.5F, 0.0F), "Hi");
    // Resources that no longer hold the font's entry.
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (resource.classID == kClassIDFont)
            const_cast<BuiltinResourceManager::Resource&>(resource).name = "Gone.ttf";
    LogCapture log;
    Font* font = nullptr;
    Orvex::Material* material = nullptr;
    EXPECT_FALSE(text.GetFontAndMaterial(font, material));
    EXPECT_EQ(log.Count("Couldn't load default font!"), 1);
    EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, kWidth, kHeight)), Rectf(0, 0, 0, 0));
}

// The viewport position 0.5, 0.5 becomes pixel 160, 240 on the 320 x 480 camera, then the pixel
// offset is added and the sum is rounded. Here 163.9 gives 163 and 237.9 gives 237.
TEST_F(GUITextTest, PixelCorrectTextSnapsItsOriginToWholePixels)
{
    MakeGUICamera();
    GUIText& text = AddGUIText("Text", Vector3f(0.5F, 0.5F, 0.0F), "AB");
    text.SetPixelOffset(Vector2f(3.4F, -2.6F));
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingDynamicVBO::Chunk& draw = Draws()[0];
    EXPECT_EQ(draw.channelMask, 9u);
    // Each character is one quad: two characters give 2 * 4 vertices, 2 * 6 indices and 2 * 2
    // triangles.
    EXPECT_EQ(draw.vertexCount, 8u);
    EXPECT_EQ(draw.indices.size(), 12u);
    EXPECT_EQ(draw.triangleCount, 4);
    // floor(160 + 3.4 + 0.5) and floor(240 - 2.6 + 0.5).
    EXPECT_EQ(draw.view.Get(0, 3), 163.0F);
    EXPECT_EQ(draw.view.Get(1, 3), 237.0F);
    // A view scale of 1 makes one layout unit one pixel, and the projection then maps the full
    // width or height in pixels onto the clip range of length 2.
    EXPECT_EQ(draw.view.Get(0, 0), 1.0F);
    EXPECT_NEAR(draw.projection.Get(0, 0), 2.0F / kWidth, 1e-7F);
    EXPECT_NEAR(draw.projection.Get(1, 1), 2.0F / kHeight, 1e-7F);
}

TEST_F(GUITextTest, ScaledTextIsLaidOutAtATenthAndScaledWithTheTransform)
{
    MakeGUICamera();
    GUIText& text = AddGUIText("Text", Vector3f(0.25F, 0.75F, 0.0F), "AB");
    text.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2.0F, 3.0F, 1.0F));
    text.SetPixelOffset(Vector2f(32.0F, -48.0F));
    // The first frame is drawn pixel-correct and serves as the reference size. Draws() keeps
    // collecting over frames, so the scaled draw is entry 1.
    Frame();
    text.SetPixelCorrect(false);
    Frame();
    ASSERT_EQ(Draws().size(), 2u);
    const RecordingDynamicVBO::Chunk& scaled = Draws()[1];
    EXPECT_NEAR(MaxDrawnX(scaled), 0.1F * MaxDrawnX(Draws()[0]), 1e-4F);
    // The transform's scale is multiplied by 0.05 on each axis, giving 0.1 and 0.15 here.
    EXPECT_FLOAT_EQ(scaled.view.Get(0, 0), 2.0F * 0.05F);
    EXPECT_FLOAT_EQ(scaled.view.Get(1, 1), 3.0F * 0.05F);
    // In this mode the origin is in viewport units and is not rounded. The pixel offset is divided
    // by the camera size: 0.25 + 32 / 320 = 0.35 and 0.75 - 48 / 480 = 0.65.
    EXPECT_FLOAT_EQ(scaled.view.Get(0, 3), 0.25F + 32.0F / kWidth);
    EXPECT_FLOAT_EQ(scaled.view.Get(1, 3), 0.75F - 48.0F / kHeight);
    // The viewport is one unit wide and high, so a factor of 2 covers the clip range whatever the
    // pixel size.
    EXPECT_FLOAT_EQ(scaled.projection.Get(0, 0), 2.0F);
    EXPECT_FLOAT_EQ(scaled.projection.Get(1, 1), 2.0F);
}

// Both overrides share one message, and reporting resets them to 0, so the second frame adds none.
// Measuring with GetScreenRect runs the same check as drawing, which brings the running count to
// 2.
TEST_F(GUITextTest, OverridesOnATableFontAreReportedAtTheNextDrawAndCleared)
{
    MakeGUICamera();
    GUIText& text = AddGUIText("Text", Vector3f(0.5F, 0.5F, 0.0F), "AB");
    text.SetFontSize(20);
    text.SetFontStyle(1);
    LogCapture log;
    Frame();
    EXPECT_EQ(log.Count(kOverrideText), 1);
    EXPECT_EQ(text.GetFontSize(), 0);
    EXPECT_EQ(text.GetFontStyle(), 0);
    Frame();
    EXPECT_EQ(log.Count(kOverrideText), 1);
    text.SetFontSize(20);
    text.GetScreenRect(Rectf(0, 0, kWidth, kHeight));
    EXPECT_EQ(log.Count(kOverrideText), 2);
}

TEST_F(GUITextTest, TheScreenRectangleInBothModes)
{
    GUIText& text = AddGUIText("Text", Vector3f(0.5F, 0.5F, 0.0F), "AB\nA");
    text.SetPixelOffset(Vector2f(3.0F, 4.0F));
    const Rectf camera(0, 0, kWidth, kHeight);
    // The rectangle has y pointing up, so y + height is the top edge: 240 + 4 = 244. The left edge
    // is 160 + 3 = 163. The camera rectangle is passed in, so no camera object is needed yet.
    const Rectf pixels = text.GetScreenRect(camera);
    // Upper-left anchor: the block starts at the origin and hangs down.
    EXPECT_EQ(pixels.x, 163.0F);
    EXPECT_EQ(pixels.y + pixels.height, 244.0F);
    EXPECT_GT(pixels.width, 0.0F);
    EXPECT_GT(pixels.height, 0.0F);

    text.SetPixelCorrect(false);
    const Rectf scaled = text.GetScreenRect(camera);
    // A tenth of the size, 0.05 of a unit per layout unit, over 320 x 480.
    EXPECT_NEAR(scaled.width, pixels.width * 0.1F * 0.05F * kWidth, 1e-3F);
    EXPECT_NEAR(scaled.height, pixels.height * 0.1F * 0.05F * kHeight, 1e-3F);
    EXPECT_NEAR(scaled.x, 163.0F, 1e-3F);
    EXPECT_NEAR(scaled.y + scaled.height, 244.0F, 1e-3F);

    // Empty text gives an all-zero rectangle, ignoring position and offset, and records no draw at
    // all.
    text.SetText("");
    EXPECT_EQ(text.GetScreenRect(camera), Rectf(0, 0, 0, 0));
    MakeGUICamera();
    Frame();
    EXPECT_TRUE(Draws().empty());
}

// Indices are 16-bit. At four vertices per character, 16384 characters use 65536 vertices, so the
// highest index is 65535, the largest value that fits. One more character would wrap around.
TEST_F(GUITextTest, ALongTextDrawsItsFirst16384CodeUnits)
{
    MakeGUICamera();
    GUIText& text = AddGUIText("Text", Vector3f(0.0F, 1.0F, 0.0F), std::string(20000, 'A'));
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingDynamicVBO::Chunk& draw = Draws()[0];
    EXPECT_EQ(draw.vertexCount, 4u * GUIText::kMaxDrawnLength);
    EXPECT_EQ(draw.indices.size(), 6u * GUIText::kMaxDrawnLength);
    EXPECT_EQ(*std::max_element(draw.indices.begin(), draw.indices.end()), 4 * GUIText::kMaxDrawnLength - 1);
    // Measuring has to stop at the same limit as drawing: the rectangle of 20000 characters equals
    // that of exactly kMaxDrawnLength characters.
    const Rectf rect = text.GetScreenRect(Rectf(0, 0, kWidth, kHeight));
    text.SetText(std::string(GUIText::kMaxDrawnLength, 'A'));
    EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, kWidth, kHeight)), rect);
}

using GUITextureTest = GUIRenderTest;

TEST_F(GUITextureTest, AnInsetSquareCoversItsPixels)
{
    MakeGUICamera();
    GUITexture& element =
        AddGUITexture("Square", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.0F, 0.0F, 1.0F), MakeTexture(32, 32));
    // With a transform scale of zero the size comes from the inset alone. The element sits at
    // pixel 160, 240, so the inset of -16 puts its corner at 144, 224 with a size of 32 x 32.
    element.SetPixelInset(Rectf(-16.0F, -16.0F, 32.0F, 32.0F));
    EXPECT_EQ(element.GetScreenRect(Rectf(0, 0, kWidth, kHeight)), Rectf(144, 224, 32, 32));
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingDynamicVBO::Chunk& draw = Draws()[0];
    EXPECT_EQ(draw.channelMask, 13u);
    // Elements use a 4 x 4 vertex grid even without borders: nine cells of two triangles make 18
    // triangles and 54 indices.
    EXPECT_EQ(draw.vertexCount, 16u);
    EXPECT_EQ(draw.triangleCount, 18);
    EXPECT_EQ(DrawnPosition(draw, 0), Vector3f(144, 224, 0));
    EXPECT_EQ(DrawnPosition(draw, 15), Vector3f(176, 256, 0));
    EXPECT_EQ(DrawnUV(draw, 0), Vector2f(0, 0));
    EXPECT_EQ(DrawnUV(draw, 15), Vector2f(1, 1));
    // Vertices run in rows of four, so vertex 4 lies directly above vertex 0. The last index, 53,
    // must reach the opposite corner, vertex 15.
    const std::vector<UInt16> firstCell = {0, 4, 1, 1, 4, 5};
    EXPECT_EQ(std::vector<UInt16>(draw.indices.begin(), draw.indices.begin() + 6), firstCell);
    EXPECT_EQ(draw.indices[53], 15);
    // The vertex colour is four bytes r, g, b, a in the float slot after the position.
    UInt8 color[4];
    // Copied as raw bytes because the slot holds packed colour, not a float value. A component of
    // 0.5 becomes 127.5 of 255 and is stored as 128.
    std::memcpy(color, draw.Floats() + 3, sizeof(color));
    EXPECT_EQ(ColorRGBA32(color[0], color[1], color[2], color[3]), ColorRGBA32(128, 128, 128, 128));
}

TEST_F(GUITextureTest, BordersKeepTheirPixelsInTheNineSlice)
{
    MakeGUICamera();
    GUITexture& element =
        AddGUITexture("Panel", Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 1.0F), MakeTexture(32, 16));
    element.SetPixelInset(Rectf(10.0F, 20.0F, 100.0F, 50.0F));
    // The order is left, right, top, bottom. Vertex 5 is the lower left inner corner, 10 + 4 and
    // 20 + 6; vertex 10 is the upper right one, 110 - 8 and 70 - 2. Texture coordinates use the
    // same border pixels divided by the texture size.
    element.SetBorders(4, 8, 2, 6);
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingDynamicVBO::Chunk& draw = Draws()[0];
    // Rows from the bottom edge up; columns left to right.
    EXPECT_EQ(DrawnPosition(draw, 5), Vector3f(14, 26, 0));
    EXPECT_EQ(DrawnPosition(draw, 10), Vector3f(102, 68, 0));
    EXPECT_EQ(DrawnUV(draw, 5), Vector2f(4.0F / 32.0F, 6.0F / 16.0F));
    EXPECT_EQ(DrawnUV(draw, 10), Vector2f(1.0F - 8.0F / 32.0F, 1.0F - 2.0F / 16.0F));
}

TEST_F(GUITextureTest, ANonPowerOfTwoTextureIsScaledIntoItsStorage)
{
    Texture2D* texture = MakeTexture(100, 60);
    // The 100 x 60 image is stored in 128 x 64, so sampling must be scaled by 0.78125 and 0.9375
    // to stay inside the filled part. The sheet already holds this before any frame is drawn.
    ASSERT_EQ(texture->GetGLWidth(), 128);
    GUITexture& element = AddGUITexture("Odd", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 1.0F), texture);
    ASSERT_NE(element.GetPropertySheet(), nullptr);
    EXPECT_EQ(MainTextureScaleOffset(*element.GetPropertySheet()), Vector4f(100.0F / 128.0F, 60.0F / 64.0F, 0, 0));

    Texture::SetMasterTextureLimit(1, false);
    GUITexture& mipped =
        AddGUITexture("Mipped", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 1.0F), MakeTexture(100, 60, true));
    // With a limit of 1 the top mip level is left out, so a 50 x 30 image lies in 64 x 32 storage.
    // Both sizes halve, so the ratios stay 0.78125 and 0.9375.
    EXPECT_EQ(MainTextureScaleOffset(*mipped.GetPropertySheet()), Vector4f(50.0F / 64.0F, 30.0F / 32.0F, 0, 0));
    // A power-of-two texture keeps the unit scale.
    GUITexture& square =
        AddGUITexture("Square", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 1.0F), MakeTexture(64, 64, true));
    EXPECT_EQ(MainTextureScaleOffset(*square.GetPropertySheet()), Vector4f(1, 1, 0, 0));
}

TEST_F(GUITextureTest, ANewTextureLimitRebuildsTheSheetAtTheNextDraw)
{
    MakeGUICamera();
    GUITexture& element =
        AddGUITexture("Odd", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 1.0F), MakeTexture(100, 60, true));
    EXPECT_EQ(MainTextureScaleOffset(*element.GetPropertySheet()), Vector4f(100.0F / 128.0F, 60.0F / 64.0F, 0, 0));
    Texture::SetMasterTextureLimit(1, false);
    Frame();
    EXPECT_EQ(MainTextureScaleOffset(*element.GetPropertySheet()), Vector4f(50.0F / 64.0F, 30.0F / 32.0F, 0, 0));
}

TEST_F(GUITextureTest, WithoutATextureNothingIsDrawnAndTheSheetStays)
{
    MakeGUICamera();
    Texture2D* texture = MakeTexture(16, 16);
    GUITexture& element = AddGUITexture("Lost", Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 1.0F), texture);
    const Glimmer::PropertySheet* sheet = element.GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    // Destroyed while the element still refers to it. The next frame must skip the draw yet keep
    // the existing sheet, which is checked by address. The texture pointer must not be used after
    // this.
    DestroySingleObject(texture);
    Frame();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(element.GetPropertySheet(), sheet);
}

TEST_F(GUITextureTest, DrawGUITextureUsesOneQuadWithoutBordersAndLeavesTheMatrices)
{
    Texture2D* texture = MakeTexture(64, 32);
    GfxDevice& device = GetGfxDevice();
    // Copies taken before drawing, so the later comparison does not look at the device's current
    // matrices on both sides. The count of projection changes also rules out setting a matrix and
    // then restoring it.
    const Matrix4x4f view(device.GetViewMatrix());
    const Matrix4x4f projection(device.GetProjectionMatrix());
    const std::size_t projectionsSet = m_Device.projectionMatrices.size();
    const ColorRGBA32 white(255, 255, 255, 255);

    DrawGUITexture(Rectf(10.2F, 20.6F, 30.0F, 40.0F), texture, Rectf(0.25F, 0.5F, 0.5F, 0.25F), 0, 0, 0, 0, white,
                   nullptr);
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingDynamicVBO::Chunk& quad = Draws()[0];
    EXPECT_EQ(quad.vertexCount, 4u);
    EXPECT_EQ(quad.triangleCount, 2);
    EXPECT_EQ(quad.indices, (std::vector<UInt16>{0, 2, 1, 1, 2, 3}));
    // GUI y points down, and edges are rounded to whole pixels: the bottom is 20.6 + 40 = 60.6,
    // giving 61, and the top 20.6 gives 21. Vertex 0 is the bottom left corner and takes the lower
    // corner of the source rectangle.
    EXPECT_EQ(DrawnPosition(quad, 0), Vector3f(10, 61, 0));
    EXPECT_EQ(DrawnPosition(quad, 3), Vector3f(40, 21, 0));
    EXPECT_EQ(DrawnUV(quad, 0), Vector2f(0.25F, 0.5F));
    EXPECT_EQ(DrawnUV(quad, 3), Vector2f(0.75F, 0.75F));

    // Any border switches from the single quad to the 16-vertex grid. The borders are again left,
    // right, top, bottom, so vertex 5 is 8 pixels in and 6 pixels up.
    DrawGUITexture(Rectf(0.0F, 0.0F, 40.0F, 20.0F), texture, 8, 4, 2, 6, white);
    ASSERT_EQ(Draws().size(), 2u);
    const RecordingDynamicVBO::Chunk& slices = Draws()[1];
    EXPECT_EQ(slices.vertexCount, 16u);
    EXPECT_EQ(slices.triangleCount, 18);
    // The bottom row (GUI y 20) first; the second row 6 pixels above it.
    EXPECT_EQ(DrawnPosition(slices, 5), Vector3f(8, 14, 0));
    EXPECT_EQ(DrawnUV(slices, 5), Vector2f(8.0F / 64.0F, 6.0F / 32.0F));

    EXPECT_TRUE(SameMatrix(Matrix4x4f(device.GetViewMatrix()), view));
    EXPECT_TRUE(SameMatrix(Matrix4x4f(device.GetProjectionMatrix()), projection));
    EXPECT_EQ(m_Device.projectionMatrices.size(), projectionsSet);

    // A texture without pixels: borders give no texture-coordinate steps
    // rather than NaN.
    DrawGUITexture(Rectf(0.0F, 0.0F, 40.0F, 20.0F), MakeTexture(0, 0), 8, 4, 2, 6, white);
    ASSERT_EQ(Draws().size(), 3u);
    EXPECT_EQ(DrawnUV(Draws()[2], 5), Vector2f(0.0F, 0.0F));

    LogCapture log;
    // A null texture is reported once and the call returns before recording anything, so the draw
    // count stays at 3.
    DrawGUITexture(Rectf(0.0F, 0.0F, 40.0F, 20.0F), nullptr, white);
    EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1);
    EXPECT_EQ(Draws().size(), 3u);
}
} // namespace
