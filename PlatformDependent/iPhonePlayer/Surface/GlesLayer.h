#pragma once

// The OpenGL ES view's layer: its size in points, the scale of its contents
// and the drawable properties the surface sets before asking the context for
// the colour storage. The storage is our own renderbuffer of the layer's
// colour format at the layer's size in pixels.
struct GlesLayer
{
    float boundsWidth = 0.0F;
    float boundsHeight = 0.0F;
    float contentsScale = 1.0F;
    bool opaque = false;
    bool retainedBacking = true;
    // true RGBA 8-8-8-8, false RGB 5-6-5.
    bool colorFormat32 = true;
};
