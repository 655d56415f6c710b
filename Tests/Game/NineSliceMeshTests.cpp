// NineSliceMesh in the bench: the 4 × 4 grid it builds from an entry's quad
// (positions, texture coordinates and bounds read back from the engine's
// mesh) over a table of sizes and borders, the triangles' winding, the tint
// with and without premultiplication, the start-up (index reset, the base's
// screen fit, no set) and the mesh's end with the component.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
const int kUnitQuad = 0;
const int kOffsetQuad = 1;
const int kTriangle = 2;

// As the fixtures print numbers: four decimals at most, no trailing zeros,
// no negative zero.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", double(value));
    std::string number(text);
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.')
        number.pop_back();
    return number == "-0" ? "0" : number;
}

using GridLine = std::array<float, 4>;

// "<positions> / <texture coordinates> / <bounds>" of a grid whose vertex
// 4 × row + column lies at (xs[column], ys[row], 0) with texture coordinate
// (us[column], vs[row]).
std::string Grid(const GridLine& xs, const GridLine& ys, const GridLine& us, const GridLine& vs)
{
    std::string positions;
    std::string coordinates;
    float low[2] = {xs[0], ys[0]};
    float high[2] = {xs[0], ys[0]};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const char* gap = positions.empty() ? "" : " ";
            positions += gap + Number(xs[column]) + "," + Number(ys[row]) + ",0";
            coordinates += gap + Number(us[column]) + "," + Number(vs[row]);
            low[0] = std::min(low[0], xs[column]);
            high[0] = std::max(high[0], xs[column]);
            low[1] = std::min(low[1], ys[row]);
            high[1] = std::max(high[1], ys[row]);
        }
    const std::string bounds = Number((low[0] + high[0]) * 0.5F) + "," + Number((low[1] + high[1]) * 0.5F) + ",0 " +
                               Number(high[0] - low[0]) + "," + Number(high[1] - low[1]) + ",0";
    return positions + " / " + coordinates + " / " + bounds;
}

// A panel of the entry at the size with every border the same, awake.
void MakePanel(GameBench& bench, int entry, Vector3f size, float border)
{
    bench.Call("NineSliceChecks", "MakePanel", {&entry, &size, &border});
}

struct GridCase
{
    const char* name;
    int entry;
    Vector3f size;
    float border;
    // Applied through the size setter after the panel woke at size (1, 1, 1).
    bool resized;
    std::string grid;
};

TEST(NineSliceMeshTest, TheGridKeepsTheBordersAndStretchesTheMiddle)
{
    const GridLine unit = {0.0F, 0.2F, 0.8F, 1.0F};
    const GridCase cases[] = {
        {"a unit quad at size 1 is the quad", kUnitQuad, Vector3f(1, 1, 1), 0.2F, false, Grid(unit, unit, unit, unit)},
        {"a wider size widens the middle column only", kUnitQuad, Vector3f(3, 1, 1), 0.2F, true,
         Grid({0.0F, 0.2F, 2.8F, 3.0F}, unit, unit, unit)},
        {"zero borders make coinciding pairs", kUnitQuad, Vector3f(2, 1, 1), 0.0F, false,
         Grid({0, 0, 2, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1})},
        {"borders larger than the size fold the middle", kUnitQuad, Vector3f(0.5F, 0.5F, 1), 0.8F, false,
         Grid({0.0F, 0.8F, -0.3F, 0.5F}, {0.0F, 0.8F, -0.3F, 0.5F}, {0.0F, 0.8F, 0.2F, 1.0F},
              {0.0F, 0.8F, 0.2F, 1.0F})},
        // The origin scales with the size; the edges (1 along x, 2 along y)
        // are measured in borders and sizes.
        {"an offset quad over part of the sheet", kOffsetQuad, Vector3f(2, 1.5F, 1), 0.25F, false,
         Grid({-1.0F, -0.75F, 0.75F, 1.0F}, {-0.75F, -0.25F, 1.75F, 2.25F}, {0.0F, 0.125F, 0.375F, 0.5F},
              {0.0F, 0.25F, 0.75F, 1.0F})},
        {"three vertices make no panel", kTriangle, Vector3f(1, 1, 1), 0.2F, false,
         Grid({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0})},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const GridCase& gridCase : cases)
            {
                SCOPED_TRACE(gridCase.name);
                MakePanel(bench, gridCase.entry, gridCase.resized ? Vector3f(1, 1, 1) : gridCase.size, gridCase.border);
                if (gridCase.resized)
                {
                    Vector3f size = gridCase.size;
                    bench.Call("NineSliceChecks", "SetSize", {&size});
                }
                EXPECT_EQ(bench.Text("NineSliceChecks", "Grid"), gridCase.grid);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(NineSliceMeshTest, EveryCellIsTwoTrianglesFacingTheCameraAsTheEntriesQuads)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePanel(bench, kUnitQuad, Vector3f(2, 1, 1), 0.25F);
            EXPECT_EQ(bench.Text("NineSliceChecks", "Winding"), "54 18");
            // The entry's own quad is wound the same way.
            EXPECT_EQ(bench.Text("NineSliceChecks", "EntryQuadWinding"), "6 2");
        });
}

struct TintCase
{
    const char* name;
    bool premultiply;
    // The first and last vertex colours, then the mesh's first colour as
    // stored (bytes).
    const char* colors;
};

TEST(NineSliceMeshTest, TheTintColoursEveryVertexPremultipliedWhenTheSetAsks)
{
    const TintCase cases[] = {
        {"premultiplied", true, "0.5,0.25,0,0.5 0.5,0.25,0,0.5 / 128,64,0,128"},
        {"plain", false, "1,0.5,0,0.5 1,0.5,0,0.5 / 255,128,0,128"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const TintCase& tintCase : cases)
            {
                SCOPED_TRACE(tintCase.name);
                MakePanel(bench, kUnitQuad, Vector3f(1, 1, 1), 0.2F);
                ColorRGBAf tint(1.0F, 0.5F, 0.0F, 0.5F);
                uint8_t premultiply = tintCase.premultiply ? 1 : 0;
                EXPECT_EQ(bench.Text("NineSliceChecks", "Tinted", {&premultiply, &tint}), tintCase.colors);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(NineSliceMeshTest, WakesOnASetAndFitsToTheScreenThroughTheBasesStart)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // An orthographic main camera of half height 4: the fit makes
            // 4 × the set's pixel scale of 0.5 on every axis.
            bench.Call("NineSliceChecks", "MakeCamera");
            bench.Call("NineSliceChecks", "MakeFittedPanel");
            // Woken: the index outside the set is reset, the size not yet
            // fitted.
            EXPECT_EQ(bench.Text("NineSliceChecks", "State"), "0 1,1,1");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("NineSliceChecks", "State"), "0 2,2,2");
            const GridLine xs = {0.0F, 0.2F, 1.8F, 2.0F};
            EXPECT_EQ(bench.Text("NineSliceChecks", "Grid"),
                      Grid(xs, xs, {0.0F, 0.2F, 0.8F, 1.0F}, {0.0F, 0.2F, 0.8F, 1.0F}));
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("NineSliceChecks", "State"), "0 2,2,2");
        });
}

TEST(NineSliceMeshTest, DrawsTheEntrysMaterialAndDestroysItsMeshWithItself)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePanel(bench, kUnitQuad, Vector3f(1, 1, 1), 0.2F);
            EXPECT_TRUE(bench.Value<bool>("NineSliceChecks", "DrawsEntryMaterial"));
            bench.Call("NineSliceChecks", "DestroyPanel");
            bench.StepFrames(1);
            EXPECT_TRUE(bench.Value<bool>("NineSliceChecks", "MeshDestroyed"));
            // Without a set the panel stays empty, with no error.
            EXPECT_EQ(bench.Text("NineSliceChecks", "MakeBarePanel"), "no mesh");
            bench.StepFrames(1);
        });
}
} // namespace
