/*
 * Builds a camera's visible list in three steps: the scene reports nodes through a callback,
 * queued renderers get their will-render message, and only then are transforms copied into the
 * entries. A process-wide depth counter marks passes in progress, and a process-wide set of live
 * cullers lets one call flush them all.
 */
#include "Runtime/Camera/Culler.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <set>

float (*Culler::s_GetLODFade)(int, UInt32) = nullptr;

namespace
{
// The fade of a node in no LOD group.
constexpr float kNoLODGroupFade = 0.999F;

const char kFlushWhileRenderingError[] =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

std::set<Culler*>& GetCullers()
{
    // A function-local static is built on first use, so cullers constructed during static
    // initialisation find it ready.
    static std::set<Culler*> cullers;
    return cullers;
}
} // namespace

int& CullingDepthCounter()
{
    static int counter = 0;
    return counter;
}

Culler::Culler()
{
    GetCullers().insert(this);
}

Culler::~Culler()
{
    GetCullers().erase(this);
}

void Culler::Cull(CullingParameters& params, const IntermediateRendererList* extra, VisibleNodes& visibleOut)
{
    // A message handler can lead back here. Refusing keeps the queue from changing while it is
    // being walked, and returning before the increment keeps the depth counter balanced.
    if (m_Culling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        return;
    }
    ++CullingDepthCounter();
    // The pointer is kept after the pass for Flush, so the list must outlive later flushes.
    // Entries are appended; nothing here clears the list first.
    m_Visible = &visibleOut;
    m_Culling = true;
    m_WillRenderQueue.clear();

    Orvex::Scene* scene = Orvex::GetScenePtr();
    if (params.cullingMask != 0 && scene != nullptr)
        scene->CullScene(params, &Culler::AddVisibleNode, this, extra);

    // Scripts may not change the scene's nodes while the queue is sent.
    if (scene != nullptr)
        scene->LockAddRemove(true);
    for (BaseRenderer* queued : m_WillRenderQueue)
    {
        if (Renderer* renderer = dynamic_cast<Renderer*>(queued);
            renderer != nullptr && renderer->GetGameObjectPtr() != nullptr)
            renderer->GetGameObject().SendMessageWithArgument(kOnWillRenderObject, MessageData());
    }
    if (scene != nullptr)
        scene->LockAddRemove(false);

    // After the messages: a renderer moved in its handler is drawn where it
    // went.
    for (VisibleNode& node : visibleOut)
    {
        BaseRenderer& renderer = *node.renderer;
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
        {
            renderer.UpdateTransformInfo();
            // Cleared only after the update, so a later pass does not repeat the work for an
            // unmoved renderer.
            renderer.ClearDirtyFlags();
        }
        node.transformInfo = renderer.GetTransformInfo();
    }
    m_Culling = false;
    --CullingDepthCounter();
}

bool Culler::AddVisibleNode(Culler* culler, SceneNode& node, AABB&)
{
    if (node.skipWillRender == 0 && node.needsWillRenderObject != 0)
        culler->m_WillRenderQueue.push_back(node.renderer);
    // The transform info stays at its default here; Cull fills it after the messages.
    VisibleNode entry;
    entry.renderer = node.renderer;
    entry.lodFade = s_GetLODFade != nullptr ? s_GetLODFade(node.lodGroupIndex, node.lodIndexMask) : kNoLODGroupFade;
    culler->m_Visible->push_back(entry);
    return true;
}

void Culler::Flush()
{
    if (m_Visible == nullptr)
        return;
    // The error is only a report: the list is emptied either way.
    if (CullingDepthCounter() != 0 && !m_Visible->empty())
        ErrorString(kFlushWhileRenderingError);
    m_Visible->clear();
}

void Culler::FlushAll()
{
    if (CullingDepthCounter() != 0)
        ErrorString(kFlushWhileRenderingError);
    // Flush reports nothing more: the one error above stands for all.
    const int depth = CullingDepthCounter();
    // With a depth of 2, the counter reads 0 during the loop so each Flush stays silent, then
    // returns to 2 so that running passes still count down to 0.
    CullingDepthCounter() = 0;
    for (Culler* culler : GetCullers())
        culler->Flush();
    CullingDepthCounter() = depth;
    if (Orvex::Scene* scene = Orvex::GetScenePtr())
    {
        scene->NotifyBecameInvisible();
        scene->ResetVisibility();
    }
}
