// Where a window shows the surface when the window manager gives it another
// size, and the way back from window positions to the surface's pixels.

#include "PlatformDependent/iPhonePlayer/Surface/SurfacePlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct PlacementCase
{
    const char* name;
    int surfaceWidth;
    int surfaceHeight;
    int drawableWidth;
    int drawableHeight;
    // The rectangle expected, from the top left.
    int x;
    int y;
    int width;
    int height;
    bool covers;
    bool oneToOne;
};

TEST(SurfacePlacementTest, FitsTheSurfaceCentredWithItsAspectKept)
{
    const PlacementCase cases[] = {
        {"its own size", 960, 640, 960, 640, 0, 0, 960, 640, true, true},
        // A fullscreen 1280 x 800 desktop: the height limits, bars left and right.
        {"fullscreen landscape", 960, 640, 1280, 800, 40, 0, 1200, 800, false, false},
        // The portrait surface in the same screen; 533.3 rounds to 533, the
        // odd pixel goes right.
        {"fullscreen portrait", 320, 480, 1280, 800, 373, 0, 533, 800, false, false},
        {"a maximised window", 960, 640, 1280, 760, 70, 0, 1140, 760, false, false},
        {"twice its size", 480, 320, 960, 640, 0, 0, 960, 640, true, false},
        // A smaller window shows it smaller: the width limits, bars above and below.
        {"a smaller window", 960, 640, 480, 480, 0, 80, 480, 320, false, false},
        {"no drawable", 960, 640, 0, 0, 0, 0, 0, 0, true, false},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfacePlacement placement =
            SurfacePlacement::Fit(c.surfaceWidth, c.surfaceHeight, c.drawableWidth, c.drawableHeight);
        EXPECT_EQ(placement.x, c.x);
        EXPECT_EQ(placement.y, c.y);
        EXPECT_EQ(placement.width, c.width);
        EXPECT_EQ(placement.height, c.height);
        EXPECT_EQ(placement.CoversDrawable(), c.covers);
        EXPECT_EQ(placement.IsOneToOne(), c.oneToOne);
    }
}

// A window position on the surface is the surface pixel under it; the bars
// are off the surface, and a position on them is taken to the nearest one
// on the surface's outermost pixels. The fullscreen landscape case has bars
// left and right; the portrait surface in a narrower window (320 x 480 in
// 240 x 480: 240 x 360 at (0, 60)) has them above and below.
TEST(SurfacePlacementTest, WindowPositionsMapBackToTheSurfacesPixels)
{
    struct Position
    {
        Vector2f window;
        bool onSurface;
        Vector2f surface;
        // The surface pixel of the nearest position on the surface.
        Vector2f nearest;
    };
    struct Case
    {
        const char* name;
        SurfacePlacement placement;
        std::vector<Position> positions;
    };
    const Case cases[] = {
        {"bars left and right",
         SurfacePlacement::Fit(960, 640, 1280, 800),
         {
             {{40.0F, 0.0F}, true, {0.0F, 0.0F}, {0.0F, 0.0F}},
             {{640.0F, 400.0F}, true, {480.0F, 320.0F}, {480.0F, 320.0F}},
             {{1050.0F, 720.0F}, true, {808.0F, 576.0F}, {808.0F, 576.0F}},
             {{1239.0F, 799.0F}, true, {959.2F, 639.2F}, {959.2F, 639.2F}},
             {{39.0F, 400.0F}, false, {-0.8F, 320.0F}, {0.0F, 320.0F}},
             {{1240.0F, 400.0F}, false, {960.0F, 320.0F}, {959.2F, 320.0F}},
         }},
        {"bars above and below",
         SurfacePlacement::Fit(320, 480, 240, 480),
         {
             {{0.0F, 60.0F}, true, {0.0F, 0.0F}, {0.0F, 0.0F}},
             {{120.0F, 240.0F}, true, {160.0F, 240.0F}, {160.0F, 240.0F}},
             {{239.0F, 419.0F}, true, {318.6667F, 478.6667F}, {318.6667F, 478.6667F}},
             {{120.0F, 59.0F}, false, {160.0F, -1.3333F}, {160.0F, 0.0F}},
             {{120.0F, 420.0F}, false, {160.0F, 480.0F}, {160.0F, 478.6667F}},
             {{-5.0F, 470.0F}, false, {-6.6667F, 546.6667F}, {0.0F, 478.6667F}},
         }},
    };
    for (const Case& c : cases)
    {
        for (const Position& p : c.positions)
        {
            SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(int(p.window.x)) + ", " +
                         std::to_string(int(p.window.y)));
            EXPECT_EQ(c.placement.Contains(p.window), p.onSurface);
            const Vector2f surface = c.placement.ToSurfacePixel(p.window);
            EXPECT_NEAR(surface.x, p.surface.x, 1e-3);
            EXPECT_NEAR(surface.y, p.surface.y, 1e-3);
            const Vector2f nearest = c.placement.ToSurfacePixel(c.placement.NearestOnSurface(p.window));
            EXPECT_NEAR(nearest.x, p.nearest.x, 1e-3);
            EXPECT_NEAR(nearest.y, p.nearest.y, 1e-3);
        }
    }
}
} // namespace
