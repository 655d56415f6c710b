// Bitmap text in the bench, on a small font built in code (BitmapTextChecks):
// the quads the layout writes for the nine anchors, spacing and kerning,
// style codes, characters outside the glyph table and past the capacity,
// the order of a quad's corners, colours and triangles, the commit paths
// (what each flag uploads and which arrays it replaces) and the screen fit.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kDefaultCapacity = 16;

std::string TextNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value + 0.0F));
    return text;
}

// "<left>,<bottom>..<right>,<top>" as BitmapTextChecks.Boxes writes it.
std::string Box(float left, float bottom, float right, float top)
{
    return TextNumber(left) + "," + TextNumber(bottom) + ".." + TextNumber(right) + "," + TextNumber(top);
}

void Make(GameBench& bench, bool styledFont, int capacity, const std::string& text)
{
    uint8_t styled = styledFont ? 1 : 0;
    bench.Call("BitmapTextChecks", "Make", {&styled, &capacity, GameBench::String(text)});
}

void SetText(GameBench& bench, const std::string& text)
{
    bench.Call("BitmapTextChecks", "SetText", {GameBench::String(text)});
}

void SetFlag(GameBench& bench, const char* setter, bool on)
{
    uint8_t value = on ? 1 : 0;
    bench.Call("BitmapTextChecks", setter, {&value});
}

std::string Read(GameBench& bench, const char* reader, int count)
{
    return bench.Text("BitmapTextChecks", reader, {&count});
}

std::string Read(GameBench& bench, const char* reader)
{
    return bench.Text("BitmapTextChecks", reader);
}

void Commit(GameBench& bench)
{
    bench.Call("BitmapTextChecks", "Commit");
}

void ClearScene(GameBench& bench)
{
    bench.Call("BenchScene", "Clear");
    bench.StepFrames(1);
}

// The test font's glyphs at the pen x and baseline y: 'A' spans (0, 0) to
// (2, 2) and advances 2, 'B' spans (0, −1) to (3, 2) and advances 3; the line
// step is 2.
std::string BoxOfA(float penX, float baseline)
{
    return Box(penX, baseline, penX + 2, baseline + 2);
}
std::string BoxOfB(float penX, float baseline)
{
    return Box(penX, baseline - 1, penX + 3, baseline + 2);
}

// An anchor with the first baseline of a block of one line (height −2) and of
// two lines (−4), and the x offsets of lines of widths 5 and 2.
struct AnchorCase
{
    int anchor;
    float firstBaselineOneLine;
    float firstBaselineTwoLines;
    float offsetOfWidth5;
    float offsetOfWidth2;
};

TEST(BitmapTextTest, TheNineAnchorsPlaceOneAndTwoLinesAroundTheOrigin)
{
    const AnchorCase cases[] = {
        {0, -2, -2, 0, 0},  {1, -2, -2, -2.5F, -1}, {2, -2, -2, -5, -2},  {3, -1, 0, 0, 0},  {4, -1, 0, -2.5F, -1},
        {5, -1, 0, -5, -2}, {6, 0, 2, 0, 0},        {7, 0, 2, -2.5F, -1}, {8, 0, 2, -5, -2},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            Make(bench, false, kDefaultCapacity, "");
            for (const AnchorCase& row : cases)
            {
                SCOPED_TRACE("anchor " + std::to_string(row.anchor));
                int anchor = row.anchor;
                bench.Call("BitmapTextChecks", "SetAnchor", {&anchor});
                SetText(bench, "AB");
                Commit(bench);
                float y = row.firstBaselineOneLine;
                EXPECT_EQ(Read(bench, "Boxes", 2),
                          BoxOfA(row.offsetOfWidth5, y) + " " + BoxOfB(2 + row.offsetOfWidth5, y));
                EXPECT_EQ(Read(bench, "Summary"), "2 | 5,-2 | 2 2");

                SetText(bench, "AB\nA");
                Commit(bench);
                y = row.firstBaselineTwoLines;
                EXPECT_EQ(Read(bench, "Boxes", 3), BoxOfA(row.offsetOfWidth5, y) + " " +
                                                       BoxOfB(2 + row.offsetOfWidth5, y) + " " +
                                                       BoxOfA(row.offsetOfWidth2, y - 2));
                EXPECT_EQ(Read(bench, "Summary"), "3 | 5,-4 | 3 3");
            }
        });
}

// A case of a table on one text: its set-up (after a fresh text of the test
// font, upper-left anchored), then the boxes of its quads and the summary
// (drawn quads | measured size | counted up to the capacity, in all).
struct LayoutCase
{
    const char* name;
    std::function<void(GameBench&)> setup;
    const char* text;
    int quads;
    std::string boxes;
    const char* summary;
};

// Each case on a fresh text of the test font (showing "B" first, so that
// collapsed quads show), upper-left anchored, in one process.
template <size_t Count> void RunLayoutCases(const LayoutCase (&cases)[Count])
{
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const LayoutCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                Make(bench, false, kDefaultCapacity, "B");
                int upperLeft = 0;
                bench.Call("BitmapTextChecks", "SetAnchor", {&upperLeft});
                row.setup(bench);
                SetText(bench, row.text);
                Commit(bench);
                EXPECT_EQ(Read(bench, "Boxes", row.quads), row.boxes);
                EXPECT_EQ(Read(bench, "Summary"), row.summary);
                ClearScene(bench);
            }
        });
}

TEST(BitmapTextTest, SpacingScaleAndKerningMoveThePenAndTheLines)
{
    const LayoutCase cases[] = {
        {"scale, letter and line spacing",
         [](GameBench& bench)
         {
             Vector3f scale(2, 0.5F, 1);
             bench.Call("BitmapTextChecks", "SetScale", {&scale});
             float letter = 0.5F;
             float line = 2;
             bench.Call("BitmapTextChecks", "SetSpacing", {&letter, &line});
         },
         "AB\nA", 3, "0,-2..4,-1 5,-2.5..11,-1 0,-4..4,-3", "3 | 12,-4 | 3 3"},
        {"kerning off", [](GameBench&) {}, "AB\nBA", 4,
         BoxOfA(0, -2) + " " + BoxOfB(2, -2) + " " + BoxOfB(0, -4) + " " + BoxOfA(3, -4), "4 | 5,-4 | 4 4"},
        // A B matches the second pair (0.5; the third, 7, is never reached),
        // B A the first (−1); A before a line break kerns with nothing.
        {"kerning on", [](GameBench& bench) { SetFlag(bench, "SetKerning", true); }, "AB\nBA", 4,
         BoxOfA(0, -2) + " " + BoxOfB(2.5F, -2) + " " + BoxOfB(0, -4) + " " + BoxOfA(2, -4), "4 | 5.5,-4 | 4 4"},
        {"kerning on, scaled",
         [](GameBench& bench)
         {
             SetFlag(bench, "SetKerning", true);
             Vector3f scale(2, 1, 1);
             bench.Call("BitmapTextChecks", "SetScale", {&scale});
         },
         "AB", 2, "0,-2..4,0 5,-3..11,0", "2 | 11,-2 | 2 2"},
    };
    RunLayoutCases(cases);
}

// Texts of the styled or plain test font (4 style variants when styled),
// starting at style index 2: the glyph each quad shows (its u: 'A' 0.1, 'B'
// 0.2, caret 0.9, other codes of the table 0.5, glyph 0 0), the style offset
// each quad was drawn with, and the summary.
struct StyleCase
{
    const char* name;
    bool styledFont;
    bool styleCodes;
    const char* text;
    int quads;
    const char* glyphs;
    const char* styles;
    const char* summary;
};

TEST(BitmapTextTest, StyleCodesSwitchVariantsOnlyWithCodesOnAndAStyledFont)
{
    const StyleCase cases[] = {
        {"a code, then a doubled caret", true, true, "A^1B^^", 3, "0.1 0.2 0.9", "0.5 0.25 0.25", "3 | 6,-2 | 3 3"},
        {"a trailing caret is drawn", true, true, "A^", 2, "0.1 0.9", "0.5 0.5", "2 | 3,-2 | 2 2"},
        {"codes off", true, false, "A^1B", 4, "0.1 0.9 0.5 0.2", "0.5 0.5 0.5 0.5", "4 | 6.5,-2 | 4 4"},
        {"a font without styles", false, true, "A^1B", 4, "0.1 0.9 0.5 0.2", "none", "4 | 6.5,-2 | 4 4"},
        {"codes outside the glyph table draw glyph 0", true, true,
         "a\xC3\xA9"
         "B",
         3, "0 0 0.2", "0.5 0.5 0.5", "3 | 5,-2 | 3 3"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const StyleCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                Make(bench, row.styledFont, kDefaultCapacity, "");
                int styleIndex = 2;
                bench.Value<int>("BitmapTextChecks", "SetStyleIndex", {&styleIndex});
                SetFlag(bench, "SetStyleCodes", row.styleCodes);
                SetText(bench, row.text);
                Commit(bench);
                EXPECT_EQ(Read(bench, "GlyphUs", row.quads), row.glyphs);
                EXPECT_EQ(Read(bench, "StyleUs", row.quads), row.styles);
                EXPECT_EQ(Read(bench, "Summary"), row.summary);
                ClearScene(bench);
            }
        });
}

TEST(BitmapTextTest, TheStyleIndexIsStoredModuloTheFontsStyleCount)
{
    struct IndexCase
    {
        bool styledFont;
        int index;
        int stored;
    };
    const IndexCase cases[] = {{true, 3, 3}, {true, 5, 1}, {true, 8, 0}, {true, -1, 3}, {false, 5, 0}};
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const IndexCase& row : cases)
            {
                SCOPED_TRACE(std::to_string(row.index) + (row.styledFont ? " of 4" : " of 1"));
                Make(bench, row.styledFont, kDefaultCapacity, "A");
                int index = row.index;
                EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "SetStyleIndex", {&index}), row.stored);
                EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "Dirty"), 1);
                ClearScene(bench);
            }
        });
}

TEST(BitmapTextTest, TheCapacityCutsTheTextAndEmptyTextsOrGlyphTablesDrawNothing)
{
    const LayoutCase cases[] = {
        {"20 characters in 16", [](GameBench&) {}, "AAAAAAAAAAAAAAAAAAAA", 1, BoxOfA(0, -2), "16 | 32,-2 | 16 20"},
        // The line break after the fourth character is not reached: one line.
        {"a line past a capacity of 4",
         [](GameBench& bench)
         {
             int capacity = 4;
             bench.Call("BitmapTextChecks", "SetMaxCharacters", {&capacity});
         },
         "AAAA\nB", 1, BoxOfA(0, -2), "4 | 8,-2 | 4 5"},
        {"an empty text", [](GameBench&) {}, "", 1, Box(0, 0, 0, 0), "0 | 0,-2 | 0 0"},
        {"only line breaks", [](GameBench&) {}, "\n\n", 1, Box(0, 0, 0, 0), "0 | 0,-6 | 0 0"},
        // A font without glyphs, or an empty slot, has nothing to draw for
        // the character: it takes no quad and no advance and does not count.
        {"an empty glyph table", [](GameBench& bench) { SetFlag(bench, "EmptyGlyphs", true); }, "AB", 1,
         Box(0, 0, 0, 0), "0 | 0,-2 | 0 0"},
        {"an empty slot", [](GameBench& bench) { SetFlag(bench, "EmptyGlyphs", false); }, "AB", 1, BoxOfB(0, -2),
         "1 | 3,-2 | 1 1"},
    };
    RunLayoutCases(cases);
}

TEST(BitmapTextTest, AQuadsCornersCoordinatesColoursAndTrianglesFollowTheGlyph)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            Make(bench, true, 2, "");
            int styleIndex = 1;
            bench.Value<int>("BitmapTextChecks", "SetStyleIndex", {&styleIndex});
            ColorRGBAf red(1, 0, 0, 1);
            ColorRGBAf blue(0, 0, 1, 1);
            uint8_t gradient = 1;
            bench.Call("BitmapTextChecks", "SetColors", {&red, &blue, &gradient});
            SetText(bench, "B");
            Commit(bench);
            // Lower-left anchored: the only line's baseline is the origin.
            int quad = 0;
            EXPECT_EQ(bench.Text("BitmapTextChecks", "Quad", {&quad}), "0,-1,0 3,-1,0 0,2,0 3,2,0\n"
                                                                       "0.2,0 0.3,0 0.2,0.5 0.3,0.5\n"
                                                                       "0.25,0 0.5,0 0.25,1 0.5,1\n"
                                                                       "1,0,0,1 1,0,0,1 0,0,1,1 0,0,1,1");
            quad = 1;
            EXPECT_EQ(bench.Text("BitmapTextChecks", "Quad", {&quad}), "0,0,0 0,0,0 0,0,0 0,0,0\n"
                                                                       "0,0 0,0 0,0 0,0\n"
                                                                       "0,0 0,0 0,0 0,0\n"
                                                                       "1,0,0,1 1,0,0,1 0,0,1,1 0,0,1,1");
            EXPECT_EQ(Read(bench, "Triangles", 2), "0 1 3 2 0 3 4 5 7 6 4 7");
            EXPECT_EQ(Read(bench, "MeshState"), "same same same same 8");

            // Without the gradient every vertex takes the first colour.
            gradient = 0;
            bench.Call("BitmapTextChecks", "SetColors", {&red, &blue, &gradient});
            Commit(bench);
            quad = 0;
            const std::string corners = bench.Text("BitmapTextChecks", "Quad", {&quad});
            EXPECT_EQ(corners.substr(corners.rfind('\n') + 1), "1,0,0,1 1,0,0,1 1,0,0,1 1,0,0,1");
        });
}

TEST(BitmapTextTest, CommitsUploadWhatTheirFlagsMarkAndReallocateOnlyForCapacity)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            Make(bench, false, 4, "AB");
            bench.Call("BitmapTextChecks", "KeepArrays");
            EXPECT_EQ(Read(bench, "State"), "16 vertices dirty 0 mesh 16");
            EXPECT_EQ(Read(bench, "MeshState"), "same same none same 16");
            // The collapsed quads sit at the origin, inside the box.
            EXPECT_EQ(Read(bench, "MeshBounds"), "2.5,0.5,0 5,3,0");

            // A text change: the same arrays, the unused quad collapsed, the
            // bounds follow the text.
            SetText(bench, "A");
            EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "Dirty"), 1);
            Commit(bench);
            EXPECT_TRUE(bench.Value<bool>("BitmapTextChecks", "SameArrays"));
            EXPECT_EQ(Read(bench, "Boxes", 2), "0,0..2,2 0,0..0,0");
            EXPECT_EQ(Read(bench, "State"), "16 vertices dirty 0 mesh 16");
            EXPECT_EQ(Read(bench, "MeshState"), "same same none same 16");
            EXPECT_EQ(Read(bench, "MeshBounds"), "1,1,0 2,2,0");

            // A colour change uploads the colours alone.
            bench.Call("BitmapTextChecks", "MarkMeshVertices");
            ColorRGBAf green(0, 1, 0, 1);
            uint8_t gradient = 0;
            bench.Call("BitmapTextChecks", "SetColors", {&green, &green, &gradient});
            EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "Dirty"), 2);
            Commit(bench);
            EXPECT_TRUE(bench.Value<bool>("BitmapTextChecks", "SameArrays"));
            EXPECT_EQ(Read(bench, "MeshState"), "differs same none same 16");

            // A capacity change rebuilds everything into new arrays.
            int capacity = 6;
            bench.Call("BitmapTextChecks", "SetMaxCharacters", {&capacity});
            EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "Dirty"), 4);
            Commit(bench);
            EXPECT_FALSE(bench.Value<bool>("BitmapTextChecks", "SameArrays"));
            EXPECT_EQ(Read(bench, "State"), "24 vertices dirty 0 mesh 24");
            EXPECT_EQ(Read(bench, "MeshState"), "same same none same 24");
            EXPECT_EQ(Read(bench, "Triangles", 6), "0 1 3 2 0 3 4 5 7 6 4 7 8 9 11 10 8 11 12 13 15 14 12 15 "
                                                   "16 17 19 18 16 19 20 21 23 22 20 23");

            // Rebuild without reallocating does nothing while no capacity
            // flag is set; with it, new arrays.
            bench.Call("BitmapTextChecks", "KeepArrays");
            uint8_t reallocate = 0;
            bench.Call("BitmapTextChecks", "Rebuild", {&reallocate});
            EXPECT_TRUE(bench.Value<bool>("BitmapTextChecks", "SameArrays"));
            reallocate = 1;
            bench.Call("BitmapTextChecks", "Rebuild", {&reallocate});
            EXPECT_FALSE(bench.Value<bool>("BitmapTextChecks", "SameArrays"));
            EXPECT_EQ(Read(bench, "State"), "24 vertices dirty 0 mesh 24");

            // A font with styles needs style coordinates: a capacity change.
            SetFlag(bench, "SetFont", true);
            EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "Dirty"), 5);
            Commit(bench);
            EXPECT_EQ(Read(bench, "MeshState"), "same same same same 24");
            // A font like the last one is a geometry change only.
            SetFlag(bench, "SetFont", true);
            EXPECT_EQ(bench.Value<int>("BitmapTextChecks", "Dirty"), 1);
            Commit(bench);

            // Arrays of another capacity than the field's are rebuilt.
            capacity = 3;
            bench.Call("BitmapTextChecks", "SetCapacityField", {&capacity});
            SetText(bench, "AB");
            Commit(bench);
            EXPECT_EQ(Read(bench, "State"), "12 vertices dirty 0 mesh 12");
            capacity = 24;
            bench.Call("BitmapTextChecks", "SetCapacityField", {&capacity});
            Commit(bench);
            EXPECT_EQ(Read(bench, "State"), "96 vertices dirty 0 mesh 96");

            // Without a font a commit does nothing and keeps its flags.
            bench.Call("BitmapTextChecks", "SetNoFont");
            SetText(bench, "B");
            Commit(bench);
            EXPECT_EQ(Read(bench, "State"), "96 vertices dirty 1 mesh 96");
        });
}

TEST(BitmapTextTest, WithoutAFontOrAMeshTheRebuildWaitsOrSkipsTheUpload)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // No font when it wakes: an empty mesh, the capacity flag kept.
            bench.Call("BitmapTextChecks", "MakeWithoutFont", {GameBench::String("AB")});
            EXPECT_EQ(Read(bench, "State"), "no arrays dirty 4 mesh 0");
            SetText(bench, "AB");
            Commit(bench);
            EXPECT_EQ(Read(bench, "State"), "no arrays dirty 5 mesh 0");
            SetFlag(bench, "SetFont", false);
            Commit(bench);
            EXPECT_EQ(Read(bench, "State"), "64 vertices dirty 0 mesh 64");
            EXPECT_EQ(Read(bench, "Summary"), "2 | 5,-2 | 2 2");
            ClearScene(bench);

            // Not awake yet: no mesh to fill, the flags cleared all the same.
            bench.Call("BitmapTextChecks", "MakeAsleep", {GameBench::String("AB")});
            EXPECT_EQ(Read(bench, "State"), "no arrays dirty 4 no mesh");
            uint8_t reallocate = 1;
            bench.Call("BitmapTextChecks", "Rebuild", {&reallocate});
            EXPECT_EQ(Read(bench, "State"), "64 vertices dirty 0 no mesh");
            EXPECT_EQ(Read(bench, "Summary"), "2 | 5,-2 | 2 2");
        });
}

const int kTextFitNoCamera = 0;
const int kTextFitOrthographic = 1;
const int kTextFitPerspective = 2;

// Cameras at z −10: orthographic of half height 5, or perspective of 60°,
// whose half height is tan 30° ≈ 0.57735 per unit of distance.
TEST(BitmapTextTest, FitToScreenScalesByTheHalfHeightAtTheTextsDepth)
{
    struct FitCase
    {
        const char* name;
        int camera;
        bool screenScale;
        float z;
        Vector3f scale;
        const char* fitted;
    };
    const FitCase cases[] = {
        {"a screen scale on an orthographic camera", kTextFitOrthographic, true, 3.0F, Vector3f(1, 1, 1), "5,5,5"},
        {"a screen scale on a perspective camera", kTextFitPerspective, true, 2.0F, Vector3f(1, 1, 1),
         "6.9282,6.9282,6.9282"},
        {"no screen scale, an orthographic camera", kTextFitOrthographic, false, 3.0F, Vector3f(1, 1, 1), "5,5,5"},
        {"no screen scale, a perspective camera", kTextFitPerspective, false, 2.0F, Vector3f(1, 1, 1),
         "6.9282,6.9282,6.9282"},
        {"no camera", kTextFitNoCamera, false, 0.0F, Vector3f(1, 1, 1), "1,1,1"},
        {"negative components keep their sign, zero counts as positive", kTextFitOrthographic, true, 0.0F,
         Vector3f(-2, 1, 0), "-5,5,5"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const FitCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                int camera = row.camera;
                uint8_t screenScale = row.screenScale ? 1 : 0;
                float z = row.z;
                Vector3f scale = row.scale;
                EXPECT_EQ(bench.Text("BitmapTextChecks", "Fit", {&camera, &screenScale, &z, &scale}), row.fitted);
                ClearScene(bench);
            }
        });
}
} // namespace
