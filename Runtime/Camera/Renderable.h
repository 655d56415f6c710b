#pragma once

#include <map>

// An object that draws itself when a render loop reaches its render queue
// (the halo manager is one). Registered with the render manager under a
// queue key; the loops call it between their entries (QueueRenderables).
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable() = 0;
};

// Ordered by queue; entries of one queue keep the order they were added in.
typedef std::multimap<int, Renderable*> RenderableMap;
