#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
const char kPlainShader[] = "Shader \"Plain\" { SubShader { Pass { } } }";

// The draw order of two passes as the rules state it, key by key.
bool RulesPutFirst(const RenderObjectEntry& a, int passA, bool firstA, int entryA, const RenderObjectEntry& b,
                   int passB, bool firstB, int entryB, const PassOrderRules& rules)
{
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (!rules.opaque && a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (firstA != firstB)
        return firstA;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchMeshID != b.staticBatchMeshID)
        return rules.staticBatchAscending ? a.staticBatchMeshID < b.staticBatchMeshID
                                          : a.staticBatchMeshID > b.staticBatchMeshID;
    if (a.staticBatchMeshID == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex;
    if (rules.shaderKey && a.shader != b.shader)
        return (a.shader != nullptr ? a.shader->GetInstanceID() : 0) <
               (b.shader != nullptr ? b.shader->GetInstanceID() : 0);
    if (a.material != b.material)
        return a.material->GetInstanceID() < b.material->GetInstanceID();
    if (passA != passB)
        return passA < passB;
    if (rules.opaque && a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return entryA < entryB;
}

// A pass with its sort key.
struct KeyedPass
{
    PassSortKey order;
    int entryIndex;
    UInt32 key;
};

bool KeyPutsFirst(const KeyedPass& a, const KeyedPass& b)
{
    if (!std::equal(a.order.words, a.order.words + 4, b.order.words))
        return std::lexicographical_compare(a.order.words, a.order.words + 4, b.order.words, b.order.words + 4);
    return a.entryIndex < b.entryIndex;
}

class RenderLoopPassesTest : public CameraRenderTest
{
};
} // namespace

// Entries drawn from small sets of values, so that every key both ties and
// decides: the order of their keys is the rules' order, under every
// combination of the rules.
TEST_F(RenderLoopPassesTest, SortKeysOrderPassesAsTheRulesDo)
{
    std::vector<Shader*> shaders = {nullptr, MakeShader(kPlainShader), MakeShader(kPlainShader)};
    std::vector<Orvex::Material*> materials;
    for (Shader* shader : shaders)
        materials.push_back(Orvex::Material::CreateMaterial(shader, 0));
    const SInt16 queues[] = {-5, 1000, 2000, 3000};
    const float distances[] = {-std::numeric_limits<float>::infinity(), -4.0F, -0.0F, 0.0F, 1.5F, 2.0F, 1e30F};
    const UInt16 lightmaps[] = {0, 3, 255};
    const SInt32 batches[] = {0, -7, 2, 9};

    std::mt19937 random(116);
    const auto pick = [&random](const auto& values) { return values[random() % std::size(values)]; };
    std::vector<RenderObjectEntry> entries;
    for (int index = 0; index < 64; ++index)
    {
        RenderObjectEntry entry{};
        entry.material = materials[random() % materials.size()];
        entry.shader = shaders[random() % shaders.size()];
        entry.queue = pick(queues);
        entry.sortDistance = pick(distances);
        entry.lightmapIndex = pick(lightmaps);
        entry.staticBatchMeshID = pick(batches);
        entry.materialIndex = UInt16(random() % 3);
        entries.push_back(entry);
    }
    for (int combination = 0; combination < 8; ++combination)
    {
        const PassOrderRules rules{(combination & 1) != 0, (combination & 2) != 0, (combination & 4) != 0};
        std::vector<KeyedPass> passes;
        for (int index = 0; index < int(entries.size()); ++index)
        {
            const PassSortKey key = MakeEntrySortKey(entries[size_t(index)], rules);
            for (int pass = 0; pass < 3; ++pass)
                passes.push_back(KeyedPass{WithPass(key, pass * 2, pass == 0), index, UInt32(pass * 2)});
        }
        for (const KeyedPass& a : passes)
        {
            for (const KeyedPass& b : passes)
            {
                const bool expected =
                    RulesPutFirst(entries[size_t(a.entryIndex)], int(a.key), a.key == 0, a.entryIndex,
                                  entries[size_t(b.entryIndex)], int(b.key), b.key == 0, b.entryIndex, rules);
                ASSERT_EQ(KeyPutsFirst(a, b), expected) << "rules " << combination << ", entries " << a.entryIndex
                                                        << "/" << a.key << " and " << b.entryIndex << "/" << b.key;
            }
        }
    }
    for (Orvex::Material* material : materials)
        DestroySingleObject(material);
}

// SortPasses against a comparison sort of the same passes, appended entry by
// entry as the loops append them: below and above the count where it
// changes method, with few and many differing key bytes (past what fits in
// one 64-bit number beside the position).
TEST_F(RenderLoopPassesTest, SortPassesGivesTheOrderOfKeysThenEntries)
{
    struct SortCase
    {
        int count;
        // Key bits that vary, per word.
        UInt64 varying[4];
    };
    const SortCase cases[] = {
        {0, {0, 0, 0, 0}},
        {1, {~0ULL, 0, 0, 0}},
        {7, {0, 0, 0, 0}},
        {40, {0xFF00, 0, 0, 0x3}},
        {255, {0, 0xFFFF0000, 0, 0xFF00000000}},
        {256, {0, 0xFFFF0000, 0, 0xFF00000000}},
        {3000, {0xF0000000000000, 0, 0xFF, 0xFFFFFFFF000000}},
        {3000, {~0ULL, 0, 0, 0x1}},
        {3000, {0, 0, 0, 0}},
        {3000, {0x7, 0x70000, 0x700000000, 0x7000000000000}},
        // Bits that vary within bytes, spread over digits of unequal use.
        {5000, {0, 0, 0, 0xFFFFF8000000}},
        {5000, {0x10000, 0, 0, 0x300000000}},
    };
    std::mt19937_64 random(116);
    PassSortScratch scratch;
    for (const SortCase& c : cases)
    {
        std::vector<KeyedPass> keyed;
        for (int index = 0; index < c.count; ++index)
        {
            // Some keys repeat: their entries keep their order.
            KeyedPass pass{};
            for (int word = 0; word < 4; ++word)
                pass.order.words[word] = (random() % 4 == 0 ? 0 : random()) & c.varying[word];
            pass.entryIndex = index;
            pass.key = UInt32(index);
            keyed.push_back(pass);
        }
        // The passes and their keys as a loop appends them.
        const auto append = [](const std::vector<KeyedPass>& from, RenderPassEntries& passes, PassSortKeys& keys)
        {
            passes.resize_uninitialized(0);
            keys.resize_uninitialized(0);
            for (const KeyedPass& pass : from)
            {
                passes.push_back(RenderPassEntry{pass.entryIndex, pass.key});
                keys.push_back(pass.order);
            }
        };
        RenderPassEntries passes(kMemRenderer);
        PassSortKeys keys(kMemRenderer);
        append(keyed, passes, keys);
        std::vector<KeyedPass> expected(keyed);
        std::sort(expected.begin(), expected.end(), KeyPutsFirst);

        SortPasses(passes, keys.data(), scratch);
        ASSERT_EQ(passes.size(), expected.size());
        for (size_t index = 0; index < expected.size(); ++index)
            ASSERT_EQ(passes[index].key, expected[index].key) << "count " << c.count << ", place " << index;

        // The next frame's list: the same keys (the last order holds), then
        // the two last passes of that order exchanging keys (it holds up to
        // its end only).
        if (c.count < 2)
            continue;
        for (int frame = 0; frame < 2; ++frame)
        {
            std::vector<KeyedPass> frameKeyed(keyed);
            std::vector<KeyedPass> next(expected);
            if (frame == 1)
            {
                KeyedPass& a = frameKeyed[size_t(next[next.size() - 2].entryIndex)];
                KeyedPass& b = frameKeyed[size_t(next.back().entryIndex)];
                if (std::equal(a.order.words, a.order.words + 4, b.order.words))
                    continue;
                std::swap(a.order, b.order);
                next = frameKeyed;
                std::sort(next.begin(), next.end(), KeyPutsFirst);
            }
            append(frameKeyed, passes, keys);
            SortPasses(passes, keys.data(), scratch);
            for (size_t index = 0; index < next.size(); ++index)
                ASSERT_EQ(passes[index].key, next[index].key)
                    << "count " << c.count << ", frame " << frame << ", place " << index;
        }
    }
}
