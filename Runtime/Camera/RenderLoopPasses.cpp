#include "Runtime/Camera/RenderLoopPasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <bit>

bool UsesRGBMLightmaps()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.maxTexUnits > 2 && caps.useRGBMLightmaps;
}

Vector4f LightmapSTOf(SInt32 staticBatchMeshID, const BaseRenderer& renderer)
{
    return staticBatchMeshID != 0 ? Vector4f(1.0F, 1.0F, 0.0F, 0.0F) : renderer.GetLightmapTilingOffset();
}

void SetupEntryLightmap(int lightmapIndex, const Vector4f& st, bool setMatrix)
{
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetupObjectLightmap(lightmapIndex == 255 ? -1 : lightmapIndex, st, setMatrix);
}

void DrawIntermediateObject(const VisibleNode& node, int subsetIndex, const ChannelBinding& channels)
{
    SetWorldMatrixAndType(node.transformInfo.worldMatrix, int(node.transformInfo.transformType));
    node.renderer->Render(subsetIndex, &channels);
}

bool GetLoopSRGBWrite(const RenderLoop& loop, bool linear)
{
    if (!linear)
        return false;
    const RenderTexture* target = loop.GetCamera().GetCurrentTargetTexture();
    return target == nullptr || target->GetSRGBReadWrite();
}

namespace
{
// Below this many passes a comparison sort is quicker than the radix sort's
// histogram passes.
constexpr size_t kRadixSortMinimum = 256;
// The widest radix digit: its two counts per bucket stay in the first-level
// cache.
constexpr int kRadixDigitBits = 11;

bool PassBefore(const RenderPassEntry& a, const RenderPassEntry& b)
{
    for (int word = 0; word < 4; ++word)
    {
        if (a.order.words[word] != b.order.words[word])
            return a.order.words[word] < b.order.words[word];
    }
    return a.entryIndex < b.entryIndex;
}
} // namespace

PassSortKey MakeEntrySortKey(const RenderObjectEntry& entry, const PassOrderRules& rules)
{
    return MakeEntrySortKey(entry, rules, entry.shader != nullptr ? entry.shader->GetInstanceID() : 0,
                            entry.material->GetInstanceID());
}

void SortPasses(RenderPassEntries& passes, PassSortScratch& scratch, const PassKeyVariation* variation)
{
    const size_t count = passes.size();
    if (count < 2)
        return;

    // Only the key bytes in which some passes differ decide the order. When
    // they fit beside the pass's position in one 64-bit number, those
    // numbers are sorted in place of the passes: smaller to move, and the
    // position, which follows entry order, breaks ties as the entry index
    // does. The passes are then gathered once in that order.
    PassKeyVariation scanned;
    if (variation == nullptr)
    {
        for (const RenderPassEntry& pass : passes)
            scanned.Add(pass.order);
        variation = &scanned;
    }
    const PassSortKey differing = variation->GetDifferingBits();
    const UInt64* differ = differing.words;
    // Runs of neighbouring varying bytes in one word, most significant
    // first.
    struct Run
    {
        int word;
        int shift;
        int bits;
    };
    Run runs[32];
    int runCount = 0;
    int byteCount = 0;
    for (int word = 0; word < 4; ++word)
    {
        for (int shift = 56; shift >= 0; shift -= 8)
        {
            if (((differ[word] >> shift) & 0xFF) == 0)
                continue;
            ++byteCount;
            Run* last = runCount > 0 ? &runs[runCount - 1] : nullptr;
            if (last != nullptr && last->word == word && last->shift == shift + 8)
            {
                last->shift = shift;
                last->bits += 8;
            }
            else
                runs[runCount++] = Run{word, shift, 8};
        }
    }
    if (byteCount == 0)
        return;
    const int positionBits = std::bit_width(count - 1);
    if (byteCount * 8 + positionBits > 64)
    {
        std::sort(passes.begin(), passes.end(), PassBefore);
        return;
    }

    const auto size = RenderPassEntries::size_type(count);
    scratch.keys.resize_uninitialized(size);
    UInt64* keys = scratch.keys.data();
    const auto pack = [&](const PassSortKey& order)
    {
        UInt64 packed = 0;
        // A run has at most 56 bits: the position takes one or more.
        for (int run = 0; run < runCount; ++run)
            packed = packed << runs[run].bits |
                     ((order.words[runs[run].word] >> runs[run].shift) & ((UInt64(1) << runs[run].bits) - 1));
        return packed;
    };
    // The packed bits in which some key differs from the first.
    const UInt64 first = pack(passes[0].order);
    UInt64 packedDiffer = 0;
    for (size_t index = 0; index < count; ++index)
    {
        const UInt64 packed = pack(passes[index].order);
        packedDiffer |= packed ^ first;
        keys[index] = packed << positionBits | index;
    }
    if (packedDiffer == 0)
        return;

    // The keys are unique (each holds its position): when they ascend in
    // the last sort's order, that order is the sorted one.
    if (scratch.lastOrder.size() == size)
    {
        const UInt32* last = scratch.lastOrder.data();
        size_t index = 1;
        for (UInt64 previous = keys[last[0]]; index < count; ++index)
        {
            const UInt64 key = keys[last[index]];
            if (key <= previous)
                break;
            previous = key;
        }
        if (index == count)
        {
            scratch.passes.resize_uninitialized(size);
            RenderPassEntry* sorted = scratch.passes.data();
            for (index = 0; index < count; ++index)
                sorted[index] = passes[last[index]];
            std::swap(passes, scratch.passes);
            return;
        }
    }

    if (count < kRadixSortMinimum)
        std::sort(keys, keys + count);
    else
    {
        // Least significant digit first, each pass stable, over the bits in
        // which the keys differ only, in as few digits as kRadixDigitBits
        // allow.
        const int lowBit = std::countr_zero(packedDiffer);
        const int bitCount = std::bit_width(packedDiffer) - lowBit;
        const int digitCount = (bitCount + kRadixDigitBits - 1) / kRadixDigitBits;
        const int digitBits = (bitCount + digitCount - 1) / digitCount;
        const size_t buckets = size_t(1) << digitBits;
        const UInt64 digitMask = buckets - 1;
        const int firstShift = positionBits + lowBit;
        // Two counts per digit, for the even and the odd keys: neighbouring
        // keys mostly share their high digits, and one count would make
        // each increment wait for the one before.
        scratch.counts.resize_uninitialized(decltype(scratch.counts)::size_type(size_t(digitCount) * 2 * buckets));
        UInt32* counts = scratch.counts.data();
        std::fill_n(counts, size_t(digitCount) * 2 * buckets, 0U);
        const auto countKey = [&](UInt64 key, UInt32* half)
        {
            key >>= firstShift;
            for (int digit = 0; digit < digitCount; ++digit, key >>= digitBits)
                ++half[size_t(digit) * 2 * buckets + (key & digitMask)];
        };
        size_t index = 0;
        for (; index + 1 < count; index += 2)
        {
            countKey(keys[index], counts);
            countKey(keys[index + 1], counts + buckets);
        }
        if (index < count)
            countKey(keys[index], counts);

        scratch.keysSorted.resize_uninitialized(size);
        UInt64* from = keys;
        UInt64* to = scratch.keysSorted.data();
        for (int digit = 0; digit < digitCount; ++digit)
        {
            UInt32* offsets = counts + size_t(digit) * 2 * buckets;
            const UInt32* odd = offsets + buckets;
            UInt32 total = 0;
            for (size_t bucket = 0; bucket < buckets; ++bucket)
            {
                const UInt32 inBucket = offsets[bucket] + odd[bucket];
                offsets[bucket] = total;
                total += inBucket;
            }
            const int shift = firstShift + digit * digitBits;
            for (size_t position = 0; position < count; ++position)
                to[offsets[(from[position] >> shift) & digitMask]++] = from[position];
            std::swap(from, to);
        }
        keys = from;
    }

    const UInt64 positionMask = (UInt64(1) << positionBits) - 1;
    scratch.passes.resize_uninitialized(size);
    scratch.lastOrder.resize_uninitialized(size);
    RenderPassEntry* sorted = scratch.passes.data();
    UInt32* order = scratch.lastOrder.data();
    for (size_t index = 0; index < count; ++index)
    {
        const UInt32 position = UInt32(keys[index] & positionMask);
        order[index] = position;
        sorted[index] = passes[position];
    }
    std::swap(passes, scratch.passes);
}
