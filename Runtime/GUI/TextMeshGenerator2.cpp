/*
 * Lays text out once into a mesh with four vertices per character slot and keeps the result in a
 * process-wide cache. A lookup either finds a generator with the same text and settings or builds
 * one, and the build records glyph quads, cursor positions and the extent in a single pass. All of
 * these are relative to the anchor point; a rectangle enters only when an offset is computed, so
 * one layout can serve several places. Drawing and lookups mark a generator as used, and
 * generators left unused are deleted by the frame-based collection or by a flush.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TabStop.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr UInt16 kTextTab = 9;
constexpr UInt16 kTextNewline = 10;
constexpr UInt16 kTextSpace = 32;
// Position and first texture coordinate.
constexpr UInt32 kTextMeshChannels = (1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0);
// The temporary index list sits on the stack while its size plus 15 bytes of
// alignment slack stays below this.
constexpr std::size_t kStackIndexBytes = 2000;
// (2000 - 16) / 2 + 1 = 993 entries. The size test lets through at most 992 indices, so the buffer
// holds any list that passes; at six indices per character that covers texts of up to 165
// characters.
constexpr std::size_t kStackIndexCapacity = (kStackIndexBytes - 15 - 1) / sizeof(UInt16) + 1;
// Mesh hide flags: not shown, not saved.
constexpr int kTextMeshHideFlags = 13;

const char kOverrideMessage[] = "Font size and style overrides are only supported for dynamic fonts.";

// The process-wide cache in creation order; at exit only its storage goes.
std::vector<TextMeshGenerator2*>& Cache()
{
    static std::vector<TextMeshGenerator2*> cache;
    return cache;
}

// The built-in font's reference, fetched once on first need.
Font* GetDefaultFont()
{
    static PPtr<Font> kept;
    return GetBuiltinFont(kept);
}

int CurrentFrameCount()
{
    const TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager the frame reads as 0.
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Snap(float value)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(value + 0.5F);
}

// The index list of a build: the stack buffer when it fits, else a block of
// the font label released with the list.
class TextIndexList
{
public:
    TextIndexList(UInt16* stackBuffer, std::size_t count)
    {
        if (count * sizeof(UInt16) + 15 < kStackIndexBytes)
            m_Data = stackBuffer;
        else
        {
            m_Heap = static_cast<UInt16*>(
                AllocateWithLabel(count * sizeof(UInt16), 16, kMemFontTemp, kAllocateOptionNone, __FILE__, __LINE__));
            m_Data = m_Heap;
        }
    }
    ~TextIndexList()
    {
        if (m_Heap != nullptr)
            FreeWithLabel(m_Heap, kMemFontTemp);
    }
    // A copy would release the same heap block a second time.
    TextIndexList(const TextIndexList&) = delete;
    TextIndexList& operator=(const TextIndexList&) = delete;
    UInt16* Get() { return m_Data; }

private:
    UInt16* m_Heap = nullptr;
    UInt16* m_Data = nullptr;
};
} // namespace

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, InstanceID font, int anchor, float wrapWidth,
                                       float tabWidth, int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor), m_TabWidth(tabWidth), m_Font(font), m_FontSize(fontSize),
      m_FontStyle(fontStyle), m_Text(text)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    // The engine's clean-up may have destroyed the mesh already.
    if (Object* mesh = Object::IDToPointer(m_Mesh))
        DestroySingleObject(mesh);
}

// The cache owns the returned generator. Collection or a flush deletes it, so a caller must not
// hold the reference across frames or across work that can make a dynamic font reset its texture.
TextMeshGenerator2& TextMeshGenerator2::Lookup(const UTF16String& text, Font* font, int anchor, float wrapWidth,
                                               float tabWidth, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    bool overrideRequested = false;
    if (font != nullptr && !font->IsDynamicFont())
    {
        overrideRequested = fontSize != 0 || fontStyle != 0;
        // Cleared before the search, so that requests differing only in unsupported overrides
        // share one generator.
        fontSize = 0;
        fontStyle = 0;
    }
    // Taken after the fallback: a null font and the built-in font passed explicitly give the same
    // key.
    const InstanceID fontID = font != nullptr ? font->GetInstanceID() : 0;

    for (TextMeshGenerator2* generator : Cache())
    {
        // Widths are compared exactly, so wrap widths of 100 and 100.5 are two layouts. A caller
        // that does not care about the anchor takes whichever match comes first, and a miss for it
        // builds with anchor 0.
        if (generator->m_Font == fontID && (anchor == kAnyAnchor || generator->m_Anchor == anchor) &&
            generator->m_WrapWidth == wrapWidth && generator->m_TabWidth == tabWidth &&
            generator->m_Text.Equals(text) && generator->m_FontSize == fontSize && generator->m_FontStyle == fontStyle)
        {
            generator->m_LastUsed = CurrentFrameCount();
            return *generator;
        }
    }

    // Reached only when no generator matched, so a cached text does not log the warning again at
    // each lookup.
    if (overrideRequested)
        WarningString(kOverrideMessage);
    TextMeshGenerator2* generator = new TextMeshGenerator2(text, fontID, anchor == kAnyAnchor ? 0 : anchor, wrapWidth,
                                                           tabWidth, fontSize, fontStyle);
    // Built before it joins the cache: a dynamic font that resets its texture
    // while making glyphs flushes the cache, which must not take this one.
    generator->Build();
    Cache().push_back(generator);
    return *generator;
}

// The font is kept as an ID and resolved at each call, so a font destroyed since the build falls
// back to the built-in one instead of leaving a dangling pointer.
Font* TextMeshGenerator2::GetFont() const
{
    PPtr<Font> font;
    font.SetInstanceID(m_Font);
    if (Font* resolved = font)
        return resolved;
    return GetDefaultFont();
}

// Null once the mesh has been destroyed elsewhere; callers have to test it.
Mesh* TextMeshGenerator2::GetMesh() const
{
    return static_cast<Mesh*>(Object::IDToPointer(m_Mesh));
}

float TextMeshGenerator2::GetLineHeight(Font* font) const
{
    return font != nullptr ? std::floor(font->GetScaledLineSpacing(m_FontSize) + 0.5F) : 0.0F;
}

// Puts all four corners on one point for characters that draw nothing. Such slots get no indices,
// but keeping their vertices preserves the rule that slot n starts at vertex 4 * n.
void TextMeshGenerator2::SetDegenerateQuad(int slot, float x, float y)
{
    for (int corner = 0; corner < 4; ++corner)
    {
        Vector3f& position = *reinterpret_cast<Vector3f*>(m_Positions + std::size_t(4 * slot + corner) * m_Stride);
        position = Vector3f(x, y, 0.0F);
        // Zeros, so that the mesh holds no uninitialised bytes.
        *reinterpret_cast<Vector2f*>(m_UVs + std::size_t(4 * slot + corner) * m_Stride) = Vector2f(0.0F, 0.0F);
    }
}

// Cursor positions and vertices move together, or the cursor would part from its glyph. Both ends
// are included, and a range with last below first moves nothing.
void TextMeshGenerator2::MoveSlots(int first, int last, float dx, float dy)
{
    for (int slot = first; slot <= last; ++slot)
    {
        m_CursorPositions[slot].x += dx;
        m_CursorPositions[slot].y += dy;
        for (int corner = 0; corner < 4; ++corner)
        {
            Vector3f& position = *reinterpret_cast<Vector3f*>(m_Positions + std::size_t(4 * slot + corner) * m_Stride);
            position.x += dx;
            position.y += dy;
        }
    }
}

void TextMeshGenerator2::AlignSlots(int first, int last, float width)
{
    switch (m_Anchor % 3)
    {
    case 1:
        MoveSlots(first, last, Snap(-width * 0.5F), 0.0F);
        break;
    case 2:
        MoveSlots(first, last, -width, 0.0F);
        break;
    default:
        break;
    }
}

void TextMeshGenerator2::Build()
{
    Font* font = GetFont();
    const UInt16* text = m_Text.GetText();
    // Has to precede the glyph lookups below, which read the metrics and texture coordinates of
    // glyphs that must exist by then.
    if (font != nullptr)
        font->EnsureGlyphs(text, m_Text.GetLength(), m_FontSize, m_FontStyle);

    const int length = std::min(m_Text.GetLength(), kMaxLaidOutLength);
    m_LaidOutLength = length;
    // The extra slot holds the cursor position behind the last character.
    const int slots = length + 1;

    Mesh* mesh =
        static_cast<Mesh*>(ConstructObjectWithLabel<Mesh>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    Object::AllocateInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(kAfterLoadInstantiateOrCode);
    mesh->SetHideFlags(kTextMeshHideFlags);
    m_Mesh = mesh->GetInstanceID();
    mesh->ResizeVertices(UInt32(4 * slots), kTextMeshChannels);
    const VertexData& vertexData = mesh->GetVertexData();
    const StrideIterator<Vector3f> positions = vertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    m_Positions = positions.GetPointer();
    // This stride also steps through the texture coordinates, so both channels must share it.
    m_Stride = positions.GetStride();
    m_UVs = vertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0).GetPointer();

    m_CursorPositions.assign(std::size_t(slots), Vector2f(0.0F, 0.0F));
    UInt16 stackIndices[kStackIndexCapacity];
    // Six indices per character is the upper bound; spaces, tabs and newlines add none, and
    // indexCount tracks what is really used.
    TextIndexList indexList(stackIndices, std::size_t(6) * length);
    UInt16* indices = indexList.Get();
    int indexCount = 0;

    const float lineHeight = GetLineHeight(font);
    const bool wrapping = m_WrapWidth != 0.0F;
    const bool kerning = font != nullptr && !font->GetKerningValues().empty();

    // (x, y) is the pen, with y growing downwards. lineWidth leaves out trailing spaces, whose
    // width waits in pending. breakSlot is the first slot that would move to the next line, breakX
    // the width the current line would keep, resumeX the pen position where the moved part begins,
    // and wordWidth the advances since the last break point.
    float x = 0.0F;
    float y = 0.0F;
    int lineStart = 0;
    int breakSlot = 0;
    float lineWidth = 0.0F;
    float widest = 0.0F;
    float pending = 0.0F;
    float wordWidth = 0.0F;
    float breakX = 0.0F;
    float resumeX = 0.0F;

    for (int i = 0; i <= length; ++i)
    {
        m_CursorPositions[i] = Vector2f(x, y);
        const UInt16 code = i < length ? text[i] : 0;
        // The end of the text closes its line just as a newline does, so an empty text is still
        // one line high and "a", newline, "b" is two.
        if (i == length || code == kTextNewline)
        {
            SetDegenerateQuad(i, x, y);
            AlignSlots(lineStart, i, lineWidth);
            // Equal to the new lineStart, which marks a line without a break point so far.
            breakSlot = i + 1;
            widest = std::max(widest, lineWidth);
            y += lineHeight;
            lineStart = i + 1;
            x = 0.0F;
            pending = 0.0F;
            lineWidth = 0.0F;
        }
        else if (code == kTextSpace)
        {
            SetDegenerateQuad(i, x, y);
            // Only the first space of a run sets the break width. After a word 30 wide and two
            // spaces of 4, breakX is 30 and resumeX 38, so a break here aligns the line by 30 and
            // drops both spaces.
            if (pending == 0.0F)
                breakX = x;
            breakSlot = i + 1;
            // Spaces keep their fractional advance.
            const float advance = font != nullptr ? font->GetGlyphAdvance(kTextSpace, m_FontSize, m_FontStyle) : 0.0F;
            x += advance;
            pending += advance;
            resumeX = x;
            wordWidth = 0.0F;
        }
        else if (code == kTextTab)
        {
            if (pending == 0.0F)
                breakX = x;
            const float stop = NextTabStop(x, m_TabWidth);
            // A tab stop beyond the wrap width ends the line, and the next one starts one tab
            // width in.
            if (wrapping && stop > m_WrapWidth)
            {
                AlignSlots(lineStart, i - 1, lineWidth);
                SetDegenerateQuad(i, m_TabWidth, y + lineHeight);
                widest = std::max(widest, lineWidth);
                x = m_TabWidth;
                lineWidth = m_TabWidth;
                y += lineHeight;
                lineStart = i + 1;
                breakSlot = i + 1;
                pending = 0.0F;
            }
            else
            {
                x = stop;
                SetDegenerateQuad(i, x, y);
                // Unlike spaces, a tab counts towards the line width at once, together with any
                // spaces before it.
                lineWidth = x;
                pending = 0.0F;
                wordWidth = 0.0F;
                breakSlot = i + 1;
                resumeX = x;
            }
        }
        else
        {
            // A glyph; without a font a zero-size quad with advance 0.
            Rectf vert;
            Rectf uv;
            bool flipped = false;
            float advance = 0.0F;
            if (font != nullptr)
            {
                font->LookupGlyph(code, m_FontSize, m_FontStyle, vert, uv, flipped);
                vert = Rectf(Snap(vert.x), Snap(vert.y), Snap(vert.width), Snap(vert.height));
                advance = Snap(font->GetGlyphAdvance(code, m_FontSize, m_FontStyle));
            }
            float pairKerning = 0.0F;
            if (kerning && i > 0 && font->GetKerningPair(text[i - 1], code, pairKerning))
            {
                // Kerning is stored for the font's own size; a font without
                // one keeps the stored value rather than dividing by 0.
                if (m_FontSize != 0 && font->GetFontSize() != 0)
                    pairKerning = Snap(float(m_FontSize) * pairKerning / float(font->GetFontSize()));
                x += pairKerning;
            }

            const float left = x + vert.x;
            const float right = left + vert.width;
            // The pen's y grows downwards, so the glyph's vertical offset and height are
            // subtracted.
            const float top = y - vert.y;
            const float bottom = top - vert.height;
            const Vector3f corners[4] = {Vector3f(left, top, 0.0F), Vector3f(right, top, 0.0F),
                                         Vector3f(right, bottom, 0.0F), Vector3f(left, bottom, 0.0F)};
            Vector2f uvs[4] = {Vector2f(uv.x, uv.y + uv.height), Vector2f(uv.x + uv.width, uv.y + uv.height),
                               Vector2f(uv.x + uv.width, uv.y), Vector2f(uv.x, uv.y)};
            // Exchanging two opposite corners while the others stay swaps the texture axes, which
            // suits a glyph stored turned in the font texture.
            if (flipped)
                std::swap(uvs[0], uvs[2]);
            for (int corner = 0; corner < 4; ++corner)
            {
                const std::size_t vertex = std::size_t(4 * i + corner);
                *reinterpret_cast<Vector3f*>(m_Positions + vertex * m_Stride) = corners[corner];
                *reinterpret_cast<Vector2f*>(m_UVs + vertex * m_Stride) = uvs[corner];
            }
            // With four vertices per slot, 16-bit indices reach slot 16383 at most; the cap on the
            // laid-out length must keep glyphs within that.
            const UInt16 base = UInt16(4 * i);
            const UInt16 pattern[6] = {UInt16(base + 1), UInt16(base + 2), base,
                                       UInt16(base + 2), UInt16(base + 3), base};
            std::copy(pattern, pattern + 6, indices + indexCount);
            indexCount += 6;

            // The quad is already written, so a wrap moves it along with the rest of its word.
            // With wrap width 50, a word of 30, a space of 4 and glyphs of 8, the third glyph
            // would end at 58: the line closes at width 30, the slots move left by 34, and the pen
            // goes from 50 to 16 on the next line.
            if (wrapping && x + advance > m_WrapWidth)
            {
                if (breakSlot == lineStart)
                {
                    // No break point on this line: break before this glyph.
                    wordWidth = 0.0F;
                    breakSlot = i;
                    breakX = x;
                    resumeX = x;
                }
                AlignSlots(lineStart, breakSlot - 1, breakX);
                MoveSlots(breakSlot, i, -resumeX, lineHeight);
                widest = std::max(widest, breakX);
                lineStart = breakSlot;
                // The pen takes the same shift as the moved slots, so the following glyphs join on
                // directly.
                x -= resumeX;
                y += lineHeight;
                pending = 0.0F;
                lineWidth = wordWidth;
                resumeX = 0.0F;
            }
            x += advance;
            wordWidth += advance;
            // Waiting spaces join the line width now that a glyph follows them.
            lineWidth += pending + advance;
            pending = 0.0F;
        }
    }

    const float width = Snap(widest);
    float left = 0.0F;
    if (m_Anchor % 3 == 1)
        left = -Snap(widest * 0.5F);
    else if (m_Anchor % 3 == 2)
        left = -width;
    // In the same anchor-relative coordinates as the slots. The height is the number of lines
    // times the line height.
    m_Extent = Rectf(left, 0.0F, width, y);

    mesh->SetSubMeshIndices(indices, indexCount, 0, Mesh::kIndices16Bit);
    mesh->SetChannelsDirty(kTextMeshChannels, true);
    // These point into the mesh's vertex data and are meant for the build alone.
    m_Positions = nullptr;
    m_UVs = nullptr;
}

// Answers where the layout's origin lands in rect. The lines are already aligned around x = 0, so
// x needs no text width, while y needs the text height.
Vector2f TextMeshGenerator2::GetAnchorOffset(const Rectf& rect) const
{
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0F, 0.0F);
    const float height = m_Extent.height;
    Vector2f offset;
    switch (m_Anchor % 3)
    {
    case 0:
        offset.x = Snap(rect.x);
        break;
    case 1:
        offset.x = Snap(rect.x + rect.width / 2.0F);
        break;
    default:
        offset.x = Snap(rect.x + rect.width);
        break;
    }
    switch (m_Anchor / 3)
    {
    case 0:
        offset.y = Snap(rect.y);
        break;
    case 1:
        // Equal space above and below: for y 10, height 50 and text 30 high this is (10 + 60 - 30)
        // / 2 = 20, leaving 10 on both sides.
        offset.y = Snap((rect.y + (rect.y + rect.height) - height) / 2.0F);
        break;
    default:
        offset.y = Snap(rect.height + rect.y - height);
        break;
    }
    return offset;
}

Vector2f TextMeshGenerator2::GetCursorPixelPosition(const Rectf& rect, int index) const
{
    // Clamped to the laid-out text: the cursor array has no slot past it.
    index = std::clamp(index, 0, m_LaidOutLength);
    const Vector2f offset = GetAnchorOffset(rect);
    const Vector2f& slot = m_CursorPositions[std::size_t(index)];
    return Vector2f(offset.x + slot.x, offset.y + slot.y);
}

// Binary search over the cursor slots, which run down the lines and rightwards within a line. The
// line is settled first, then the nearest slot on it: with slots at 0, 8 and 16, x = 11 gives
// index 1 and x = 13 gives index 2.
int TextMeshGenerator2::GetCursorStringIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetAnchorOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    const float lineHeight = GetLineHeight(GetFont());
    const int last = m_LaidOutLength;
    int lo = 0;
    int hi = last;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& slot = m_CursorPositions[std::size_t(mid)];
        if (slot.y <= p.y - lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        if (p.y < slot.y)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = m_CursorPositions[std::size_t(mid < last ? mid + 1 : mid)];
        const float nextX = next.y == slot.y ? next.x : 10000.0F;
        if (p.x > (slot.x + nextX) / 2.0F)
        {
            lo = mid + 1;
            continue;
        }
        const Vector2f& previous = m_CursorPositions[std::size_t(mid > 0 ? mid - 1 : 0)];
        const float previousX = previous.y == slot.y ? previous.x : -10000.0F;
        if (p.x < (slot.x + previousX) / 2.0F)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // The search ran off one end: a point above the text gives 0, one below it the last index.
    return hi < 0 ? 0 : hi;
}

// Applies no offset of its own, so the caller's transform must already place the anchor point.
void TextMeshGenerator2::Draw(const ChannelBinding& binding)
{
    if (Mesh* mesh = GetMesh())
        DrawMeshSubset(binding, *mesh, 0);
    m_LastUsed = CurrentFrameCount();
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = CurrentFrameCount();
    std::vector<TextMeshGenerator2*>& cache = Cache();
    // Walks backwards, so erasing an entry does not shift those still to be visited.
    for (std::size_t index = cache.size(); index-- > 0;)
    {
        if (frame - cache[index]->m_LastUsed > kUnusedFramesKept)
        {
            delete cache[index];
            cache.erase(cache.begin() + std::ptrdiff_t(index));
        }
    }
}

void TextMeshGenerator2::Flush()
{
    // Taken out first: a mesh's destruction must not find a half-emptied
    // cache.
    std::vector<TextMeshGenerator2*> generators;
    generators.swap(Cache());
    for (TextMeshGenerator2* generator : generators)
        delete generator;
}

const std::vector<TextMeshGenerator2*>& TextMeshGenerator2::GetCache()
{
    return Cache();
}

// Until this has run, the player loop and the engine cannot reach the collection and the flush
// through these hooks.
void TextMeshGenerator2::InstallEngineSeams()
{
    GetPlayerLoopSeams().textMeshGarbageCollect = &TextMeshGenerator2::GarbageCollect;
    GetEngineSeams().flushTextMeshes = &TextMeshGenerator2::Flush;
}
