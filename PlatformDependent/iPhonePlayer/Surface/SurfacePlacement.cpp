/*
 * Computes the centred rectangle in which a surface is shown inside a drawable, and maps drawable
 * positions back through it. Fit fills the fields; the other methods only read them, so a change
 * of either size needs a new Fit.
 */
#include "PlatformDependent/iPhonePlayer/Surface/SurfacePlacement.h"

#include <algorithm>
#include <cmath>

SurfacePlacement SurfacePlacement::Fit(int surfaceWidth, int surfaceHeight, int drawableWidth, int drawableHeight)
{
    SurfacePlacement placement;
    placement.surfaceWidth = surfaceWidth;
    placement.surfaceHeight = surfaceHeight;
    placement.drawableWidth = drawableWidth;
    placement.drawableHeight = drawableHeight;
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0)
        return placement;
    // The side that limits the scale spans the drawable exactly; the other
    // is rounded to whole pixels, at least one.
    const double scale = std::min(double(drawableWidth) / surfaceWidth, double(drawableHeight) / surfaceHeight);
    // For 640 x 960 in 1920 x 1080 the scale is min(3, 1.125), giving 720 x 1080 at x 600, y 0.
    placement.width = std::clamp(int(std::lround(surfaceWidth * scale)), 1, drawableWidth);
    placement.height = std::clamp(int(std::lround(surfaceHeight * scale)), 1, drawableHeight);
    // An odd remainder leaves the extra pixel of border on the right or bottom.
    placement.x = (drawableWidth - placement.width) / 2;
    placement.y = (drawableHeight - placement.height) / 2;
    return placement;
}

bool SurfacePlacement::CoversDrawable() const
{
    return width == drawableWidth && height == drawableHeight;
}

bool SurfacePlacement::IsOneToOne() const
{
    return width == surfaceWidth && height == surfaceHeight;
}

bool SurfacePlacement::Contains(const Vector2f& drawablePixel) const
{
    // The right and bottom edges are excluded: x + width is already border.
    return drawablePixel.x >= float(x) && drawablePixel.x < float(x + width) && drawablePixel.y >= float(y) &&
           drawablePixel.y < float(y + height);
}

Vector2f SurfacePlacement::ToSurfacePixel(const Vector2f& drawablePixel) const
{
    // An empty placement hands the position back unchanged, which avoids dividing by zero.
    if (width <= 0 || height <= 0)
        return drawablePixel;
    return Vector2f((drawablePixel.x - float(x)) * float(surfaceWidth) / float(width),
                    (drawablePixel.y - float(y)) * float(surfaceHeight) / float(height));
}

Vector2f SurfacePlacement::NearestOnSurface(const Vector2f& drawablePixel) const
{
    if (width <= 0 || height <= 0 || Contains(drawablePixel))
        return drawablePixel;
    // Minus one because Contains excludes x + width; the clamped position still passes it.
    return Vector2f(std::clamp(drawablePixel.x, float(x), float(x + width - 1)),
                    std::clamp(drawablePixel.y, float(y), float(y + height - 1)));
}
