/*
 * Checks how text becomes quads, indices and bounds, using a font whose glyph sizes and advances
 * are small known numbers, so each expected position can be added up by hand. The fixture builds
 * that font and one generator; a test changes a setting, calls Generate, and compares the returned
 * buffers. The generator keeps its text and settings between calls, so MeasureLine and GetBounds
 * in a test refer to the text generated last, and a setting stays until it is changed. Unless a
 * test changes them, a line is 10 units high and a tab stop comes every 40.
 */
#include "Runtime/Filters/Misc/TextLayoutGenerator.h"

#include "Runtime/Filters/Misc/TabStop.h"
#include "Tests/Filters/Misc/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Room for the generator's output of a text of up to 64 code units.
struct Output
{
    // Each code unit takes four vertices, and a drawn one takes six indices: 64 x 4 = 256 and 64 x
    // 6 = 384. Generate is given no capacity, so a longer text needs larger arrays.
    TextVertex vertices[256];
    UInt16 indices[384];
    // Starts at -1 so that a count left unwritten cannot pass for the zero expected of an empty
    // text.
    int vertexCount = -1;
    int indexCount = -1;
    AABB bounds;
};

class TextLayoutTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Glyphs hang 8 units down from the pen's line; advances differ so
        // that every position tells which glyphs came before it.
        m_Font = &MakeTableFont({
            MakeGlyph('a', Rectf(0, 0, 4, -8), Rectf(0.0F, 0.5F, 0.25F, 0.25F), 5),
            MakeGlyph('b', Rectf(1, 0, 4, -8), Rectf(0.25F, 0.5F, 0.25F, 0.25F), 6),
            MakeGlyph('A', Rectf(0, 0, 6, -8), Rectf(0.5F, 0.5F, 0.25F, 0.25F), 7),
            MakeGlyph('B', Rectf(0, 0, 6, -8), Rectf(0.75F, 0.5F, 0.25F, 0.25F), 8),
            MakeGlyph(' ', Rectf(), Rectf(), 3),
            MakeGlyph(13, Rectf(0, 0, 2, -2), Rectf(0.0F, 0.0F, 0.125F, 0.125F), 2),
            MakeGlyph('f', Rectf(0, 0, 3, -4), Rectf(0.5F, 0.0F, 0.25F, -0.125F), 4),
            MakeGlyph('h', Rectf(0.3F, -0.2F, 4, -8), Rectf(0, 0, 0.1F, 0.1F), 5.4F),
        });
        m_Font->SetLineSpacing(10.0F);
        // Index 6 is 'f' by its place in the list above; inserting a glyph before it would flip a
        // different one.
        m_Font->GetCharacterRects()[6].flipped = true;
        m_Font->AfterLoad(kAfterLoadFromDisk);
        m_Generator.SetFont(m_Font);
        m_Generator.SetLineSpacing(1.0F);
        m_Generator.SetTabWidth(40.0F);
    }

    Output Generate(const std::string& text)
    {
        m_Generator.SetText(text);
        Output out;
        m_Generator.Generate(out.vertices, out.indices, out.vertexCount, out.indexCount, out.bounds);
        return out;
    }
    static Vector3f Min(const AABB& box) { return box.GetCenter() - box.GetExtent(); }
    static Vector3f Max(const AABB& box) { return box.GetCenter() + box.GetExtent(); }

    Font* m_Font = nullptr;
    TextLayoutGenerator m_Generator;
};

TEST_F(TextLayoutTest, EmptyTextHasNothingAndAZeroBoxAtTheOrigin)
{
    // All nine anchors are tried because an empty block has no size for an anchor to shift.
    for (SInt16 anchor = 0; anchor < 9; ++anchor)
    {
        m_Generator.SetAnchor(anchor);
        const Output out = Generate("");
        EXPECT_EQ(out.vertexCount, 0);
        EXPECT_EQ(out.indexCount, 0);
        EXPECT_EQ(out.bounds.GetCenter(), Vector3f(0, 0, 0)) << anchor;
        EXPECT_EQ(out.bounds.GetExtent(), Vector3f(0, 0, 0)) << anchor;
    }
}

TEST_F(TextLayoutTest, QuadsIndicesAndLines)
{
    struct Case
    {
        const char* text;
        int vertices;
        int indices;
        int lines;
        float width;
    };
    // Every code unit, newline included, adds four vertices, while only drawn glyphs add six
    // indices. "a b" gives 3 x 4 = 12 vertices, 2 x 6 = 12 indices and a width of 5 + 3 + 6 = 14.
    // A newline at the end closes its line without opening another, so "ab\n" is one line and
    // "ab\n\n" is two.
    const Case cases[] = {
        // The space owns a degenerate quad without indices.
        {"a b", 12, 12, 1, 14.0F},
        {"ab\n", 12, 12, 1, 11.0F},
        {"ab\n\n", 16, 12, 2, 11.0F},
        {"a\nab\nb", 24, 24, 3, 11.0F},
        // Trailing spaces and tabs are not measured.
        {"a  \t", 16, 6, 1, 5.0F},
        // Code 13 is a glyph like any other.
        {"a\rb", 12, 18, 1, 13.0F},
    };
    for (const Case& test : cases)
    {
        const Output out = Generate(test.text);
        EXPECT_EQ(out.vertexCount, test.vertices) << test.text;
        EXPECT_EQ(out.indexCount, test.indices) << test.text;
        // The extent is half the box's size, hence the doubling here and for the width.
        EXPECT_FLOAT_EQ(2.0F * out.bounds.GetExtent().y, test.lines * 10.0F) << test.text;
        EXPECT_FLOAT_EQ(2.0F * out.bounds.GetExtent().x, test.width) << test.text;
        // With the default anchor the block hangs from the origin: its right edge is at the width
        // and its top at 0.
        EXPECT_EQ(Max(out.bounds), Vector3f(test.width, 0, 0)) << test.text;
    }
    const Output out = Generate("a b");
    // Indices n+1, n+2, n, n+2, n+3, n for the glyphs at vertices 0 and 8.
    const UInt16 expected[] = {1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8};
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(out.indices[index], expected[index]);
    // The space's quad is at the pen after 'a'.
    for (int corner = 4; corner < 8; ++corner)
        EXPECT_EQ(out.vertices[corner].position, Vector3f(5, 0, 0));
}

TEST_F(TextLayoutTest, GlyphQuadsAndTextureCoordinates)
{
    m_Generator.SetZ(2.0F);
    const Output out = Generate("bf");
    ASSERT_EQ(out.vertexCount, 8);
    // 'b': vertex rect (1, 0, 4, -8) at the pen (0, 0).
    EXPECT_EQ(out.vertices[0].position, Vector3f(1, 0, 2));
    EXPECT_EQ(out.vertices[1].position, Vector3f(5, 0, 2));
    EXPECT_EQ(out.vertices[2].position, Vector3f(5, -8, 2));
    EXPECT_EQ(out.vertices[3].position, Vector3f(1, -8, 2));
    // V0 is the top left corner and takes v plus the height, 0.5 + 0.25 = 0.75; the corners then
    // run clockwise.
    EXPECT_EQ(out.vertices[0].uv, Vector2f(0.25F, 0.75F));
    EXPECT_EQ(out.vertices[1].uv, Vector2f(0.5F, 0.75F));
    EXPECT_EQ(out.vertices[2].uv, Vector2f(0.5F, 0.5F));
    EXPECT_EQ(out.vertices[3].uv, Vector2f(0.25F, 0.5F));
    // The flipped 'f' (u 0.5, v 0, width 0.25, height -0.125): V0 and V2
    // swap their coordinates.
    EXPECT_EQ(out.vertices[4].position, Vector3f(6, 0, 2));
    // Without the flip V0 would be (0.5, 0 - 0.125) and V2 (0.75, 0). The flip exchanges these
    // two, while V1 and V3 keep their values.
    EXPECT_EQ(out.vertices[4].uv, Vector2f(0.75F, 0.0F));
    EXPECT_EQ(out.vertices[5].uv, Vector2f(0.75F, -0.125F));
    EXPECT_EQ(out.vertices[6].uv, Vector2f(0.5F, -0.125F));
    EXPECT_EQ(out.vertices[7].uv, Vector2f(0.5F, 0.0F));
    EXPECT_FLOAT_EQ(out.bounds.GetCenter().z, 2.0F);
}

TEST_F(TextLayoutTest, AnchorsPlaceTheBlockAroundThePen)
{
    struct Case
    {
        SInt16 anchor;
        Vector3f min;
        Vector3f max;
    };
    // "ab": 11 wide, one line of 10.
    const Case cases[] = {
        {0, Vector3f(0, -10, 0), Vector3f(11, 0, 0)},  {1, Vector3f(-5.5F, -10, 0), Vector3f(5.5F, 0, 0)},
        {2, Vector3f(-11, -10, 0), Vector3f(0, 0, 0)}, {4, Vector3f(-5.5F, -5, 0), Vector3f(5.5F, 5, 0)},
        {6, Vector3f(0, 0, 0), Vector3f(11, 10, 0)},   {8, Vector3f(-11, 0, 0), Vector3f(0, 10, 0)},
    };
    for (const Case& test : cases)
    {
        m_Generator.SetAnchor(test.anchor);
        const Output out = Generate("ab");
        EXPECT_EQ(Min(out.bounds), test.min) << test.anchor;
        EXPECT_EQ(Max(out.bounds), test.max) << test.anchor;
        // The first glyph starts at the block's left edge and top line.
        EXPECT_EQ(out.vertices[0].position, Vector3f(test.min.x, test.max.y, 0)) << test.anchor;
        // GetBounds agrees with Generate.
        EXPECT_EQ(Min(m_Generator.GetBounds()), test.min) << test.anchor;
    }
}

TEST_F(TextLayoutTest, AlignmentShiftsShorterLines)
{
    m_Generator.SetAlignment(2);
    // The newline owns vertices 8 to 11, so the second line's 'a' begins at vertex 12.
    Output out = Generate("ab\na");
    // The second line's 'a' is shifted by 11 - 5, one line down.
    EXPECT_EQ(out.vertices[12].position, Vector3f(6, -10, 0));
    m_Generator.SetAlignment(1);
    out = Generate("ab\na");
    // Centring shifts by half the difference in width: (11 - 5) / 2 = 3.
    EXPECT_EQ(out.vertices[12].position, Vector3f(3, -10, 0));
    // The newline's quad is at the start of the next line, before alignment.
    EXPECT_EQ(out.vertices[8].position, Vector3f(0, -10, 0));
}

TEST_F(TextLayoutTest, TabsStopAtMultiplesOfTheTabWidth)
{
    Output out = Generate("A\tB");
    // The pen is at 7 after 'A', and the tab's own quad already sits at the stop it jumps to. 'B'
    // starts there too and ends at 40 + 8 = 48.
    EXPECT_EQ(out.vertices[4].position, Vector3f(40, 0, 0));
    EXPECT_EQ(out.vertices[8].position, Vector3f(40, 0, 0));
    EXPECT_FLOAT_EQ(m_Generator.MeasureLine(0).width, 48.0F);
    // The text has three code units; the start of the next line is one past its end, as if a
    // newline stood there.
    EXPECT_EQ(m_Generator.MeasureLine(0).nextStart, 4U);
    EXPECT_FLOAT_EQ(2.0F * out.bounds.GetExtent().x, 48.0F);

    // A tab width of 0: the pen goes back to the line's x0.
    m_Generator.SetTabWidth(0.0F);
    out = Generate("A\tB");
    EXPECT_EQ(out.vertices[4].position, Vector3f(0, 0, 0));
    EXPECT_EQ(out.vertices[8].position, Vector3f(0, 0, 0));
    // 'B' now lies over 'A', and the measured width is where the pen ends, 8, and not the sum of
    // the advances.
    EXPECT_FLOAT_EQ(m_Generator.MeasureLine(0).width, 8.0F);
}

TEST_F(TextLayoutTest, NextTabStopTable)
{
    struct Case
    {
        float x;
        float width;
        float stop;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // A stop lies strictly beyond x, so 40 moves on to 80, and rounding goes downwards for
    // negative x: -41 / 40 floors to -2, one more is -1, and the stop is -40. A width of 0 gives 0
    // for any x listed. At 1e30 a step of 1 is lost in float precision, and an infinite x gives
    // one tab width.
    const Case cases[] = {
        {0.0F, 40.0F, 40.0F},  {39.0F, 40.0F, 40.0F},   {40.0F, 40.0F, 80.0F},  {-1.0F, 40.0F, 0.0F},
        {-40.0F, 40.0F, 0.0F}, {-41.0F, 40.0F, -40.0F}, {0.0F, 0.0F, 0.0F},     {25.0F, 0.0F, 0.0F},
        {-3.0F, 0.0F, 0.0F},   {1e30F, 1.0F, 1e30F},    {infinity, 4.0F, 4.0F},
    };
    for (const Case& test : cases)
        EXPECT_FLOAT_EQ(NextTabStop(test.x, test.width), test.stop) << test.x << " " << test.width;
}

TEST_F(TextLayoutTest, PixelCorrectSnapsTableFontsOnly)
{
    m_Generator.SetPixelCorrect(true);
    // This size, the centred anchor and the fractional rect and advance of 'h' would leave
    // positions off the grid if nothing were rounded.
    m_Generator.SetCharacterSize(0.7F);
    m_Generator.SetAnchor(4);
    const Output out = Generate("hah h\tab");
    // Keeps the loop below from passing without having checked a vertex.
    ASSERT_GT(out.vertexCount, 0);
    for (int vertex = 0; vertex < out.vertexCount; ++vertex)
    {
        EXPECT_EQ(out.vertices[vertex].position.x, std::floor(out.vertices[vertex].position.x)) << vertex;
        EXPECT_EQ(out.vertices[vertex].position.y, std::floor(out.vertices[vertex].position.y)) << vertex;
    }

    // A grid font is never snapped.
    Font& grid = MakeFont();
    m_Generator.SetFont(&grid);
    // Size, anchor and the pixel-correct setting carry over from above, so the font is all that
    // differs. One fractional x is enough to show that no snapping took place.
    const Output gridOut = Generate("hah");
    bool fractional = false;
    for (int vertex = 0; vertex < gridOut.vertexCount; ++vertex)
        fractional |= gridOut.vertices[vertex].position.x != std::floor(gridOut.vertices[vertex].position.x);
    EXPECT_TRUE(fractional);
}

TEST_F(TextLayoutTest, MissingGlyphsAndPairKerning)
{
    Output out = Generate("z");
    ASSERT_EQ(out.vertexCount, 4);
    // Unlike a space, a character absent from the font keeps its six indices, though all four
    // corners fall on the pen.
    EXPECT_EQ(out.indexCount, 6);
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(out.vertices[corner].position, Vector3f(0, 0, 0));

    m_Font->GetKerningValues().insert({{'a', 'b'}, 2.0F});
    m_Generator.SetCharacterSize(2.0F);
    out = Generate("ab");
    // 'b' moves by 2 x 2 after the advance of 'a' (5 x 2); its rect x is 1 x 2.
    EXPECT_EQ(out.vertices[4].position.x, 10.0F + 4.0F + 2.0F);
    // Measuring ignores pair kerning.
    EXPECT_FLOAT_EQ(m_Generator.MeasureLine(0).width, 22.0F);
    // Kerning depends on the order of the pair: 'b' before 'a' has no entry, so 'a' starts at the
    // plain advance, 6 x 2.
    out = Generate("ba");
    EXPECT_EQ(out.vertices[4].position.x, 12.0F);
}

TEST_F(TextLayoutTest, LineHeightFromTheFontAndTheFactors)
{
    m_Generator.SetCharacterSize(0.5F);
    m_Generator.SetLineSpacing(3.0F);
    // The font's spacing times both factors: 10 x 0.5 x 3 = 15.
    EXPECT_FLOAT_EQ(m_Generator.GetLineHeight(), 15.0F);
    m_Font->SetFontSize(10);
    m_Generator.SetFontSize(20);
    // Asking for size 20 from a font of size 10 doubles the height to 30.
    EXPECT_FLOAT_EQ(m_Generator.GetLineHeight(), 30.0F);
}
} // namespace
