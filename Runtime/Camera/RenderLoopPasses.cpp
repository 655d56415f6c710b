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

// Whether a pass keyed a comes before one keyed b, the first being
// appended before the second when their keys are equal.
inline bool KeyBefore(const PassSortKey& a, const PassSortKey& b, bool appendedBefore)
{
    // Unrolled: the steady frame's check makes this comparison once a pass.
    if (a.words[0] != b.words[0])
        return a.words[0] < b.words[0];
    if (a.words[1] != b.words[1])
        return a.words[1] < b.words[1];
    if (a.words[2] != b.words[2])
        return a.words[2] < b.words[2];
    if (a.words[3] != b.words[3])
        return a.words[3] < b.words[3];
    return appendedBefore;
}

// The key bits in which some keys differ: those some have and some not.
PassSortKey DifferingBits(const PassSortKey* keys, size_t count)
{
    UInt64 any[4] = {};
    UInt64 all[4] = {~UInt64(0), ~UInt64(0), ~UInt64(0), ~UInt64(0)};
    for (size_t index = 0; index < count; ++index)
    {
        for (int word = 0; word < 4; ++word)
        {
            any[word] |= keys[index].words[word];
            all[word] &= keys[index].words[word];
        }
    }
    return PassSortKey{{any[0] ^ all[0], any[1] ^ all[1], any[2] ^ all[2], any[3] ^ all[3]}};
}
} // namespace

PassSortKey MakeEntrySortKey(const RenderObjectEntry& entry, const PassOrderRules& rules)
{
    return MakeEntrySortKey(entry, rules, entry.shader != nullptr ? entry.shader->GetInstanceID() : 0,
                            entry.material->GetInstanceID());
}

void SortPasses(RenderPassEntries& passes, const PassSortKey* keys, PassSortScratch& scratch)
{
    const size_t count = passes.size();
    if (count < 2)
        return;
    const auto size = RenderPassEntries::size_type(count);

    // A steady frame mostly sorts its list into the order of the last sort
    // again: when the keys still ascend in that order (equal keys in the
    // order appended), it is the sorted one, and the passes are gathered in
    // it while it is checked.
    if (scratch.lastOrder.size() == size)
    {
        const UInt32* last = scratch.lastOrder.data();
        scratch.passes.resize_uninitialized(size);
        RenderPassEntry* sorted = scratch.passes.data();
        UInt32 previous = last[0];
        sorted[0] = passes[previous];
        size_t index = 1;
        for (; index < count; ++index)
        {
            const UInt32 position = last[index];
            if (!KeyBefore(keys[previous], keys[position], previous < position))
                break;
            sorted[index] = passes[position];
            previous = position;
        }
        if (index == count)
        {
            std::swap(passes, scratch.passes);
            return;
        }
    }

    // Only the key bytes in which some passes differ decide the order. When
    // they fit beside the pass's position in one 64-bit number, those
    // numbers are sorted in place of the passes: smaller to move, and the
    // position, which follows entry order, breaks ties as the entry index
    // does. The passes are then gathered once in that order.
    const PassSortKey differing = DifferingBits(keys, count);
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
    // All keys equal: the order appended.
    if (byteCount == 0)
        return;

    scratch.passes.resize_uninitialized(size);
    scratch.lastOrder.resize_uninitialized(size);
    RenderPassEntry* sorted = scratch.passes.data();
    UInt32* order = scratch.lastOrder.data();
    const int positionBits = std::bit_width(count - 1);
    if (byteCount * 8 + positionBits > 64)
    {
        for (size_t index = 0; index < count; ++index)
            order[index] = UInt32(index);
        std::sort(order, order + count, [keys](UInt32 a, UInt32 b) { return KeyBefore(keys[a], keys[b], a < b); });
        for (size_t index = 0; index < count; ++index)
            sorted[index] = passes[order[index]];
        std::swap(passes, scratch.passes);
        return;
    }

    scratch.keys.resize_uninitialized(size);
    UInt64* packedKeys = scratch.keys.data();
    const auto pack = [&](const PassSortKey& key)
    {
        UInt64 packed = 0;
        // A run has at most 56 bits: the position takes one or more.
        for (int run = 0; run < runCount; ++run)
            packed = packed << runs[run].bits |
                     ((key.words[runs[run].word] >> runs[run].shift) & ((UInt64(1) << runs[run].bits) - 1));
        return packed;
    };
    // The packed bits in which some key differs from the first.
    const UInt64 first = pack(keys[0]);
    UInt64 packedDiffer = 0;
    for (size_t index = 0; index < count; ++index)
    {
        const UInt64 packed = pack(keys[index]);
        packedDiffer |= packed ^ first;
        packedKeys[index] = packed << positionBits | index;
    }

    if (count < kRadixSortMinimum)
        std::sort(packedKeys, packedKeys + count);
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
            countKey(packedKeys[index], counts);
            countKey(packedKeys[index + 1], counts + buckets);
        }
        if (index < count)
            countKey(packedKeys[index], counts);

        scratch.keysSorted.resize_uninitialized(size);
        UInt64* from = packedKeys;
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
        packedKeys = from;
    }

    const UInt64 positionMask = (UInt64(1) << positionBits) - 1;
    for (size_t index = 0; index < count; ++index)
    {
        const UInt32 position = UInt32(packedKeys[index] & positionMask);
        order[index] = position;
        sorted[index] = passes[position];
    }
    std::swap(passes, scratch.passes);
}
