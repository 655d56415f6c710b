/*
 * Checks the conversions between triangle lists and triangle strips, together with a rank sorter
 * and a growing array. CountTrianglesInStrip and Destripify take a strip apart, skipping
 * candidates that repeat an index and flipping those at odd positions; Stripify goes the other way
 * and joins its input into one strip. Small inputs are pinned to exact sequences, while random
 * grids make a full round trip from list to strip to list. The round trip is compared in a
 * canonical form, because a strip may return a triangle in another place and from another corner,
 * with only its winding kept.
 */
#include "Runtime/Filters/Mesh/ChunkedArray.h"
#include "Runtime/Filters/Mesh/RadixRankSorter.h"
#include "Runtime/Filters/Mesh/StripBuilder.h"
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
typedef std::vector<UInt32> IndexList;

IndexList ToVector(const TriangleIndices32& list)
{
    return IndexList(list.begin(), list.end());
}

// A triangle rotated so that its smallest index comes first: equal for the
// same triangle with the same winding.
std::array<UInt32, 3> CanonicalTriangle(UInt32 a, UInt32 b, UInt32 c)
{
    // For example (2, 0, 1) becomes (0, 1, 2), while (0, 2, 1) stays as it is and so remains
    // distinct from it. Only rotations are applied, since a swap would hide a reversed winding.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<std::array<UInt32, 3>> CanonicalTriangles(const IndexList& list)
{
    std::vector<std::array<UInt32, 3>> triangles;
    // The bound adds to i instead of subtracting from the size, because the unsigned size of an
    // empty list would wrap.
    for (std::size_t i = 0; i + 2 < list.size(); i += 3)
        triangles.push_back(CanonicalTriangle(list[i], list[i + 1], list[i + 2]));
    // Sorting takes the order of the list out of the comparison but keeps duplicates, so a
    // triangle that is lost or given twice still shows.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// In the strip 0, 1, 2, 3 the candidate at position 1 is (1, 2, 3). Being odd it is written as 2,
// 1, 3, which keeps both triangles facing the same way.
TEST(TriStripper, CountsAndDestripsWithAlternatingWinding)
{
    struct Case
    {
        std::vector<UInt16> strip;
        int triangles;
        std::vector<UInt16> list;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 2, {0, 1, 2, 2, 1, 3}},
        // The middle two candidates are degenerate; the last sits at the odd
        // position 3.
        {{0, 1, 2, 2, 3, 4}, 2, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, 0, {}},
        {{}, 0, {}},
        {{5, 5, 5}, 0, {}},
    };
    for (const Case& c : cases)
    {
        const int count = int(c.strip.size());
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), count), c.triangles);
        // The extra element is a sentinel behind the last expected index.
        std::vector<UInt16> out16(c.list.size() + 1, 0xBEEF);
        Destripify(c.strip.data(), count, out16.data());
        EXPECT_EQ(std::vector<UInt16>(out16.begin(), out16.end() - 1), c.list);
        EXPECT_EQ(out16.back(), 0xBEEF) << "wrote past the triangles";
        std::vector<UInt32> out32(c.list.size());
        Destripify32(c.strip.data(), count, out32.data());
        EXPECT_EQ(out32, std::vector<UInt32>(c.list.begin(), c.list.end()));
    }
}

TEST(TriStripper, AppendKeepsEarlierIndicesFirst)
{
    TriangleIndices32 list(kMemGeometryTemp);
    // Values from 100 up cannot be mistaken for the strip's 0 to 3, so a moved or overwritten
    // entry shows.
    for (UInt32 i = 0; i < 6; ++i)
        list.push_back(100 + i);
    const UInt16 strip[] = {0, 1, 2, 3};
    AppendStripAsTriangles(strip, 4, list);
    EXPECT_EQ(ToVector(list), (IndexList{100, 101, 102, 103, 104, 105, 0, 1, 2, 2, 1, 3}));
}

TEST(TriStripper, StripifyBuildsTheExpectedStrips)
{
    struct Case
    {
        IndexList triangles;
        IndexList strip;
    };
    // In the strip for two separate triangles, 2 0 1 1 5 5 5 3 4, the candidates at positions 1 to
    // 5 repeat an index and vanish. The second triangle then starts at position 6, which is even,
    // so 5 3 4 keeps the winding of 3 4 5.
    const Case cases[] = {
        {{0, 1, 2}, {2, 0, 1}},
        {{0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {{0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, {1, 2, 0, 3, 4, 4, 5, 5, 5, 0, 4}},
        // Trailing indices that make no whole triangle are ignored.
        {{0, 1, 2, 7, 8}, {2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        TriangleIndices32 out(kMemGeometryTemp);
        ASSERT_EQ(Stripify(c.triangles.data(), int(c.triangles.size()), out), 1);
        EXPECT_EQ(ToVector(out), c.strip);
    }
}

TEST(TriStripper, StripifyFailureLeavesOutputUntouched)
{
    const IndexList cases[] = {
        {0, 1, 2, 1, 0, 3, 0, 1, 4}, // three triangles on edge (0, 1)
        {3, 3, 3},                   // all three edges are the same pair
        {0, 1},                      // no whole triangle
    };
    for (const IndexList& triangles : cases)
    {
        TriangleIndices32 out(kMemGeometryTemp);
        // An entry made beforehand shows whether a failed call clears or extends the output.
        out.push_back(42);
        EXPECT_EQ(Stripify(triangles.data(), int(triangles.size()), out), 0);
        EXPECT_EQ(ToVector(out), IndexList{42});
    }
}

TEST(StripBuilder, BuildWithoutAdjacencyFails)
{
    StripBuilder builder;
    StripBuilderResult result;
    EXPECT_FALSE(builder.Build(result));
    const UInt16 shared[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    // The edge (0, 1) belongs to three triangles, so adjacency is refused, and Build must go on
    // failing as it does on a fresh builder.
    EXPECT_FALSE(builder.BuildAdjacency(3, shared, nullptr));
    EXPECT_FALSE(builder.Build(result));
}

// Grids of quads split into triangles of random diagonal and winding, with
// triangles removed at random: the strip gives back exactly the input
// triangles with their windings.
TEST(StripBuilder, JoinedStripReproducesManifoldPatches)
{
    // The C++ standard fixes the sequence of mt19937 for a seed, and the raw values are used
    // without a distribution, so a failing round can be repeated on another platform.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round)
    {
        const UInt32 width = 1 + random() % 12;
        const UInt32 height = 1 + random() % 12;
        IndexList triangles;
        for (UInt32 y = 0; y < height; ++y)
        {
            for (UInt32 x = 0; x < width; ++x)
            {
                // Vertices are numbered row by row, width + 1 to a row: with width 2, the quad at
                // x = 1, y = 1 has the corners 4, 5, 7 and 8.
                const UInt32 v00 = y * (width + 1) + x;
                const UInt32 v10 = v00 + 1;
                const UInt32 v01 = v00 + width + 1;
                const UInt32 v11 = v01 + 1;
                std::array<std::array<UInt32, 3>, 2> quad;
                if (random() & 1)
                    quad = {{{v00, v10, v11}, {v00, v11, v01}}};
                else
                    quad = {{{v00, v10, v01}, {v10, v11, v01}}};
                for (auto& triangle : quad)
                {
                    if (random() % 5 == 0)
                        continue;
                    // Rotating a triangle's indices keeps its winding.
                    std::rotate(triangle.begin(), triangle.begin() + random() % 3, triangle.end());
                    triangles.insert(triangles.end(), triangle.begin(), triangle.end());
                }
            }
        }
        // A small grid can lose all its triangles, and Stripify returns 0 for a list without one.
        if (triangles.empty())
            continue;
        TriangleIndices32 strip(kMemGeometryTemp);
        ASSERT_EQ(Stripify(triangles.data(), int(triangles.size()), strip), 1);
        // The strip readers take 16-bit indices. The largest grid has 13 x 13 = 169 vertices, so
        // narrowing loses nothing.
        std::vector<UInt16> strip16(strip.begin(), strip.end());
        const int count = CountTrianglesInStrip(strip16.data(), int(strip16.size()));
        std::vector<UInt16> list16(std::size_t(count) * 3);
        Destripify(strip16.data(), int(strip16.size()), list16.data());
        EXPECT_EQ(CanonicalTriangles(IndexList(list16.begin(), list16.end())), CanonicalTriangles(triangles))
            << "round " << round;
    }
}
} // namespace

namespace
{
TEST(RadixRankSorter, SortsStablyAndKeepsRanksBetweenCalls)
{
    RadixRankSorter sorter;
    const UInt32 keys[] = {0x80000000u, 5, 0xFFFFFFFFu, 5, 0x100, 0};
    struct Case
    {
        bool isSigned;
        std::vector<UInt32> ranks;
    };
    // Ranks are input positions in sorted order: unsigned, the smallest key 0 sits at position 5,
    // so 5 comes first.
    const Case cases[] = {
        {false, {5, 1, 3, 4, 0, 2}},
        // Negative keys (top byte 128-255) first; equal keys keep the order
        // of the call before.
        {true, {0, 2, 5, 1, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // A new sorter for each case, because one that is reused with the same count would start
        // from the ranks of the case before.
        RadixRankSorter fresh;
        const UInt32* ranks = fresh.Sort(keys, 6, c.isSigned).GetRanks();
        EXPECT_EQ(std::vector<UInt32>(ranks, ranks + 6), c.ranks);
    }
    // Two keys: secondary first, then primary.
    const UInt32 secondary[] = {1, 0, 1, 0};
    const UInt32 primary[] = {7, 7, 3, 3};
    // The secondary pass gives the ranks 1, 3, 0, 2. The primary pass keeps that order among equal
    // keys, so the two 3s come out as 3, 2 and the two 7s as 1, 0; from input order it would be 2,
    // 3, 0, 1.
    sorter.Sort(secondary, 4, false);
    const UInt32* ranks = sorter.Sort(primary, 4, false).GetRanks();
    EXPECT_EQ(std::vector<UInt32>(ranks, ranks + 4), (std::vector<UInt32>{3, 2, 1, 0}));
    // A different count starts from input order again.
    const UInt32 two[] = {9, 8};
    ranks = sorter.Sort(two, 2, false).GetRanks();
    EXPECT_EQ(std::vector<UInt32>(ranks, ranks + 2), (std::vector<UInt32>{1, 0}));
}

TEST(ChunkedArray, CollapseKeepsOrderAcrossChunks)
{
    ChunkedArray array;
    // Collapsing an array without values still gives a pointer, and the array accepts values
    // afterwards.
    EXPECT_NE(array.Collapse(), nullptr);
    // 4096 bytes hold 1024 values: this spans three chunks.
    for (UInt32 i = 0; i < 5000; ++i)
        ASSERT_TRUE(array.Store(i * 3));
    const UInt32* values = array.Collapse();
    ASSERT_EQ(array.GetCount(), 5000u);
    for (UInt32 i = 0; i < 5000; ++i)
        ASSERT_EQ(values[i], i * 3);
}
} // namespace
