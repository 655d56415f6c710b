// Reads arbitrary bytes as a font's stored form, runs the font's after-load
// step and then everything that reads a font: the lookups of a set of codes
// (control codes, the glyph table's edges, codes past it) at several sizes and
// styles, the pair kerning of neighbouring codes, the
// tab advance, line spacing and grid pixel scale, the glyph requests of a
// fixed text, and the text layout generator over that text in both snapping
// modes, every anchor and alignment; the font is written back at the end. A
// crash, hang, out-of-bounds access or undefined behaviour is a fault.
//
// The first byte picks the form: bits 0-1 0 feed the rest as the font's bytes;
// 1 to 3 overlay the rest, from a position chosen by the next two bytes, onto
// a sample font (table, grid, dynamic) so that the damage lands inside a
// well-formed record. Bit 2 installs a rasterizer that has a glyph of a fixed
// size for every code (the dynamic font then packs them). The samples name a
// live texture and material, whose instance IDs the bytes carry as they are.

#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GlyphRasterizer.h"
#include "Runtime/Filters/Misc/TextLayoutGenerator.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Glyphs of a size that depends on the code (1 to 13 wide, 1 to 7 tall), so
// that wide and tall bitmaps, padding rows and repacking all occur.
class FixedRasterizer : public GlyphRasterizer
{
public:
    void Attach(Font&) override {}
    void Detach(Font&) override {}
    void Setup(Font&) override {}
    bool HasGlyph(Font&, unsigned code) override { return code % 5 != 0; }
    const UInt8* RenderGlyph(Font&, int& width, int& height, int& pitch, Rectf& vert, float& advance, unsigned code,
                             int size, unsigned) override
    {
        width = int(code % 13) + 1;
        height = int(code % 7) + 1;
        pitch = width + int(code % 3);
        vert = Rectf(0.0F, float(height), float(width), -float(height));
        advance = float(width + 1 + size % 4);
        std::memset(m_Bitmap, int(code & 0xFF), sizeof(m_Bitmap));
        return m_Bitmap;
    }

private:
    UInt8 m_Bitmap[16 * 8];
};

FixedRasterizer gRasterizer;
Texture2D* gTexture = nullptr;
Orvex::Material* gMaterial = nullptr;
std::vector<UInt8> gSamples[4];

Font* NewFont()
{
    return static_cast<Font*>(Object::Produce(kClassIDFont, 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<UInt8> WriteFont(Font& font)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    font.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

CharacterInfo Glyph(UInt32 index, float width, bool withSize)
{
    CharacterInfo info;
    info.index = index;
    info.vert = Rectf(0.0F, 1.0F, width, -7.0F);
    info.uv = Rectf(0.125F, 0.25F, 0.0625F, -0.125F);
    info.width = width + 1.0F;
    info.size = withSize ? 12 : 0;
    return info;
}

// 1 table, 2 grid, 3 dynamic.
std::vector<UInt8> MakeSample(int kind)
{
    Font* font = NewFont();
    font->Reset();
    font->SetName("Sample");
    font->SetGridFont(kind == 2);
    font->SetConvertCase(kind == 3 ? Font::kDynamicFont : 1);
    font->SetAsciiStartOffset(kind == 2 ? 32 : 0);
    font->SetFontSize(12);
    font->SetLineSpacing(14.0F);
    font->SetTexture(PPtr<Texture>(gTexture));
    font->SetMaterial(PPtr<Orvex::Material>(gMaterial));
    for (UInt32 index : {65U, 66U, 0xFFFFFFFFU, 300U, 9U, 32U})
        font->GetCharacterRects().push_back(Glyph(index, 5.0F, false));
    font->GetPerCharacterKerning().assign({{65, 0.5F}, {32, 2.0F}, {65, 0.25F}});
    font->GetKerningValues().insert({{65, 86}, -1.0F});
    font->GetKerningValues().insert({{84, 111}, -0.5F});
    font->GetFontData().assign({'t', 'r', 'u', 'e'});
    font->GetFontNames().push_back("Sans");
    std::vector<UInt8> bytes = WriteFont(*font);
    DestroySingleObject(font);
    return bytes;
}

// Control codes, the edges of the glyph table and of the signed low byte,
// codes past the table and the largest code unit.
const unsigned kCodes[] = {0,   1,   9,   10,  13,  31,  32,  33,  65,    84,    86,     97,     111,   126,
                           127, 128, 200, 233, 255, 256, 300, 321, 0x141, 0x1E9, 0x7FFF, 0xFFFE, 0xFFFF};

const char kText[] = "Hi, Tab\there.\n\nAV To\r\x7F~ \t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 end  \n last";

void Exercise(Font& font, int flags)
{
    volatile float sink = 0.0F;
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    for (unsigned code : kCodes)
    {
        for (int size : {0, 12, 30})
        {
            font.LookupGlyph(code, size, code % 3 == 0 ? 0 : 1, vert, uv, flipped);
            sink = sink + vert.width + uv.height + font.GetGlyphAdvance(code, size, 0);
            sink = sink + (font.IsGlyphCached(code, size, 0) ? 1.0F : 0.0F);
        }
        float offset = 0.0F;
        sink = sink + (font.GetKerningPair(code, code + 1, offset) ? offset : 0.0F);
    }
    sink = sink + font.GetTabAdvance() + font.GetScaledLineSpacing(24) + font.GetGridPixelScale();

    TextLayoutGenerator generator;
    generator.SetFont(&font);
    generator.SetText(kText);
    generator.SetTabWidth(float(flags & 0x18) * 2.0F);
    generator.SetLineSpacing(1.0F);
    generator.SetCharacterSize(0.75F);
    generator.SetFontSize(flags & 0x20 ? 12 : 0);
    generator.RequestGlyphs();
    const std::size_t length = generator.GetText().size();
    std::vector<TextVertex> vertices(4 * length);
    std::vector<UInt16> indices(6 * length);
    for (bool pixelCorrect : {false, true})
    {
        generator.SetPixelCorrect(pixelCorrect);
        for (SInt16 anchor = 0; anchor < 9; ++anchor)
        {
            generator.SetAnchor(anchor);
            generator.SetAlignment(SInt16(anchor % 3));
            int vertexCount = 0;
            int indexCount = 0;
            AABB bounds;
            generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
            if (vertexCount > int(vertices.size()) || indexCount > int(indices.size()))
                __builtin_trap();
            sink = sink + bounds.GetExtent().x + generator.GetBounds().GetCenter().y;
        }
    }
    const std::vector<UInt8> written = WriteFont(font);
    sink = sink + float(written.size());
}

void ReadFont(const std::uint8_t* data, std::size_t size, int flags)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    Font* font = NewFont();
    font->Reset();
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    font->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    SetGlyphRasterizer(flags & 4 ? &gRasterizer : nullptr);
    font->AfterLoad(kAfterLoadFromDisk);
    Exercise(*font, flags);
    DestroySingleObject(font);
    SetGlyphRasterizer(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    gTexture = static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    gTexture->Reset();
    gTexture->InitTexture(64, 32, kTexFormatAlpha8);
    gMaterial = Orvex::Material::CreateMaterial(nullptr, 0);
    gMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = gTexture;
    for (int kind = 1; kind <= 3; ++kind)
        gSamples[kind] = MakeSample(kind);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int flags = data[0];
    const int kind = flags & 3;
    if (kind == 0 || size < 3)
    {
        ReadFont(data + 1, size - 1, flags);
        return 0;
    }
    std::vector<UInt8> bytes = gSamples[kind];
    const std::size_t position = (std::size_t(data[1]) | std::size_t(data[2]) << 8) % bytes.size();
    for (std::size_t i = 3; i < size; ++i)
    {
        const std::size_t target = position + i - 3;
        if (target < bytes.size())
            bytes[target] = data[i];
        else
            bytes.push_back(data[i]);
    }
    ReadFont(bytes.data(), bytes.size(), flags);
    return 0;
}
