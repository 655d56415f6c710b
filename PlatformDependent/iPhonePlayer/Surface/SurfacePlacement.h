#pragma once

// Where a window shows the game's surface when the window's drawable is not
// the surface's size (a window manager's fullscreen or maximised window): as
// large as the drawable holds with the surface's aspect kept, centred, the
// rest of the drawable black. The same rectangle takes window positions back
// to the surface's pixels, so that a touch lands where it is seen.

#include "Runtime/Math/Vector2.h"

struct SurfacePlacement
{
    // The placement of a surface of surfaceWidth x surfaceHeight pixels in a
    // drawable of drawableWidth x drawableHeight; empty (0 x 0) when either
    // size is not positive.
    static SurfacePlacement Fit(int surfaceWidth, int surfaceHeight, int drawableWidth, int drawableHeight);

    // Whether the surface covers the whole drawable (no border to clear).
    bool CoversDrawable() const;
    // Whether it is shown at its own size, a pixel for a pixel.
    bool IsOneToOne() const;
    // Whether a drawable position (pixels from the top left) is on the surface.
    bool Contains(const Vector2f& drawablePixel) const;
    // The surface pixel (from the top left) under a drawable position.
    Vector2f ToSurfacePixel(const Vector2f& drawablePixel) const;
    // A drawable position on the surface as it is; one off it taken to the
    // nearest position on it (on its outermost pixels), as a finger dragged
    // off a phone's screen stays at its edge.
    Vector2f NearestOnSurface(const Vector2f& drawablePixel) const;

    // The surface's rectangle in the drawable, pixels from the top left.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
};
