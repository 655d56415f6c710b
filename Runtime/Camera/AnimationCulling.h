#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class Renderer;

// What the renderers and the scene need of an animation whose playback
// depends on being seen. The animation component implements it.
class AnimationCullingTarget
{
public:
    virtual ~AnimationCullingTarget() = default;
    // The animation's culling bounds carried into world space.
    virtual AABB GetWorldCullingAABB() = 0;
    // The layer of the animation's game object.
    virtual UInt32 GetCullingLayer() = 0;
    // Visibility decided by the scene's bounds culling.
    virtual void SetVisibleBounds(bool visible) = 0;
    // A renderer of the animation's culling list became visible.
    virtual void SetVisibleRenderers(bool visible) = 0;
    // Visible when any renderer of the culling list is visible.
    virtual void CheckRendererVisibleState() = 0;
    // The renderer is destroyed: it leaves the culling list.
    virtual void RemoveContainedRenderer(Renderer& renderer) = 0;
};

// An animation's entry in the scene's list of animations culled by bounds.
// The animation owns the entry and unlinks it itself.
struct AnimationCullingEntry : public LinkedListElement
{
    AnimationCullingTarget* owner = nullptr;
    // Seen by some camera since the last camera render began.
    bool seen = false;
};
