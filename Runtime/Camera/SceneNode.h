#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

class BaseRenderer;

// An index into the scene's node arrays; -1 is "not in the scene". Not
// stable: removing another node may move a renderer's node, and the scene then
// tells the renderer its new handle.
typedef SInt32 SceneHandle;
constexpr SceneHandle kInvalidSceneHandle = -1;

// One drawable entry of the scene. Its world box and visibility byte live in
// the scene's parallel arrays at the same index.
struct SceneNode
{
    // Null for a placeholder of the occlusion data, or a static node whose
    // renderer left.
    BaseRenderer* renderer = nullptr;
    // 0...31.
    int layer = 0;
    // The static object of the occlusion data this node stands for; -1 none.
    int occlusionIndex = -1;
    int lodGroupIndex = 0;
    // LOD levels of the group holding this renderer; 0 = in no LOD group.
    UInt32 lodIndexMask = 0;
    // The culler never queues OnWillRenderObject for this node.
    UInt8 skipWillRender = 0;
    // The game object has a receiver for OnWillRenderObject.
    UInt8 needsWillRenderObject = 0;
    // Queued in the dirty list; the box is recomputed before the next cull.
    UInt8 dirtyQueued = 0;
    // Removal was asked while the scene was locked: culled no more, removed
    // at the end of the camera's render.
    UInt8 removedWhileLocked = 0;
};
