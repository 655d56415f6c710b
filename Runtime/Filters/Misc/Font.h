#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class Texture;
class Texture2D;
namespace Orvex
{
class Material;
}

// One glyph record. index, uv, vert and width are stored; size, style, the
// use stamp and flipped live in memory only.
struct CharacterInfo
{
    // Character code minus the font's start offset; all bits set: unset.
    UInt32 index = 0xFFFFFFFFU;
    // Image rectangle in texture coordinates.
    Rectf uv;
    // Quad relative to the pen in font units; a negative height hangs the
    // quad down from the pen's line.
    Rectf vert;
    // Advance in font units.
    float width = 0.0F;
    // 0 is the font's own size.
    int size = 0;
    int style = 0;
    // The rendered-frame count of the frame that last used the glyph.
    int lastUsedInFrame = 0;
    // The image is stored reflected across its anti-diagonal.
    bool flipped = false;

    DECLARE_SERIALIZE(CharacterInfo)
};

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
}

// The stored pair-kerning table: ((first code, second code), offset) entries
// in the order they were read. It is searched by binary search under a
// comparator on the low eight bits of each code taken as a signed byte, and
// never re-sorted, so a table stored in another order misses the pairs the
// search skips. Serialized as a "map".
class FontKerningValues
{
public:
    typedef std::pair<UInt16, UInt16> key_type;
    typedef float mapped_type;
    typedef std::pair<key_type, float> value_type;
    typedef std::vector<value_type, STLAllocator<value_type, kMemFont>> Storage;
    typedef Storage::iterator iterator;
    typedef Storage::const_iterator const_iterator;

    // Appends: the table keeps the order it is given.
    void insert(const value_type& entry) { m_Entries.push_back(entry); }
    void clear() { m_Entries.clear(); }
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }

    // The offset of the pair (first, second): false when the search does not
    // find it.
    bool Find(UInt16 first, UInt16 second, float& offset) const;

private:
    Storage m_Entries;
};

// A bitmap font: for a character code, a size and a style it answers where
// the glyph's quad lies relative to the pen, where its image lies in the font
// texture, and how far the pen advances. A grid font's texture is a grid of
// equal cells; a table font has glyph records made by the asset pipeline; a
// dynamic font renders glyphs on demand through the glyph rasterizer and packs
// them into its texture. Main thread only.
class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, kClassIDFont, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // m_ConvertCase of a dynamic font.
    static constexpr int kDynamicFont = -2;
    // The glyph table's slots: glyph indices 0-255 at size 0 and style 0.
    static constexpr int kGlyphTableSize = 256;
    // The largest side of a dynamic font's texture.
    static constexpr int kMaxDynamicTextureSize = 4096;

    template <class T> using FontVector = std::vector<T, STLAllocator<T, kMemFont>>;
    typedef FontVector<CharacterInfo> CharacterInfos;
    typedef std::pair<int, float> PerCharacterKerning;

    // The packing state's placed areas, in texels.
    struct PackedArea
    {
        int x;
        int y;
        int width;
        int height;
    };
    // A free corner of the packing state.
    struct Corner
    {
        int x;
        int y;
    };
    // Ordered by x + y, ties by the smaller x.
    struct CornerLess
    {
        bool operator()(const Corner& a, const Corner& b) const;
    };
    typedef std::set<Corner, CornerLess, STLAllocator<Corner, kMemFont>> CornerSet;

    // A grid font without texture; attaches the rasterizer.
    Font(MemLabel label, ObjectCreationMode mode);
    // Detaches the rasterizer first.
    ~Font() override;

    // The tables from the stored fields; a dynamic font's setup; text meshes
    // rebuilt unless mode says the font was loaded from a file.
    void AfterLoad(AfterLoadMode mode) override;
    // A 16 x 16 grid font without offset, kerning 1, line spacing 0.1.
    void Reset() override;

    // Glyph geometry of a character code (a UTF-16 code unit). A glyph the
    // font lacks answers zero rectangles. A size equal to the font's own
    // counts as 0; on a table font another size or a style is logged and
    // dropped (grid fonts ignore both). The common case, a glyph-table slot
    // at size 0 and style 0, is one array read.
    void LookupGlyph(unsigned code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
    {
        if (const CharacterInfo* info = CommonCaseGlyph(code, size, style))
        {
            vert = info->vert;
            uv = info->uv;
            flipped = info->flipped;
            return;
        }
        LookupGlyphGeneral(code, size, style, vert, uv, flipped);
    }
    // The advance, m_Kerning included; 0 for a glyph the font lacks.
    float GetGlyphAdvance(unsigned code, int size, int style)
    {
        if (const CharacterInfo* info = CommonCaseGlyph(code, size, style))
            return info->width * m_Kerning;
        return GetGlyphAdvanceGeneral(code, size, style);
    }
    // The advance of code 9 for a grid font, of code 32 for any other.
    float GetTabAdvance();
    float GetScaledLineSpacing(int size) const;
    // 1.0 for a non-grid font; else 1 / the texture's width per grid column.
    float GetGridPixelScale();
    // Whether the glyph is available; a found record gets the current use
    // stamp.
    bool IsGlyphCached(unsigned code, int size, int style);
    // Makes every given character available (dynamic fonts; true at once for
    // others).
    bool EnsureGlyphs(const UInt16* codes, int count, int size, int style);
    // A dynamic font's texture cleared and its glyphs dropped.
    bool ResetGlyphTexture();
    // Packs one glyph into the texture (dynamic fonts).
    bool PackGlyph(unsigned code, int size, int style);
    // Appends the record to m_CharacterRects and stores it.
    void AddGlyph(const CharacterInfo& info);
    // Into the glyph table (index <= 255, size 0, style 0) or the sorted
    // glyph list (kept when its key is there already).
    void StoreGlyph(const CharacterInfo& info);
    // The glyph table and list from m_CharacterRects (index -1 records take
    // their list position, written back).
    void RebuildGlyphTables();
    // The glyph index of a character code, case-converted as m_ConvertCase
    // says; compare it as unsigned.
    UInt32 ToGlyphIndex(unsigned code) const;
    // The stored record of (index, size, style) as lookups find it; null
    // when there is none.
    const CharacterInfo* FindGlyphRecord(UInt32 index, int size, int style) { return FindGlyph(index, size, style); }
    // The stored pair kerning of (first, second); false when not found.
    bool GetKerningPair(unsigned first, unsigned second, float& offset) const;

    bool IsGridFont() const { return m_GridFont; }
    void SetGridFont(bool grid) { m_GridFont = grid; }
    bool IsDynamicFont() const { return m_ConvertCase == kDynamicFont; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetFontCountX() const { return m_FontCountX; }
    int GetFontCountY() const { return m_FontCountY; }
    void SetFontCount(int columns, int rows)
    {
        m_FontCountX = columns;
        m_FontCountY = rows;
    }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    UInt32 GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(UInt32 style) { m_DefaultStyle = style; }

    PPtr<Texture> GetTexturePPtr() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    Texture* GetTexture() const;
    PPtr<Orvex::Material> GetMaterialPPtr() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Orvex::Material> material) { m_DefaultMaterial = material; }
    Orvex::Material* GetMaterial() const;

    // The stored fields, for building and inspecting fonts; AfterLoad makes
    // the tables from them.
    CharacterInfos& GetCharacterRects() { return m_CharacterRects; }
    FontVector<PerCharacterKerning>& GetPerCharacterKerning() { return m_PerCharacterKerning; }
    FontKerningValues& GetKerningValues() { return m_KerningValues; }
    const FontKerningValues& GetKerningValues() const { return m_KerningValues; }
    FontVector<std::string>& GetFontNames() { return m_FontNames; }
    FontVector<char>& GetFontData() { return m_FontData; }

    // The dynamic font's packing state.
    int GetTexWidth() const { return m_TexWidth; }
    int GetTexHeight() const { return m_TexHeight; }
    void SetTexSize(int width, int height)
    {
        m_TexWidth = width;
        m_TexHeight = height;
    }
    const FontVector<PackedArea>& GetPackedAreas() const { return m_PackedAreas; }
    const CornerSet& GetFreeCorners() const { return m_FreeCorners; }

    static void RegisterClass();

private:
    // The glyph-table slot of code on a table or dynamic font at size 0 and
    // style 0 without case conversion; null for every other case.
    const CharacterInfo* CommonCaseGlyph(unsigned code, int size, int style) const
    {
        const UInt32 index = UInt32(code) - UInt32(m_AsciiStartOffset);
        if ((size | style) != 0 || m_GridFont || m_ConvertCase == 1 || m_ConvertCase == 2 ||
            index >= UInt32(kGlyphTableSize))
            return nullptr;
        return &m_GlyphTable[index];
    }
    void LookupGlyphGeneral(unsigned code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    float GetGlyphAdvanceGeneral(unsigned code, int size, int style);
    // Size equal to m_FontSize becomes 0; a remaining size or style on a font
    // that is not dynamic is logged and dropped.
    void ApplySizeAndStyleRule(int& size, int& style) const;
    // The record of (index, size, style): the glyph-table slot for the common
    // case, else the glyph list's record; null when the list has none.
    CharacterInfo* FindGlyph(UInt32 index, int size, int style);
    void RebuildPerCharacterKerning();
    bool AreaFits(const PackedArea& area) const;
    // The texture's own pixels follow every upload (an alpha-only texture of
    // the packing size), so they can be read back.
    void WriteTexturePixels(Texture2D& texture, const UInt8* pixels, int x, int y, int width, int height);

    int m_AsciiStartOffset = 0;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0F;
    float m_LineSpacing = 0.1F;
    FontVector<PerCharacterKerning> m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Orvex::Material> m_DefaultMaterial;
    CharacterInfos m_CharacterRects;
    PPtr<Texture> m_Texture;
    FontKerningValues m_KerningValues;
    bool m_GridFont = true;
    FontVector<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0.0F;
    UInt32 m_DefaultStyle = 0;
    FontVector<std::string> m_FontNames;

    // Run-time tables.
    FontVector<std::pair<UInt32, float>> m_PerCharacterKerningTable;
    CharacterInfos m_GlyphTable;
    CharacterInfos m_GlyphList;

    // Dynamic-font packing state.
    int m_TexWidth = 256;
    int m_TexHeight = 256;
    int m_Padding = 1;
    FontVector<PackedArea> m_PackedAreas;
    CornerSet m_FreeCorners;
    CornerSet::iterator m_PackCursor;
};

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // The reference walk visits the two references only.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", kHideInEditorMask);
        return;
    }
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", 0x40000);
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's glyphs are made at run time: an empty list is stored
    // in their place, and a stored list is not taken.
    if (IsDynamicFont() && (transfer.IsReading() || transfer.IsWriting()))
    {
        CharacterInfos none;
        transfer.Transfer(none, "m_CharacterRects", kHideInEditorMask);
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", kHideInEditorMask);
    transfer.Transfer(m_Texture, "m_Texture", kHideInEditorMask);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHideInEditorMask);
    transfer.Transfer(m_GridFont, "m_GridFont", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", kHideInEditorMask);
    transfer.Align();
    // Stored as a float, held as an int: a stored value without an int value
    // (not finite, out of range) reads as 0.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHideInEditorMask);
    if (transfer.IsReading())
        m_FontSize = (fontSize > -2147483904.0F && fontSize < 2147483648.0F) ? int(fontSize) : 0;
    transfer.Transfer(m_Ascent, "m_Ascent", kHideInEditorMask);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHideInEditorMask);
    transfer.Transfer(m_FontNames, "m_FontNames", kHideInEditorMask);
}

// Rebuilds every text mesh object (class 102). No such class is built in this
// engine, so nothing is found.
void RebuildAllTextMeshes();

// The engine's built-in font ("Arial.ttf" of the built-in resources). A user
// without a font keeps its own reference (an instance ID, so that an engine
// started again never sees a destroyed font) and passes it here: it is
// fetched from the built-in resources on first need, and again only when the
// kept reference no longer resolves. Null when the resources cannot give it.
Font* GetBuiltinFont(PPtr<Font>& kept);
// The built-in font's resource name.
extern const char kBuiltinFontName[];
