#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <string>
#include <vector>

class Font;

// One vertex of laid-out text: position, then the first texture coordinate
// (vertex channels mask 9).
struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20, "text vertices are 20 bytes");

// Lays one UTF-16 text out with one font into glyph quads, y pointing up:
// every code unit owns four consecutive vertices, every visible glyph six
// 16-bit indices. A short-lived value: filled, used for one draw or one
// measurement, dropped. Main thread only.
class TextLayoutGenerator
{
public:
    // Line width and the start of the next line.
    struct LineMeasure
    {
        float width;
        std::size_t nextStart;
    };

    // None selects the default font (the built-in "Arial.ttf").
    void SetFont(Font* font) { m_Font = font; }
    // The font set, else the default font (null when even that is missing).
    Font* GetFont() const;
    // The UTF-8 text as UTF-16 code units (ill-formed text gives none).
    void SetText(const std::string& text);
    const std::vector<UInt16>& GetText() const { return m_Text; }
    // Keeps at most the first length code units.
    void LimitTextLength(std::size_t length)
    {
        if (m_Text.size() > length)
            m_Text.resize(length);
    }

    void SetZ(float z) { m_Z = z; }
    // 0 left, 1 centre, 2 right.
    void SetAlignment(SInt16 alignment) { m_Alignment = alignment; }
    // 0-8 row by row from the upper left.
    void SetAnchor(SInt16 anchor) { m_Anchor = anchor; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetTabWidth(float width) { m_TabWidth = width; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    void SetFontSize(int size) { m_FontSize = size; }
    void SetFontStyle(int style) { m_FontStyle = style; }

    // Makes the text's glyphs available in the font (dynamic fonts).
    void RequestGlyphs();
    float GetLineHeight() const;
    float NextTabStop(float x) const;
    // The width of the line from start (trailing spaces and tabs not counted,
    // no pair kerning or snapping).
    LineMeasure MeasureLine(std::size_t start) const;
    // RequestGlyphs, then the block's box as Generate computes it.
    AABB GetBounds();
    // Writes the quads into room for 4 x text length vertices and 6 x text
    // length indices; the glyphs were requested first. Allocates nothing.
    // Indices are 16-bit and unchecked: keep texts below 16,384 code units.
    void Generate(TextVertex* vertices, UInt16* indices, int& vertexCount, int& indexCount, AABB& bounds) const;

private:
    struct Block
    {
        float maxWidth;
        float height;
        Vector2f origin;
    };
    Block MeasureBlock(Font& font) const;
    float MeasureLineWith(Font& font, std::size_t start, std::size_t& nextStart) const;

    float m_Z = 0.0F;
    SInt16 m_Alignment = 0;
    SInt16 m_Anchor = 0;
    float m_CharacterSize = 1.0F;
    float m_LineSpacing = 0.0F;
    float m_TabWidth = 0.0F;
    bool m_PixelCorrect = false;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    std::vector<UInt16> m_Text;
    Font* m_Font = nullptr;
};
