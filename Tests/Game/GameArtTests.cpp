// The generated art (gameart.assets) as the game reads it, on a data folder
// of its own beside the game's script table: every character of the game's
// texts has a glyph of the font, a BitmapText lays a line out from the glyph
// table, and shape meshes build from the shape sets' entries with the sprite
// material and the entries' collision data (GameArtChecks).
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
GameBenchOptions ArtBench()
{
    GameBenchOptions options;
    options.dataFolder = TestsBuildFolder() + "/Game/Data/GameArt";
    return options;
}

TEST(GameArtTest, TheFontHasAGlyphForEveryCharacterOfTheGamesTexts)
{
    RunInGameBench([](GameBench& bench) { EXPECT_EQ(bench.Text("GameArtChecks", "MissingCharacters"), ""); },
                   ArtBench());
}

TEST(GameArtTest, ATextLaysItsLineOutFromTheGlyphTable)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // "Best 120": advances of 0.1 a texel plus one clear column (B 6,
            // e 6, s 5, t 5, space 3, 1 4, 2 6, 0 6 texels), one line of
            // height 1 centred on the origin; the B's quad runs from 0.05
            // below the baseline (0.15 above the line's bottom, −0.5) to the
            // capital height, its texture rectangle the B's cell of the atlas
            // (column 3, row 2 of the font's block, texels 25–30 across and
            // 98–107 up of 256 × 128).
            EXPECT_EQ(bench.Text("GameArtChecks", "Text", {GameBench::String("Best 120")}),
                      "8 4.1 -1 / -2.05,-0.55,0 -1.55,-0.55,0 -2.05,0.35,0 -1.55,0.35,0 / "
                      "0.0977,0.7656 0.1172,0.7656 0.0977,0.8359 0.1172,0.8359 / Game Art Sprite");
        },
        ArtBench());
}

TEST(GameArtTest, ShapeMeshesBuildFromTheShapeSets)
{
    struct SpriteCase
    {
        const char* set;
        const char* entry;
        bool nineSlice;
        // "<set name>: <index> <vertices> <triangle indices> <bounds centre extents>
        // <material> <collider>"
        const char* shown;
    };
    const SpriteCase cases[] = {
        {"circles", "circle", false, "Circles: 0 33 96 0,0,0 0.5,0.5,0 Game Art Sprite none"},
        {"circles", "circle solid", false, "Circles: 3 33 96 0,0,0 0.5,0.5,0 Game Art Sprite mesh convex"},
        {"stars", "stars0", false, "Stars: 2 60 180 0,0.0477,0 1.5755,0.4523,0 Game Art Sprite none"},
        {"stars", "stars3", false, "Stars: 5 33 90 0,0.0477,0 1.5755,0.4523,0 Game Art Sprite none"},
        {"panels", "released", false, "Panels: 2 4 6 0,0,0 0.5,0.5,0 Game Art Sprite box 0,0,0 0.5,0.5,0.5"},
        {"panels", "panel", true, "Panels: 0 16 54 0,0,0 0.5,0.5,0 Game Art Sprite none"},
        {"sheets", "twinkle", false, "Sheets: 0 4 6 0,0,0 0.5,0.5,0 Twinkle Sheet Sprite none"},
        {"surfaces", "ripples", false, "Surfaces: 0 4 6 0,0,0 0.5,0.5,0 Ripples Surface none"},
    };
    RunInGameBench(
        [&cases](GameBench& bench)
        {
            for (const SpriteCase& sprite : cases)
            {
                SCOPED_TRACE(std::string(sprite.set) + " / " + sprite.entry);
                bool nineSlice = sprite.nineSlice;
                EXPECT_EQ(bench.Text("GameArtChecks", "Sprite",
                                     {GameBench::String(sprite.set), GameBench::String(sprite.entry), &nineSlice}),
                          sprite.shown);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        },
        ArtBench());
}
} // namespace
