// The text mesh cache on the null device, each beside its raw baseline of the
// same run (AlternatingBaseline: thread CPU time, the two passes alternating
// order, the median per-iteration ratio reported as ratio_to_baseline):
// - a pass of 200 cache hits over 200 cached texts, beside a plain loop that
//   finds the same keys by comparing lengths and memcmp over the same texts;
// - laying out a 1,000-character wrapped text into its mesh and flushing it,
//   beside making the same mesh object as the generator makes it, writing the
//   same 1,001 quads, cursor slots and glyph indices into it from a
//   precomputed table, and destroying it: both sides make, fill and destroy
//   one mesh, so the ratio is the layout's against a table copy.

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A table font of the printable ASCII range: 7 wide glyphs, a 5 wide space.
Font* MakeFont()
{
    Font* font = static_cast<Font*>(Object::Produce(kClassIDFont, 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetGridFont(false);
    font->SetLineSpacing(12.0F);
    for (unsigned code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.vert = code == 32 ? Rectf() : Rectf(0.0F, 0.0F, 6.0F, -10.0F);
        info.uv = Rectf(float(code % 16) / 16.0F, float(code / 16) / 8.0F, 1.0F / 16.0F, 1.0F / 8.0F);
        info.width = code == 32 ? 5.0F : 7.0F;
        font->GetCharacterRects().push_back(info);
    }
    font->AfterLoad(kAfterLoadFromDisk);
    return font;
}

std::vector<UInt16> Units(const std::string& text)
{
    return std::vector<UInt16>(text.begin(), text.end());
}

void BM_CacheHit(benchmark::State& state)
{
    GfxDeviceNull device;
    GfxDevice* previous = SetGfxDevice(&device);
    {
        SceneTestBase fixture;
        Font* font = MakeFont();
        std::vector<std::vector<UInt16>> keys;
        for (int index = 0; index < 200; ++index)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Cached label number %03d", index);
            keys.push_back(Units(text));
        }
        std::vector<UTF16String> views;
        for (const std::vector<UInt16>& key : keys)
            views.emplace_back(key.data(), int(key.size()));
        for (const UTF16String& view : views)
            TextMeshGenerator2::Lookup(view, font, 0, 0.0F, 28.0F, 0, 0);

        AlternatingBaseline timing;
        std::size_t found = 0;
        for (auto _ : state)
        {
            timing.Run(
                [&]
                {
                    for (const UTF16String& view : views)
                        benchmark::DoNotOptimize(&TextMeshGenerator2::Lookup(view, font, 0, 0.0F, 28.0F, 0, 0));
                },
                [&]
                {
                    for (const std::vector<UInt16>& query : keys)
                        for (std::size_t entry = 0; entry < keys.size(); ++entry)
                            if (keys[entry].size() == query.size() &&
                                std::memcmp(keys[entry].data(), query.data(), 2 * query.size()) == 0)
                            {
                                found += entry;
                                break;
                            }
                    benchmark::DoNotOptimize(found);
                });
        }
        timing.Report(state, 200, "hit_ns", "memcmp_scan_ns");
        TextMeshGenerator2::Flush();
        DestroySingleObject(font);
    }
    SetGfxDevice(previous);
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

struct TableQuad
{
    Vector3f positions[4];
    Vector2f uvs[4];
};

// Writes the table into a mesh made as the text mesh generator makes its
// own (a hidden object with positions and first uvs, four vertices a slot),
// the cursor slots beside it and the glyphs' indices into it, then destroys
// the mesh.
void BuildMeshFromTable(const std::vector<TableQuad>& table, const std::vector<Vector2f>& cursors,
                        const std::vector<UInt16>& units, std::vector<Vector2f>& slots, std::vector<UInt16>& indices)
{
    constexpr UInt32 kChannels = (1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0);
    Mesh* mesh =
        static_cast<Mesh*>(ConstructObjectWithLabel<Mesh>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    Object::AllocateInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(kAfterLoadInstantiateOrCode);
    mesh->SetHideFlags(kHideInHierarchy | kDontSave | kNotEditable);
    mesh->ResizeVertices(UInt32(4 * table.size()), kChannels);
    const VertexData& vertexData = mesh->GetVertexData();
    StrideIterator<Vector3f> positions = vertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uvs = vertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    int indexCount = 0;
    for (std::size_t slot = 0; slot < table.size(); ++slot)
    {
        for (int corner = 0; corner < 4; ++corner, ++positions, ++uvs)
        {
            *positions = table[slot].positions[corner];
            *uvs = table[slot].uvs[corner];
        }
        slots[slot] = cursors[slot];
        if (slot < units.size() && units[slot] != ' ')
        {
            const UInt16 base = UInt16(4 * slot);
            const UInt16 pattern[6] = {UInt16(base + 1), UInt16(base + 2), base,
                                       UInt16(base + 2), UInt16(base + 3), base};
            std::memcpy(&indices[std::size_t(indexCount)], pattern, sizeof(pattern));
            indexCount += 6;
        }
    }
    mesh->SetSubMeshIndices(indices.data(), indexCount, 0, Mesh::kIndices16Bit);
    mesh->SetChannelsDirty(kChannels, true);
    DestroySingleObject(mesh);
}

void BM_BuildWrappedText(benchmark::State& state)
{
    GfxDeviceNull device;
    GfxDevice* previous = SetGfxDevice(&device);
    {
        SceneTestBase fixture;
        Font* font = MakeFont();
        std::string text;
        while (text.size() < 1000)
            text += "layout words ";
        text.resize(1000);
        const std::vector<UInt16> units = Units(text);
        const UTF16String view(units.data(), int(units.size()));

        // The table: one laid-out generator's quads and cursor slots.
        const TextMeshGenerator2& model = TextMeshGenerator2::Lookup(view, font, 0, 240.0F, 28.0F, 0, 0);
        std::vector<TableQuad> table(model.GetCursorPositions().size());
        for (std::size_t slot = 0; slot < table.size(); ++slot)
            for (int corner = 0; corner < 4; ++corner)
            {
                table[slot].positions[corner] = Vector3f(float(slot), float(corner), 0.0F);
                table[slot].uvs[corner] = Vector2f(0.5F, 0.25F);
            }
        const std::vector<Vector2f> cursors = model.GetCursorPositions();
        TextMeshGenerator2::Flush();
        std::vector<Vector2f> slots(table.size());
        std::vector<UInt16> indices(6 * table.size());

        AlternatingBaseline timing;
        for (auto _ : state)
        {
            timing.Run(
                [&]
                {
                    benchmark::DoNotOptimize(&TextMeshGenerator2::Lookup(view, font, 0, 240.0F, 28.0F, 0, 0));
                    TextMeshGenerator2::Flush();
                },
                [&]
                {
                    BuildMeshFromTable(table, cursors, units, slots, indices);
                    benchmark::DoNotOptimize(slots.data());
                    benchmark::ClobberMemory();
                });
        }
        timing.Report(state, 1, "build_ns", "table_mesh_ns");
        DestroySingleObject(font);
    }
    SetGfxDevice(previous);
}
BENCHMARK(BM_BuildWrappedText)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
