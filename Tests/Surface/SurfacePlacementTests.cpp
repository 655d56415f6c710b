// Where a window shows the surface when the window manager gives it another
// size, and the way back from window positions to the surface's pixels.

#include "PlatformDependent/iPhonePlayer/Surface/SurfacePlacement.h"

#include <gtest/gtest.h>

#include <string>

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

// The fullscreen landscape case: a window position on the surface is the
// surface pixel under it; the bars are off the surface.
TEST(SurfacePlacementTest, WindowPositionsMapBackToTheSurfacesPixels)
{
    const SurfacePlacement placement = SurfacePlacement::Fit(960, 640, 1280, 800);
    struct Position
    {
        Vector2f window;
        bool onSurface;
        Vector2f surface;
    };
    const Position positions[] = {
        {{40.0F, 0.0F}, true, {0.0F, 0.0F}},         {{640.0F, 400.0F}, true, {480.0F, 320.0F}},
        {{1050.0F, 720.0F}, true, {808.0F, 576.0F}}, {{1239.0F, 799.0F}, true, {959.2F, 639.2F}},
        {{39.0F, 400.0F}, false, {-0.8F, 320.0F}},   {{1240.0F, 400.0F}, false, {960.0F, 320.0F}},
    };
    for (const Position& p : positions)
    {
        SCOPED_TRACE(std::to_string(int(p.window.x)) + ", " + std::to_string(int(p.window.y)));
        EXPECT_EQ(placement.Contains(p.window), p.onSurface);
        const Vector2f surface = placement.ToSurfacePixel(p.window);
        EXPECT_NEAR(surface.x, p.surface.x, 1e-3);
        EXPECT_NEAR(surface.y, p.surface.y, 1e-3);
    }
}
} // namespace
