// A table font's glyph lookup and advance for the common case (index up to
// 255 at the font's own size and default style) beside reading the same two
// records from a plain array, and laying a 1,000-character text out beside a
// loop that writes as many quads from a precomputed table.

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayoutGenerator.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
// The printable ASCII codes, each 6 units wide with a quad 5 wide hanging 9
// down, on a 16 x 6 grid of a texture.
Font& BenchmarkFont()
{
    static Font* font = nullptr;
    static std::once_flag once;
    // The font is built once and shared by every benchmark here; registration has to come before
    // Produce.
    std::call_once(once,
                   []
                   {
                       RegisterAllClasses();
                       Object::InitializeClassRegistry();
                       font =
                           static_cast<Font*>(Object::Produce(kClassIDFont, 0, kMemBaseObject, kCreateObjectDefault));
                       font->Reset();
                       // These settings follow Reset so that it cannot overwrite them.
                       font->SetGridFont(false);
                       font->SetLineSpacing(11.0F);
                       for (UInt32 code = 32; code < 127; ++code)
                       {
                           CharacterInfo info;
                           info.index = code;
                           // Sixteen glyphs to a row: code 65 is the 33rd after the space, so it
                           // gets column 1 and row 2, and its uv starts at x = 1/16, y = 2/6. The
                           // 95 codes leave the last of the 96 cells empty.
                           const float column = float((code - 32) % 16);
                           const float row = float((code - 32) / 16);
                           info.uv = Rectf(column / 16.0F, row / 6.0F, 1.0F / 16.0F, 1.0F / 6.0F);
                           // The negative height makes the quad run from y = 0 down to y = -9.
                           info.vert = Rectf(0.0F, 0.0F, 5.0F, -9.0F);
                           info.width = 6.0F;
                           font->GetCharacterRects().push_back(info);
                       }
                       // Comes last, when every glyph record is in place.
                       font->AfterLoad(kAfterLoadFromDisk);
                   });
    return *font;
}

// 1,024 printable codes in a fixed scattered order.
const std::vector<UInt16>& Codes()
{
    static const std::vector<UInt16> codes = []
    {
        std::vector<UInt16> list;
        // The fixed seed gives every run, and both lookup benchmarks, the same sequence.
        UInt32 state = 12345;
        for (int i = 0; i < 1024; ++i)
        {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
            state = state * 1103515245U + 12345U;
            // Takes the upper 16 bits because the low bits of such a generator repeat quickly. The
            // remainder keeps the result within 32 to 126; the first state gives 54236, 54236 % 95
            // = 86, and so code 118.
            list.push_back(UInt16(32 + (state >> 16) % 95));
        }
        return list;
    }();
    return codes;
}

void BM_FontLookupGlyphAndAdvance(benchmark::State& state)
{
    Font& font = BenchmarkFont();
    const std::vector<UInt16>& codes = Codes();
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (UInt16 code : codes)
        {
            font.LookupGlyph(code, 0, 0, vert, uv, flipped);
            // Adds up a value from each result so the lookups can't be dropped as unused; flipped
            // is kept alive separately below.
            sum += vert.width + uv.y + font.GetGlyphAdvance(code, 0, 0);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(flipped);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}
BENCHMARK(BM_FontLookupGlyphAndAdvance);

// Baseline: the same two records read from a plain array indexed by code.
void BM_PlainArrayGlyphAndAdvance(benchmark::State& state)
{
    Font& font = BenchmarkFont();
    // Covers every index up to 255, though only 32 to 126 are filled, the range Codes produces.
    // BenchmarkFont adds a record for each of those, so the lookup below has one to dereference.
    std::vector<CharacterInfo> table(256);
    for (UInt32 code = 32; code < 127; ++code)
        table[code] = *font.FindGlyphRecord(code, 0, 0);
    const float kerning = font.GetKerning();
    const std::vector<UInt16>& codes = Codes();
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (UInt16 code : codes)
        {
            const CharacterInfo& lookup = table[code];
            vert = lookup.vert;
            uv = lookup.uv;
            flipped = lookup.flipped;
            // Acts as a compiler barrier between the two reads, so the width is loaded from the
            // table again. This mirrors the separate glyph and advance calls of the measured
            // version.
            benchmark::DoNotOptimize(table.data());
            sum += vert.width + uv.y + table[code].width * kerning;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(flipped);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}
BENCHMARK(BM_PlainArrayGlyphAndAdvance);

// 1,000 characters: words of printable codes, spaces, a newline every 60.
std::string BenchmarkText()
{
    std::string text;
    const std::vector<UInt16>& codes = Codes();
    // The newline test comes first, so it wins where both patterns meet, as at i = 419. A space
    // drawn from Codes becomes 'x', which leaves word breaks only at the fixed positions. The 1000
    // steps stay inside the 1024 codes.
    for (int i = 0; i < 1000; ++i)
    {
        if (i % 60 == 59)
            text += '\n';
        else if (i % 7 == 6)
            text += ' ';
        else
            text += char(codes[std::size_t(i)] == ' ' ? 'x' : codes[std::size_t(i)]);
    }
    return text;
}

void BM_TextLayoutGenerate1000(benchmark::State& state)
{
    TextLayoutGenerator generator;
    generator.SetFont(&BenchmarkFont());
    generator.SetText(BenchmarkText());
    generator.SetLineSpacing(1.0F);
    generator.SetTabWidth(24.0F);
    generator.SetAnchor(4);
    generator.SetAlignment(1);
    const std::size_t length = generator.GetText().size();
    // Room for one quad per character: 4000 vertices and 6000 indices. Generate receives bare
    // pointers without sizes, so these buffers must be large enough beforehand.
    std::vector<TextVertex> vertices(4 * length);
    std::vector<UInt16> indices(6 * length);
    for (auto _ : state)
    {
        // Counts and bounds start afresh so no pass continues from the one before.
        int vertexCount = 0;
        int indexCount = 0;
        AABB bounds;
        generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(length));
}
BENCHMARK(BM_TextLayoutGenerate1000);

// Baseline: the same number of quads and indices written from a table of
// precomputed quads, offset by a pen that advances per character.
void BM_PrecomputedQuads1000(benchmark::State& state)
{
    struct Quad
    {
        TextVertex corners[4];
        float advance;
    };
    Font& font = BenchmarkFont();
    std::vector<Quad> table(256);
    // Fills all 256 entries, so any byte of the text is a valid index in the timed loop.
    for (UInt32 code = 0; code < 256; ++code)
    {
        Rectf vert;
        Rectf uv;
        bool flipped = false;
        font.LookupGlyph(code, 0, 0, vert, uv, flipped);
        Quad& quad = table[code];
        // Corners go around the quad from (x, y): across, down, and back. For a quad 5 wide and -9
        // high at the origin they are (0, 0), (5, 0), (5, -9) and (0, -9), with the larger v at
        // the top edge.
        quad.corners[0] = {Vector3f(vert.x, vert.y, 0), Vector2f(uv.x, uv.y + uv.height)};
        quad.corners[1] = {Vector3f(vert.x + vert.width, vert.y, 0), Vector2f(uv.x + uv.width, uv.y + uv.height)};
        quad.corners[2] = {Vector3f(vert.x + vert.width, vert.y + vert.height, 0), Vector2f(uv.x + uv.width, uv.y)};
        quad.corners[3] = {Vector3f(vert.x, vert.y + vert.height, 0), Vector2f(uv.x, uv.y)};
        quad.advance = font.GetGlyphAdvance(code, 0, 0);
    }
    const std::string text = BenchmarkText();
    std::vector<TextVertex> vertices(4 * text.size());
    std::vector<UInt16> indices(6 * text.size());
    for (auto _ : state)
    {
        float x = 0.0F;
        float y = 0.0F;
        int vertexCount = 0;
        int indexCount = 0;
        for (char character : text)
        {
            // The cast matters because char may be signed, and a negative value would index before
            // the table.
            const Quad& quad = table[UInt8(character)];
            TextVertex* out = vertices.data() + vertexCount;
            for (int corner = 0; corner < 4; ++corner)
            {
                out[corner].position = quad.corners[corner].position + Vector3f(x, y, 0.0F);
                out[corner].uv = quad.corners[corner].uv;
            }
            UInt16* triangle = indices.data() + indexCount;
            // 1000 characters need indices up to 3999, well within 16 bits.
            const UInt16 first = UInt16(vertexCount);
            // Two triangles share the diagonal between corners 0 and 2. The second character, with
            // first = 4, gets 5, 6, 4 and 6, 7, 4.
            triangle[0] = UInt16(first + 1);
            triangle[1] = UInt16(first + 2);
            triangle[2] = first;
            triangle[3] = UInt16(first + 2);
            triangle[4] = UInt16(first + 3);
            triangle[5] = first;
            vertexCount += 4;
            indexCount += 6;
            x += quad.advance;
            // A newline still writes its quad, which keeps the output at four vertices per
            // character. Only afterwards does the pen return to 0, discarding the advance just
            // added.
            if (character == '\n')
            {
                x = 0.0F;
                // The step down equals the line spacing set in BenchmarkFont, and the two should
                // change together.
                y -= 11.0F;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_PrecomputedQuads1000);
} // namespace

BENCHMARK_MAIN();
