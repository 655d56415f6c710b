/*
 * Answers glyph quads, advances and kerning from tables derived from stored records, and for
 * dynamic fonts fills those tables at run time by rendering glyphs into one alpha texture.
 * AfterLoad builds the tables; a lookup then turns a code into a glyph index and reads either the
 * 256-slot table or the sorted list. EnsureGlyphs drives the dynamic path: it skips cached glyphs,
 * packs the others with PackGlyph, and when there is no room resets the texture and starts again.
 * Packed areas, free corners and the pack cursor must change together, because the cursor is an
 * iterator into the corner set.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Filters/Misc/GlyphRasterizer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

const char kBuiltinFontName[] = "Arial.ttf";

namespace
{
// Every message of the font names this source.
const char kFontSource[] = "Runtime/Filters/Misc/Font";
const char kOverrideMessage[] = "Font size and style overrides are only supported for dynamic fonts.";
const char kTextureTooLargeMessage[] =
    "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single texture. Try "
    "using less text or a smaller font size.";
// The text mesh class, which this engine does not build.
const ClassID kTextMeshClassID = 102;
// Scratch images below this many bytes (with 15 bytes of alignment slack)
// stay on the stack.
const std::size_t kStackImageBytes = 2000;

void LogFontError(const char* message, int line, InstanceID instanceID = 0)
{
    LogMessage(message, 0, kFontSource, line, kLogEngineError, instanceID, 0);
}

// One temporary image of one call: on the stack below kStackImageBytes, else
// under the font's temporary label.
class ScratchImage
{
public:
    // The bytes start out uninitialised, so callers fill them before reading. With the 15 bytes of
    // slack, 1984 bytes stay on the stack and 1985 go to the heap.
    explicit ScratchImage(std::size_t bytes)
    {
        m_Data = m_Stack;
        if (bytes + 15 >= kStackImageBytes)
            m_Data = static_cast<UInt8*>(ORVEX_MALLOC(kMemFontTemp, bytes));
    }
    ~ScratchImage()
    {
        // The pointer itself records who owns the memory: anything other than m_Stack came from
        // the allocator.
        if (m_Data != m_Stack)
            ORVEX_FREE(kMemFontTemp, m_Data);
    }
    // A copied m_Data would point into the other object's stack array, or be freed twice.
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;

    UInt8* Get() const { return m_Data; }

private:
    UInt8 m_Stack[kStackImageBytes];
    UInt8* m_Data;
};

// Strict order by index, then size, then style. StoreGlyph inserts by it and FindInGlyphList
// searches by it, so both must use the same order or the binary search misses records.
bool GlyphKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

// The record of index, size and style in a glyph list sorted by GlyphKeyLess;
// null when the list has none.
CharacterInfo* FindInGlyphList(Font::CharacterInfos& list, UInt32 index, int size, int style)
{
    // The comparator reads just index, size and style, so the remaining fields can keep their
    // defaults.
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    Font::CharacterInfos::iterator found = std::lower_bound(list.begin(), list.end(), key, &GlyphKeyLess);
    // lower_bound gives the first record not less than the key; if the key is not less than that
    // record either, the two are equal.
    if (found == list.end() || GlyphKeyLess(key, *found))
        return nullptr;
    return &*found;
}

// The low eight bits of a code as a signed byte.
int SignedLowByte(unsigned code)
{
    // 0xE9 is 233 and becomes -23, so codes with bit 7 set sort before the ASCII ones.
    return int(SInt8(UInt8(code & 0xFFU)));
}

// The kerning table's order: the first codes' low bytes as signed bytes,
// then the second codes' likewise.
bool KerningKeyLess(const FontKerningValues::key_type& a, const FontKerningValues::key_type& b)
{
    const int firstA = SignedLowByte(a.first);
    const int firstB = SignedLowByte(b.first);
    if (firstA != firstB)
        return firstA < firstB;
    return SignedLowByte(a.second) < SignedLowByte(b.second);
}
} // namespace

bool FontKerningValues::Find(UInt16 first, UInt16 second, float& offset) const
{
    const key_type key(first, second);
    Storage::const_iterator found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                                     [](const value_type& entry, const key_type& wanted)
                                                     { return KerningKeyLess(entry.first, wanted); });
    // Equal here means equal low bytes: a search for (0x0141, 0x0056) matches an entry stored as
    // (0x0041, 0x0056). On a miss, offset keeps the caller's value.
    if (found == m_Entries.end() || KerningKeyLess(key, found->first))
        return false;
    offset = found->second;
    return true;
}

bool Font::CornerLess::operator()(const Corner& a, const Corner& b) const
{
    // The sums are widened so that large coordinates cannot overflow. Corners (0, 9) and (4, 5)
    // both sum to 9, and the smaller x puts (0, 9) first; two corners tie completely only when
    // they are identical, so the set drops just true duplicates.
    const long long sumA = (long long)a.x + a.y;
    const long long sumB = (long long)b.x + b.y;
    if (sumA != sumB)
        return sumA < sumB;
    return a.x < b.x;
}

Font::Font(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // CommonCaseGlyph indexes this table without checking its size, so all 256 slots have to exist
    // before the first lookup.
    m_GlyphTable.resize(kGlyphTableSize);
    // With no corners the cursor is the end iterator, and PackGlyph finds no room until
    // ResetGlyphTexture has put in the first corner.
    m_PackCursor = m_FreeCorners.end();
    GetGlyphRasterizer().Attach(*this);
}

Font::~Font()
{
    GetGlyphRasterizer().Detach(*this);
}

void Font::Reset()
{
    Super::Reset();
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0F;
    m_LineSpacing = 0.1F;
    m_ConvertCase = 0;
}

void Font::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Both rebuilds depend on loaded fields: the kerning keys subtract m_AsciiStartOffset, and the
    // glyph tables come from m_CharacterRects.
    RebuildPerCharacterKerning();
    RebuildGlyphTables();
    if (IsDynamicFont())
    {
        if (m_FontNames.empty())
        {
            LogFontError("Font does not contain font names!", __LINE__);
            m_FontNames.push_back("Arial");
        }
        GetGlyphRasterizer().Setup(*this);
        // For a dynamic font this drops the records tabulated just above and clears the texture at
        // the current packing size, so its glyphs start from nothing.
        ResetGlyphTexture();
    }
    if ((mode & kAfterLoadFromDisk) == 0)
        RebuildAllTextMeshes();
}

void Font::RebuildPerCharacterKerning()
{
    m_PerCharacterKerningTable.clear();
    m_PerCharacterKerningTable.reserve(m_PerCharacterKerning.size());
    // Keys use the same unsigned subtraction as ToGlyphIndex, so they compare directly with glyph
    // indices: with start offset 32, an entry for code 65 is filed under 33.
    for (const PerCharacterKerning& entry : m_PerCharacterKerning)
        m_PerCharacterKerningTable.emplace_back(UInt32(entry.first) - UInt32(m_AsciiStartOffset), entry.second);
    // Stable, so that of duplicate indices the first pair stays first and is
    // the one kept.
    std::stable_sort(m_PerCharacterKerningTable.begin(), m_PerCharacterKerningTable.end(),
                     [](const std::pair<UInt32, float>& a, const std::pair<UInt32, float>& b)
                     { return a.first < b.first; });
    // std::unique removes just neighbouring duplicates, so it relies on the sort above;
    // GetGlyphAdvanceGeneral's binary search relies on that sort too.
    m_PerCharacterKerningTable.erase(std::unique(m_PerCharacterKerningTable.begin(), m_PerCharacterKerningTable.end(),
                                                 [](const std::pair<UInt32, float>& a,
                                                    const std::pair<UInt32, float>& b) { return a.first == b.first; }),
                                     m_PerCharacterKerningTable.end());
}

void Font::RebuildGlyphTables()
{
    // Slots start as default records with zero rectangles and zero width, which is what a lookup
    // answers for a character the font lacks.
    m_GlyphTable.assign(kGlyphTableSize, CharacterInfo());
    m_GlyphList.clear();
    for (std::size_t position = 0; position < m_CharacterRects.size(); ++position)
    {
        CharacterInfo& info = m_CharacterRects[position];
        if (info.index == 0xFFFFFFFFU)
            info.index = UInt32(position);
        StoreGlyph(info);
    }
}

void Font::StoreGlyph(const CharacterInfo& info)
{
    if (info.index < UInt32(kGlyphTableSize) && info.size == 0 && info.style == 0)
    {
        // A later record for the same slot replaces the earlier one, whereas in the sorted list
        // below the first record with a key stays.
        m_GlyphTable[info.index] = info;
        return;
    }
    CharacterInfos::iterator place = std::lower_bound(m_GlyphList.begin(), m_GlyphList.end(), info, &GlyphKeyLess);
    if (place != m_GlyphList.end() && !GlyphKeyLess(info, *place))
        return;
    // Inserting at the lower bound keeps the list sorted for binary search. It may also move the
    // records, so a pointer from FindGlyph or FindGlyphRecord must not be held across a call that
    // stores glyphs.
    m_GlyphList.insert(place, info);
}

UInt32 Font::ToGlyphIndex(unsigned code) const
{
    // Case conversion looks at the low eight bits alone; without it the whole code is kept. With
    // upper-casing and start offset 32, 'a' (97) becomes 'A' (65) and index 33. A code below the
    // offset wraps to a huge unsigned value, which fails the range check against 256 instead of
    // indexing before the table.
    int converted = int(code);
    if (m_ConvertCase == 1)
        converted = int(SInt8(ToUpperChar(char(SignedLowByte(code)))));
    else if (m_ConvertCase == 2)
        converted = int(SInt8(ToLowerChar(char(SignedLowByte(code)))));
    return UInt32(converted) - UInt32(m_AsciiStartOffset);
}

void Font::ApplySizeAndStyleRule(int& size, int& style) const
{
    // The font's own size has to become 0 before the check below: a table font of size 16 asked
    // for size 16 is then served normally, without a logged error.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamicFont() && (size != 0 || style != 0))
    {
        LogFontError(kOverrideMessage, __LINE__);
        size = 0;
        style = 0;
    }
}

CharacterInfo* Font::FindGlyph(UInt32 index, int size, int style)
{
    // The slot is returned even when no glyph was stored in it, so for this case the result is not
    // null and an absent glyph shows as zero rectangles and zero width. IsGlyphCached tests the
    // width for that reason.
    if (index < UInt32(kGlyphTableSize) && size == 0 && style == 0)
        return &m_GlyphTable[index];
    return FindInGlyphList(m_GlyphList, index, size, style);
}

void Font::LookupGlyphGeneral(unsigned code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    const UInt32 index = ToGlyphIndex(code);
    flipped = false;
    if (m_GridFont)
    {
        // A grid without columns has no cells (an integer division by 0).
        if (m_FontCountX == 0)
        {
            vert = Rectf();
            uv = Rectf();
            return;
        }
        // A grid glyph is one unit square hanging down from the pen's line, whatever the cell's
        // size in texels; GetGridPixelScale supplies the texel scale.
        vert = Rectf(0.0F, 0.0F, 1.0F, -1.0F);
        const SInt16 column = SInt16(index % UInt32(m_FontCountX));
        const SInt16 row = SInt16(index / UInt32(m_FontCountX));
        const float cellWidth = 1.0F / float(m_FontCountX);
        const float cellHeight = 1.0F / float(m_FontCountY);
        // Rows count from the top of the image while v grows upwards. In a 16 x 16 grid with
        // offset 0, code 65 is column 1, row 4; top is 1 - 4 * 0.0625 = 0.75, and uv becomes
        // (0.0625, 0.6875, 0.0625, 0.0625).
        const float top = 1.0F - float(row) * cellHeight;
        uv = Rectf(float(column) * cellWidth, top - cellHeight, cellWidth, cellHeight);
        return;
    }
    ApplySizeAndStyleRule(size, style);
    if (const CharacterInfo* info = FindGlyph(index, size, style))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    vert = Rectf();
    uv = Rectf();
}

float Font::GetGlyphAdvanceGeneral(unsigned code, int size, int style)
{
    const UInt32 index = ToGlyphIndex(code);
    if (m_GridFont)
    {
        FontVector<std::pair<UInt32, float>>::const_iterator found =
            std::lower_bound(m_PerCharacterKerningTable.begin(), m_PerCharacterKerningTable.end(), index,
                             [](const std::pair<UInt32, float>& entry, UInt32 wanted) { return entry.first < wanted; });
        if (found != m_PerCharacterKerningTable.end() && found->first == index)
            return found->second * m_Kerning;
        // A character without its own entry advances by one whole cell, scaled by m_Kerning.
        return m_Kerning;
    }
    ApplySizeAndStyleRule(size, style);
    if (const CharacterInfo* info = FindGlyph(index, size, style))
        return info->width * m_Kerning;
    return 0.0F;
}

float Font::GetTabAdvance()
{
    return GetGlyphAdvance(m_GridFont ? 9 : 32, 0, 0);
}

float Font::GetScaledLineSpacing(int size) const
{
    // Size 0 stands for the font's own size and needs no scaling, and a font size of 0 would be a
    // division by zero. Otherwise spacing scales linearly: 10 at font size 16 becomes 20 at size
    // 32.
    if (size == 0 || m_FontSize == 0)
        return m_LineSpacing;
    return float(size) * m_LineSpacing / float(m_FontSize);
}

Texture* Font::GetTexture() const
{
    return m_Texture;
}

Orvex::Material* Font::GetMaterial() const
{
    return m_DefaultMaterial;
}

float Font::GetGridPixelScale()
{
    if (!m_GridFont)
        return 1.0F;
    Texture* texture = m_Texture;
    if (texture == nullptr)
    {
        // Without a texture of its own the font falls back to its material's main texture.
        if (Orvex::Material* material = m_DefaultMaterial)
        {
            static const FastPropertyName mainTexture("_MainTex");
            texture = material->GetTexture(mainTexture);
        }
    }
    if (texture == nullptr)
    {
        LogFontError("Unable to find texture for font", __LINE__, GetInstanceID());
        return 1.0F;
    }
    // A grid without columns has no cell width (an integer division by 0).
    if (m_FontCountX == 0)
        return 1.0F;
    // The division is in whole texels: 256 texels over 16 columns give 16 per cell and a scale of
    // 0.0625.
    const long long cellWidth = (long long)texture->GetDataWidth() / (long long)m_FontCountX;
    return 1.0F / float(cellWidth);
}

bool Font::IsGlyphCached(unsigned code, int size, int style)
{
    const UInt32 index = ToGlyphIndex(code);
    if (m_GridFont)
        return index < UInt32(m_FontCountX) * UInt32(m_FontCountY);
    ApplySizeAndStyleRule(size, style);
    // A glyph-table record counts only when it has an advance; failing that,
    // the glyph list is searched.
    CharacterInfo* info = nullptr;
    // An unfilled slot has width 0 and so does not count as cached. StoreGlyph keeps such keys out
    // of the list, so the search that follows then finds nothing.
    if (index < UInt32(kGlyphTableSize) && size == 0 && style == 0 && m_GlyphTable[index].width != 0.0F)
        info = &m_GlyphTable[index];
    else
        info = FindInGlyphList(m_GlyphList, index, size, style);
    if (info == nullptr)
        return false;
    // Asking also marks the glyph as used: EnsureGlyphs carries the records stamped with the
    // current frame over into a fresh texture.
    info->lastUsedInFrame = GetRenderedFrameCount();
    return true;
}

bool Font::GetKerningPair(unsigned first, unsigned second, float& offset) const
{
    return m_KerningValues.Find(UInt16(first), UInt16(second), offset);
}

void Font::WriteTexturePixels(Texture2D& texture, const UInt8* pixels, int x, int y, int width, int height)
{
    UInt8* image = texture.GetRawImageData();
    // The row offsets below assume one byte per texel and rows of m_TexWidth, so an image of
    // another format or size is left untouched. The rectangle itself is not checked; callers pass
    // one that lies inside the texture.
    if (image == nullptr || texture.GetTextureFormat() != kTexFormatAlpha8 || texture.GetDataWidth() != m_TexWidth ||
        texture.GetDataHeight() != m_TexHeight)
        return;
    for (int row = 0; row < height; ++row)
    {
        UInt8* destination = image + std::size_t(y + row) * std::size_t(m_TexWidth) + std::size_t(x);
        // Source rows are width bytes long with no gap, which is why PackGlyph removes the
        // bitmap's pitch first. Null pixels clear the rectangle.
        if (pixels != nullptr)
            std::memcpy(destination, pixels + std::size_t(row) * std::size_t(width), std::size_t(width));
        else
            std::memset(destination, 0, std::size_t(width));
    }
}

bool Font::ResetGlyphTexture()
{
    // Records and tables are emptied ahead of the checks, so the font has no glyphs left even when
    // this returns false.
    m_CharacterRects.clear();
    RebuildGlyphTables();
    // This limit ends the growth in EnsureGlyphs: from 4096 x 4096 the height doubles to 8192,
    // which is rejected here and set back to 4096.
    if (m_TexWidth > kMaxDynamicTextureSize || m_TexHeight > kMaxDynamicTextureSize)
    {
        LogFontError(kTextureTooLargeMessage, __LINE__);
        m_TexWidth = kMaxDynamicTextureSize;
        m_TexHeight = kMaxDynamicTextureSize;
        return false;
    }
    Texture2D* texture = ObjectAsClass<Texture2D>(static_cast<Texture*>(m_Texture));
    if (texture == nullptr)
        return false;
    // The pixels are the font's own: a device reload leaves them alone.
    texture->SetIsUnreloadable(true);
    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight)
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        // The first upload sends the new image: never uninitialised memory.
        if (UInt8* image = texture->GetRawImageData())
            std::memset(image, 0, std::size_t(m_TexWidth) * std::size_t(m_TexHeight));
        texture->UpdateImageData();
    }

    const std::size_t bytes = std::size_t(m_TexWidth) * std::size_t(m_TexHeight);
    ScratchImage zeros(bytes);
    std::memset(zeros.Get(), 0, bytes);
    // No colour-space argument: the device's partial upload takes none, and
    // an alpha-only image has no colour to convert.
    GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.Get(), int(bytes), 0, 0, 0, m_TexWidth,
                                          m_TexHeight, kTexFormatAlpha8);
    WriteTexturePixels(*texture, nullptr, 0, 0, m_TexWidth, m_TexHeight);

    m_PackedAreas.clear();
    m_FreeCorners.clear();
    m_FreeCorners.insert(Corner{0, 0});
    // Clearing the set invalidated the old cursor, so it has to be set again before PackGlyph uses
    // it. The one corner at (0, 0) is where the next glyph goes.
    m_PackCursor = m_FreeCorners.begin();
    RunEngineStep(GetEngineSeams().flushTextMeshes);
    return true;
}

bool Font::AreaFits(const PackedArea& area) const
{
    // The area includes the padding, so a 10-texel-wide glyph with padding 1 needs 11 texels up to
    // the texture's edge.
    if (area.x < 0 || area.y < 0 || (long long)area.x + area.width > m_TexWidth ||
        (long long)area.y + area.height > m_TexHeight)
        return false;
    for (const PackedArea& placed : m_PackedAreas)
    {
        // Areas are half-open, so touching edges do not overlap: beside one placed at x 0 with
        // width 11, another may begin at x 11.
        if (area.x < placed.x + placed.width && placed.x < area.x + area.width && area.y < placed.y + placed.height &&
            placed.y < area.y + area.height)
            return false;
    }
    return true;
}

// Renders one glyph, brings its bitmap into tight rows no wider than tall, finds a place, uploads
// it and stores the record. It returns false just when no corner has room, and then no record is
// added; a glyph without a bitmap still gets one, with zero advance.
bool Font::PackGlyph(unsigned code, int size, int style)
{
    int width = 0;
    int height = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0.0F;
    const UInt8* bitmap = GetGlyphRasterizer().RenderGlyph(*this, width, height, pitch, vert, advance, code, size,
                                                           unsigned(style) | m_DefaultStyle);
    // A bitmap whose sizes cannot describe an image counts as none.
    if (bitmap != nullptr && (width <= 0 || height <= 0 || pitch < width))
        bitmap = nullptr;
    if (bitmap == nullptr)
    {
        width = 0;
        height = 0;
        advance = 0.0F;
    }

    bool flipped = false;
    ScratchImage tight(bitmap != nullptr ? std::size_t(width) * std::size_t(height) : 0);
    const UInt8* pixels = bitmap;
    if (bitmap != nullptr && width > height)
    {
        // Wider than tall: reflected across the anti-diagonal, so that packed
        // glyphs are never wider than tall.
        UInt8* out = tight.Get();
        // For an image 3 wide and 2 high, the first source byte goes to (3 - 1 - 0) * 2 + (2 - 1 -
        // 0) = 5, the last place, and the last source byte goes to place 0.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                out[std::size_t(width - 1 - column) * std::size_t(height) + std::size_t(height - 1 - row)] =
                    bitmap[std::size_t(row) * std::size_t(pitch) + std::size_t(column)];
        // From here on width and height describe the stored image, while vert still describes the
        // upright quad; the flipped flag tells users of the record about the difference.
        std::swap(width, height);
        flipped = true;
        pixels = out;
    }
    else if (bitmap != nullptr && pitch > width)
    {
        UInt8* out = tight.Get();
        for (int row = 0; row < height; ++row)
            std::memcpy(out + std::size_t(row) * std::size_t(width), bitmap + std::size_t(row) * std::size_t(pitch),
                        std::size_t(width));
        pixels = out;
    }

    // Room: the first corner from the cursor on where the padded area fits,
    // once more from the first corner when the cursor was not there.
    PackedArea area{0, 0, width + m_Padding, height + m_Padding};
    CornerSet::iterator used = m_FreeCorners.end();
    for (int attempt = 0; attempt < 2 && used == m_FreeCorners.end(); ++attempt)
    {
        for (CornerSet::iterator corner = m_PackCursor; corner != m_FreeCorners.end(); ++corner)
        {
            area.x = corner->x;
            area.y = corner->y;
            if (AreaFits(area))
            {
                used = corner;
                break;
            }
        }
        // Stops once a corner is found, or when the pass already began at the first corner and a
        // second one would repeat it.
        if (used != m_FreeCorners.end() || m_PackCursor == m_FreeCorners.begin())
            break;
        m_PackCursor = m_FreeCorners.begin();
    }
    if (used == m_FreeCorners.end())
        return false;

    // Slide left, then up, while the area still fits; never onto column or
    // row 0, where only the first corner lies.
    for (PackedArea moved = area; moved.x - 1 > 0;)
    {
        --moved.x;
        if (!AreaFits(moved))
            break;
        area = moved;
    }
    for (PackedArea moved = area; moved.y - 1 > 0;)
    {
        --moved.y;
        if (!AreaFits(moved))
            break;
        area = moved;
    }

    if (pixels != nullptr)
    {
        Texture2D* texture = ObjectAsClass<Texture2D>(static_cast<Texture*>(m_Texture));
        if (texture != nullptr)
        {
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, width * height, 0, area.x, area.y,
                                                  width, height, kTexFormatAlpha8);
            WriteTexturePixels(*texture, pixels, area.x, area.y, width, height);
        }
        // A glyph without pixels skips this block, so it takes no space and uses up no corner.
        m_PackedAreas.push_back(area);
        // The successor is taken before the erase, since erasing invalidates the used iterator;
        // other iterators of a std::set survive erasing and inserting. After the first glyph the
        // cursor is the end, and the next call goes back to the first corner.
        m_PackCursor = std::next(used);
        m_FreeCorners.erase(used);
        // The new corners are right of and below the area in its final, slid position: one placed
        // at (0, 0) with size 11 x 13 adds (11, 0) and (0, 13).
        m_FreeCorners.insert(Corner{area.x + area.width, area.y});
        m_FreeCorners.insert(Corner{area.x, area.y + area.height});
    }

    CharacterInfo info;
    // This matches ToGlyphIndex for a dynamic font, whose m_ConvertCase value selects no case
    // conversion.
    info.index = UInt32(code) - UInt32(m_AsciiStartOffset);
    // The rectangle starts at the image's last row edge and has a negative height. An 8 x 10 image
    // at (16, 32) in a 256 x 256 texture gives (0.0625, 0.1640625, 0.03125, -0.0390625), without
    // the padding.
    info.uv = Rectf(float(area.x) / float(m_TexWidth), float(height + area.y) / float(m_TexHeight),
                    float(width) / float(m_TexWidth), -float(height) / float(m_TexHeight));
    info.vert = vert;
    info.width = advance;
    // Stored under the same rule as ApplySizeAndStyleRule, or a lookup at the font's own size
    // would miss the record.
    info.size = size == m_FontSize ? 0 : size;
    // The requested style, without the default bits added for rendering, because lookups search by
    // the requested one.
    info.style = style;
    info.lastUsedInFrame = GetRenderedFrameCount();
    info.flipped = flipped;
    AddGlyph(info);
    return true;
}

void Font::AddGlyph(const CharacterInfo& info)
{
    // Both places are needed: lookups read the tables, while EnsureGlyphs scans this list for
    // glyphs to carry over and RebuildGlyphTables refills the tables from it.
    m_CharacterRects.push_back(info);
    StoreGlyph(info);
}

// Works through the characters until all are cached or packed, restarting after each reset.
// Characters the rasterizer lacks are skipped and do not cause failure; false means that a reset
// failed, for example because the texture would exceed its size limit.
bool Font::EnsureGlyphs(const UInt16* codes, int count, int size, int style)
{
    if (!IsDynamicFont())
        return true;
    if (GetTexture() == nullptr && !ResetGlyphTexture())
        return false;

    struct Request
    {
        unsigned code;
        int size;
        int style;
    };
    FontVector<Request> requests;
    bool rebuilt = false;
    std::size_t total = count > 0 ? std::size_t(count) : 0;
    GlyphRasterizer& rasterizer = GetGlyphRasterizer();
    for (std::size_t position = 0; position < total; ++position)
    {
        const Request request = rebuilt ? requests[position] : Request{codes[position], size, style};
        if (!rasterizer.HasGlyph(*this, request.code) || IsGlyphCached(request.code, request.size, request.style))
            continue;
        if (PackGlyph(request.code, request.size, request.style))
            continue;
        // The first shortage keeps the texture size and just drops glyphs not needed now; later
        // ones double the smaller side, or the height when both are equal: 256 x 256, then 256 x
        // 512, then 512 x 512.
        if (!rebuilt)
        {
            // The glyphs asked for, then those used in this frame: all of them
            // go into the fresh texture.
            const int stamp = GetRenderedFrameCount();
            for (std::size_t index = 0; index < total; ++index)
                requests.push_back(Request{codes[index], size, style});
            // This has to run before ResetGlyphTexture, which empties the list being read. Adding
            // the start offset back turns an index into its character code.
            for (const CharacterInfo& info : m_CharacterRects)
            {
                if (info.lastUsedInFrame == stamp)
                    requests.push_back(Request{info.index + UInt32(m_AsciiStartOffset), info.size, info.style});
            }
            rebuilt = true;
            total = requests.size();
        }
        else if (m_TexWidth < m_TexHeight)
            m_TexWidth *= 2;
        else
            m_TexHeight *= 2;
        if (!ResetGlyphTexture())
            return false;
        // From the first request again (the loop's increment makes it 0).
        position = std::size_t(-1);
    }
    // The reset moved or dropped earlier glyphs, so texture rectangles read before this call may
    // no longer match the image.
    if (rebuilt)
    {
        requests.clear();
        RebuildAllTextMeshes();
    }
    return true;
}

void Font::RegisterClass()
{
    RegisterDerivedClass<Font>([](MemLabel label, ObjectCreationMode mode) -> Object*
                               { return ConstructObjectWithLabel<Font>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(Font)

void RebuildAllTextMeshes()
{
    std::vector<Object*> textMeshes;
    Object::FindAllDerivedObjectPointers(kTextMeshClassID, &textMeshes, false);
    // No class of this engine derives from it: there is nothing to rebuild.
}

Font* GetBuiltinFont(PPtr<Font>& kept)
{
    if (Font* font = kept)
        return font;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // Before start-up filled the resource table nothing can be served.
    if (resources.GetResources().empty())
        return nullptr;
    Font* font = ObjectAsClass<Font>(resources.GetResource(kClassIDFont, kBuiltinFontName));
    // A null result is kept as well; the next call then finds no font in the reference and asks
    // the resources again.
    kept = font;
    return font;
}
