#pragma once

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Filters/TransformInfo.h"

#include <vector>

class BaseRenderer;
class AABB;

// One entry of a camera's visible list: a copy of the renderer's placement
// taken after the script callbacks, so the render loops never touch the
// renderer for it.
struct VisibleNode
{
    TransformInfo transformInfo;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0F;
};
typedef std::vector<VisibleNode> VisibleNodes;

// Culling and rendering passes in progress, process-wide: while it is not 0
// a culler's results may still be in use.
int& CullingDepthCounter();

// Turns one camera's culling parameters into its visible list: asks the scene
// for the visible nodes, sends OnWillRenderObject to the renderers that want
// it, and copies their placement. One per camera; every culler is in a
// process-wide set while it lives. Main thread only.
class Culler
{
public:
    Culler();
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // Fills visibleOut (which stays this culler's list until the next pass or
    // a flush). Re-entry for the same culler is refused with an error.
    void Cull(CullingParameters& params, const IntermediateRendererList* extra, VisibleNodes& visibleOut);
    // The scene's callback: queues OnWillRenderObject when the node wants it
    // and appends an entry; always true.
    static bool AddVisibleNode(Culler* culler, SceneNode& node, AABB& box);
    // Empties the visible list (an error when a pass still uses it).
    void Flush();
    // Every culler's Flush, then the scene's became-invisible pass and reset.
    static void FlushAll();

    bool IsCulling() const { return m_Culling; }

    // Seam of the LOD groups: the fade of a node's LOD level; null until LOD
    // groups exist, when the fade of a node in no group is used.
    static float (*s_GetLODFade)(int lodGroupIndex, UInt32 lodIndexMask);

private:
    VisibleNodes* m_Visible = nullptr;
    std::vector<BaseRenderer*> m_WillRenderQueue;
    bool m_Culling = false;
};
