/*
 * Turns a text into textured glyph quads, or just into the box they fill. Callers set the text and
 * its style, have the font prepare the glyphs with RequestGlyphs, then call Generate; GetBounds
 * makes that request itself. Measuring and writing are separate passes: MeasureBlock walks the
 * lines for the widest one and the height, which fix the anchor's origin, and Generate then places
 * every code unit from that origin. Both passes measure lines with MeasureLineWith, so the box and
 * the alignment agree.
 */
#include "Runtime/Filters/Misc/TextLayoutGenerator.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TabStop.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/UTF8ToUTF16.h"

#include <algorithm>
#include <cmath>

namespace
{
// The generator's own reference to the built-in font.
PPtr<Font> gDefaultFont;

// Only these three codes get special treatment. Any other control code, such as a carriage return
// (13), goes through the glyph path.
const UInt16 kTab = 9;
const UInt16 kNewline = 10;
const UInt16 kSpace = 32;

// Rounds to the nearest whole unit with halves going up, on both sides of zero: 2.5 gives 3 and
// -2.5 gives -2.
float Snap(float value)
{
    return std::floor(value + 0.5F);
}
} // namespace

// The result can be null, so each public method tests it once and hands the private helpers a
// reference.
Font* TextLayoutGenerator::GetFont() const
{
    if (m_Font != nullptr)
        return m_Font;
    return GetBuiltinFont(gDefaultFont);
}

void TextLayoutGenerator::SetText(const std::string& text)
{
    UTF8StringToUTF16Array(text, m_Text);
}

void TextLayoutGenerator::RequestGlyphs()
{
    if (Font* font = GetFont())
        font->EnsureGlyphs(m_Text.data(), int(m_Text.size()), m_FontSize, m_FontStyle);
}

float TextLayoutGenerator::GetLineHeight() const
{
    Font* font = GetFont();
    const float spacing = font != nullptr ? font->GetScaledLineSpacing(m_FontSize) : 0.0F;
    return m_CharacterSize * (m_LineSpacing * spacing);
}

float TextLayoutGenerator::NextTabStop(float x) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    return ::NextTabStop(x, m_TabWidth);
}

// Sums advances up to the newline or the end of the text. White space collects in pending and
// joins total only when a glyph follows, which is how trailing blanks drop out. nextStart lands
// just past the newline, or beyond the text's end on the last line.
float TextLayoutGenerator::MeasureLineWith(Font& font, std::size_t start, std::size_t& nextStart) const
{
    const std::size_t length = m_Text.size();
    // The length test comes first, as it guards the read of m_Text[start]. An empty line still
    // moves nextStart on by one, so a loop over lines advances.
    if (start >= length || m_Text[start] == kNewline)
    {
        nextStart = start + 1;
        return 0.0F;
    }
    float total = 0.0F;
    float pending = 0.0F;
    std::size_t position = start;
    for (; position < length && m_Text[position] != kNewline; ++position)
    {
        const UInt16 code = m_Text[position];
        // A tab replaces the pending width with the distance from total to the stop. With tabs
        // every 40, total 30 and pending 5, the stop after 35 is 40 and pending becomes 10; a
        // glyph of 8 then brings total to 48.
        if (code == kTab)
            pending = NextTabStop(total + pending) - total;
        else if (code == kSpace)
            pending += font.GetGlyphAdvance(kSpace, m_FontSize, m_FontStyle) * m_CharacterSize;
        else
        {
            total += pending + font.GetGlyphAdvance(code, m_FontSize, m_FontStyle) * m_CharacterSize;
            pending = 0.0F;
        }
    }
    nextStart = position + 1;
    return total;
}

TextLayoutGenerator::LineMeasure TextLayoutGenerator::MeasureLine(std::size_t start) const
{
    // This start value stands when there is no font: width 0 and the next code unit, so a caller's
    // loop still moves forward.
    LineMeasure measure{0.0F, start + 1};
    if (Font* font = GetFont())
        measure.width = MeasureLineWith(*font, start, measure.nextStart);
    return measure;
}

// Measures all lines, then places the block's upper left corner relative to the text's own origin.
// Anchor 4 with a block of 100 by 40 gives the origin (-50, 20), so the box is centred on zero.
TextLayoutGenerator::Block TextLayoutGenerator::MeasureBlock(Font& font) const
{
    Block block{0.0F, 0.0F, Vector2f(0.0F, 0.0F)};
    int lineCount = 0;
    // A newline at the very end adds no line: "a" and a newline count as one, while two newlines
    // between "a" and "b" make three. Empty text has no lines and height 0.
    for (std::size_t start = 0; start < m_Text.size();)
    {
        std::size_t next = start;
        block.maxWidth = std::max(block.maxWidth, MeasureLineWith(font, start, next));
        start = next;
        ++lineCount;
    }
    block.height = float(lineCount) * GetLineHeight();
    switch (m_Anchor)
    {
    case 1:
    case 4:
    case 7:
        block.origin.x = -block.maxWidth / 2.0F;
        break;
    case 2:
    case 5:
    case 8:
        block.origin.x = -block.maxWidth;
        break;
    default:
        break;
    }
    if (m_Anchor >= 3 && m_Anchor <= 5)
        block.origin.y = block.height / 2.0F;
    else if (m_Anchor >= 6 && m_Anchor <= 8)
        block.origin.y = block.height;
    return block;
}

namespace
{
// y0 is the top edge. As y points up, the block hangs down from it and the minimum corner is at y0
// - height.
AABB BlockBounds(float x0, float y0, float maxWidth, float height, float z)
{
    return AABB(MinMaxAABB(Vector3f(x0, y0 - height, z), Vector3f(x0 + maxWidth, y0, z)));
}
} // namespace

AABB TextLayoutGenerator::GetBounds()
{
    RequestGlyphs();
    Font* font = GetFont();
    if (font == nullptr)
        return BlockBounds(0.0F, 0.0F, 0.0F, 0.0F, m_Z);
    const Block block = MeasureBlock(*font);
    return BlockBounds(block.origin.x, block.origin.y, block.maxWidth, block.height, m_Z);
}

void TextLayoutGenerator::Generate(TextVertex* vertices, UInt16* indices, int& vertexCount, int& indexCount,
                                   AABB& bounds) const
{
    vertexCount = 0;
    indexCount = 0;
    Font* font = GetFont();
    if (font == nullptr)
    {
        bounds = BlockBounds(0.0F, 0.0F, 0.0F, 0.0F, m_Z);
        return;
    }
    const Block block = MeasureBlock(*font);
    bounds = BlockBounds(block.origin.x, block.origin.y, block.maxWidth, block.height, m_Z);
    // Grid fonts are never snapped, even with m_PixelCorrect set.
    const bool snap = m_PixelCorrect && !font->IsGridFont();
    const float x0 = block.origin.x;
    const float lineHeight = GetLineHeight();
    const bool pairKerning = !font->GetKerningValues().empty();

    const auto position = [this, snap](float x, float y)
    { return snap ? Vector3f(Snap(x), Snap(y), m_Z) : Vector3f(x, y, m_Z); };
    // Four vertices at one point; their texture coordinates are not written.
    const auto degenerate = [&](float x, float y)
    {
        const Vector3f point = position(x, y);
        for (int corner = 0; corner < 4; ++corner)
            vertices[vertexCount + corner].position = point;
        vertexCount += 4;
    };

    Vector2f pen = block.origin;
    bool startOfLine = true;
    for (std::size_t index = 0; index < m_Text.size(); ++index)
    {
        const UInt16 code = m_Text[index];
        if (startOfLine)
        {
            std::size_t next = index;
            // Each line is shifted once, at its first code unit, by the room it leaves in the
            // block. A line of 60 in a block of 100 moves 20 when centred and 40 when
            // right-aligned.
            const float width = MeasureLineWith(*font, index, next);
            if (m_Alignment == 1)
                pen.x += (block.maxWidth - width) / 2.0F;
            else if (m_Alignment == 2)
                pen.x += block.maxWidth - width;
            startOfLine = false;
        }
        if (code == kSpace)
        {
            degenerate(pen.x, pen.y);
            pen.x += font->GetGlyphAdvance(kSpace, m_FontSize, m_FontStyle) * m_CharacterSize;
            continue;
        }
        if (code == kTab)
        {
            // Tab stops count from the block's left edge, not from the anchor point, hence x0 is
            // taken off and added back.
            pen.x = x0 + NextTabStop(pen.x - x0);
            degenerate(pen.x, pen.y);
            continue;
        }
        if (code == kNewline)
        {
            pen.y -= lineHeight;
            pen.x = x0;
            degenerate(pen.x, pen.y);
            startOfLine = true;
            continue;
        }

        Rectf vert;
        Rectf uv;
        bool flipped = false;
        font->LookupGlyph(code, m_FontSize, m_FontStyle, vert, uv, flipped);
        vert = Rectf(vert.x * m_CharacterSize, vert.y * m_CharacterSize, vert.width * m_CharacterSize,
                     vert.height * m_CharacterSize);
        // Kerning moves the pen itself, so it shifts this glyph and the rest of the line.
        // MeasureLineWith leaves it out, so it does not affect the alignment.
        float kerning = 0.0F;
        if (pairKerning && index > 0 && font->GetKerningPair(m_Text[index - 1], code, kerning))
            pen.x += m_CharacterSize * kerning;

        TextVertex* quad = vertices + vertexCount;
        const float left = pen.x + vert.x;
        const float right = left + vert.width;
        const float top = pen.y + vert.y;
        const float bottom = top + vert.height;
        quad[0].position = position(left, top);
        quad[1].position = position(right, top);
        quad[2].position = position(right, bottom);
        quad[3].position = position(left, bottom);
        quad[1].uv = Vector2f(uv.x + uv.width, uv.y + uv.height);
        quad[3].uv = Vector2f(uv.x, uv.y);
        // A flipped glyph is stored turned in the texture: corners 0 and 2 trade coordinates,
        // while 1 and 3 are the same either way.
        if (flipped)
        {
            quad[0].uv = Vector2f(uv.x + uv.width, uv.y);
            quad[2].uv = Vector2f(uv.x, uv.y + uv.height);
        }
        else
        {
            quad[0].uv = Vector2f(uv.x, uv.y + uv.height);
            quad[2].uv = Vector2f(uv.x + uv.width, uv.y);
        }

        // Both triangles share the diagonal from corner 0 to corner 2 and run the same way round.
        const UInt16 first = UInt16(vertexCount);
        UInt16* triangles = indices + indexCount;
        triangles[0] = UInt16(first + 1);
        triangles[1] = UInt16(first + 2);
        triangles[2] = first;
        triangles[3] = UInt16(first + 2);
        triangles[4] = UInt16(first + 3);
        triangles[5] = first;
        vertexCount += 4;
        indexCount += 6;

        pen.x += font->GetGlyphAdvance(code, m_FontSize, m_FontStyle) * m_CharacterSize;
        // Rounding after each glyph starts the next one on a whole unit. From 10, two advances of
        // 7.4 go to 17 and then 24, not 24.8.
        if (snap)
            pen.x = Snap(pen.x);
    }
}
