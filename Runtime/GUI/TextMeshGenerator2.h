#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

class ChannelBinding;
class Font;
class Mesh;

// A text laid out once into a mesh of glyph quads (word wrapping, tab stops,
// per-line alignment) with the pen position in front of every code unit, kept
// in a process-wide cache while it is used. Layout space is in pixels with y
// pointing down: line n starts at y = n x line height. Every laid-out code
// unit i owns vertices 4i .. 4i + 3 and slot i of the cursor positions; the
// slot after the last is the end of the text. Generators never change after
// their build: another key selects or makes another generator. Main thread
// only; the cache has no lock.
class TextMeshGenerator2
{
public:
    // Anchor of a lookup that takes a generator of any anchor.
    static constexpr int kAnyAnchor = 9;
    // At most this many code units are laid out, so that 4 x (length + 1)
    // vertices stay within 16-bit indices.
    static constexpr int kMaxLaidOutLength = 16382;
    // A generator unused for more frames than this goes at the next
    // collection.
    static constexpr int kUnusedFramesKept = 5;

    // Destroys the mesh.
    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    // The cached generator of the key, made and laid out on a miss; never
    // null. No font: the built-in font. A font that is not dynamic takes size
    // 0 and style 0 (a requested override is reported when a generator is
    // made). Anchor 9 matches any anchor; a generator made for it has anchor 0.
    static TextMeshGenerator2& Lookup(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabWidth,
                                      int fontSize, int fontStyle);

    // The font of the stored instance ID (loaded if needed), else the
    // built-in font; null when neither can be had.
    Font* GetFont() const;
    // Where the anchor point lies in a GUI rectangle, snapped to pixels;
    // (0, 0) for an anchor outside 0-8.
    Vector2f GetAnchorOffset(const Rectf& rect) const;
    // The pen position in front of code unit index (clamped to the laid-out
    // text) in the rectangle.
    Vector2f GetCursorPixelPosition(const Rectf& rect, int index) const;
    // The code unit in front of which a point of the rectangle lies.
    int GetCursorStringIndex(const Rectf& rect, const Vector2f& point) const;
    // Draws the glyph quads (the caller bound material and matrices) and
    // stamps the generator as used.
    void Draw(const ChannelBinding& binding);

    // The laid-out block relative to the anchor point: x the left edge, y 0,
    // width the widest line, height lines x line height.
    const Rectf& GetExtent() const { return m_Extent; }
    int GetAnchor() const { return m_Anchor; }
    float GetWrapWidth() const { return m_WrapWidth; }
    float GetTabWidth() const { return m_TabWidth; }
    InstanceID GetFontInstanceID() const { return m_Font; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    const UTF16String& GetText() const { return m_Text; }
    // The code units laid out: the key text's length, at most 16,382.
    int GetLaidOutLength() const { return m_LaidOutLength; }
    // One slot per laid-out code unit plus the end.
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    Mesh* GetMesh() const;
    // Frame count of the last hit or draw; 0 until then.
    int GetLastUsed() const { return m_LastUsed; }

    // Deletes the generators unused for more than five frames, keeping the
    // order of the others; once per frame from the player loop.
    static void GarbageCollect();
    // Deletes every generator.
    static void Flush();
    // The cache in creation order.
    static const std::vector<TextMeshGenerator2*>& GetCache();
    // The player loop's collection and the engine's flush slots.
    static void InstallEngineSeams();

private:
    TextMeshGenerator2(const UTF16String& text, InstanceID font, int anchor, float wrapWidth, float tabWidth,
                       int fontSize, int fontStyle);
    void Build();
    float GetLineHeight(Font* font) const;
    // Slots first .. last (inclusive) moved by (dx, dy): quads and cursor
    // positions.
    void MoveSlots(int first, int last, float dx, float dy);
    // Slots first .. last aligned by a line width as the anchor's column
    // wants it.
    void AlignSlots(int first, int last, float width);
    void SetDegenerateQuad(int slot, float x, float y);

    float m_WrapWidth;
    int m_Anchor;
    float m_TabWidth;
    InstanceID m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_Extent;
    UTF16String m_Text;
    InstanceID m_Mesh = 0;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsed = 0;
    int m_LaidOutLength = 0;

    // While building: the mesh's position and texture-coordinate channels.
    UInt8* m_Positions = nullptr;
    UInt8* m_UVs = nullptr;
    UInt32 m_Stride = 0;
};
