/*
 * Records where a moving object has been and draws that path as a ribbon. A transform message only
 * sets m_WasMoved; UpdateRenderer later turns it into a point, drops expired ones and queues
 * itself again. m_Points and m_Times run in parallel, newest at the front, and must change
 * together. m_TrailBounds links the rest: updates grow it, Render refits it and
 * UpdateTransformInfo publishes it.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>

namespace
{
// A negative delay makes the destruction due at the next pass of delayed
// calls.
constexpr float kAutodestructDelay = -100.0F;

// Null when the component has no game object, so callers test the result.
Transform* QueryTransformOf(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}
} // namespace

TrailRenderer::TrailRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode)
{
}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::RegisterClass()
{
    RegisterDerivedClass<TrailRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<TrailRenderer>(label, mode, __FILE__, __LINE__); });
}

// The handler only raises the flag. However often the object moves between two updates, at most
// one point is recorded.
void TrailRenderer::InitializeClass()
{
    RegisterMessageCallback(
        kClassIDTrailRenderer, kOnTransformChanged,
        [](Object* receiver, int, MessageData&) { static_cast<TrailRenderer*>(receiver)->m_WasMoved = true; },
        kOnTransformChanged.parameterType);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    const ColorRGBA32 white(255, 255, 255, 255);
    for (int i = 0; i < 4; ++i)
        m_Colors.color[i] = white;
    m_Colors.color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0F;
    m_MinVertexDistance = 0.1F;
    m_WasMoved = true;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    TimeManager* timeManager = GetTimeManagerIfExists();
    const float now = timeManager != nullptr ? timeManager->GetScriptTime() : 0.0F;
    // The back holds the oldest time, so the loop can stop at the first live point. With m_Time 5,
    // a point from second 10 survives second 15 and goes after it.
    while (!m_Times.empty() && m_Times.back() + m_Time < now)
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }

    if (m_WasMoved)
    {
        if (Transform* transform = QueryTransformOf(*this))
        {
            const Vector3f position = transform->GetPosition();
            // Squared to match SqrMagnitude, which saves a square root. The empty test below must
            // stay first, because front() needs an element.
            const float minDistance = m_MinVertexDistance * m_MinVertexDistance;
            if (m_Points.empty() || SqrMagnitude(position - m_Points.front()) > minDistance)
            {
                m_Points.push_front(position);
                m_Times.push_front(now);
            }
            m_TrailBounds.Encapsulate(m_Points.front());
        }
    }
    Renderer::BoundsChanged();

    // Arming needs three points, so a trail that is just starting is not taken for one that has
    // run out.
    if (m_Points.size() > 2)
    {
        if (m_Autodestruct != kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
    else if (m_Autodestruct == kAutodestructArmed && IsWorldRunning())
        DestroyObjectDelayed(GetGameObjectPtr(), kAutodestructDelay);

    // Points age even while the object stands still, so the trail must come back next frame
    // without a move.
    SetInUpdateList(true);
    m_WasMoved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform* transform = QueryTransformOf(*this);
    UpdatePlacementFromTransform(transform);
    TransformInfo& info = m_TransformInfo;
    // The points are already in world space, so the local box is derived from the world box.
    info.worldAABB = m_TrailBounds;
    if (transform != nullptr)
        InverseTransformAABBPositionRotation(m_TrailBounds, transform->GetPosition(), transform->GetRotation(),
                                             info.localAABB);
    else
        info.localAABB = m_TrailBounds;
}

void TrailRenderer::Render(int, const ChannelBinding* channels)
{
    const int count = int(m_Points.size());
    if (channels == nullptr || count < 2)
        return;
    // Newest first; the head runs from the object itself.
    StripPointScratch points(count);
    // The drawing call takes a plain array, which a deque is not. Moving the head in this copy
    // leaves the recorded points unchanged.
    std::copy(m_Points.begin(), m_Points.end(), points.Get());
    if (Transform* transform = QueryTransformOf(*this))
        points.Get()[0] = transform->GetPosition();

    m_Parameters.gradient = m_Colors.color;
    MinMaxAABB bounds;
    if (!DrawLineStrip(m_Parameters, points.Get(), count, bounds, m_CustomProperties, *channels))
        return;
    // The full larger width on every side, not half of it.
    const float width = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    // Replaces the box instead of growing it, so it shrinks as the tail expires. A failed draw
    // returned earlier and keeps the old box.
    m_TrailBounds = AABB(bounds);
    m_TrailBounds.GetExtent() += Vector3f(width, width, width);
}

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)
