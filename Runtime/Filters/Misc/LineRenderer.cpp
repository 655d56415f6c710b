/*
 * Draws a line through a list of points held in world space or in the object's local space. The
 * setters change the points, widths and colours; those that affect the geometry also report
 * changed bounds, from which UpdateTransformInfo makes the world and local boxes. Render brings
 * the points into world space and hands them to DrawLineStrip. Fewer than two points make no
 * segment, so the renderer is then hidden and Render returns early.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The source name and line printed with the renderer's index error.
const char* const kLineRendererLogFile = "Runtime/Filters/Misc/LineRenderer";
const int kSetPositionOutOfBoundsLine = 54;
} // namespace

LineRenderer::LineRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode)
{
    // Hidden until AfterLoad, Reset or SetVertexCount finds or makes at least two points.
    Renderer::SetVisible(false);
}

LineRenderer::~LineRenderer() = default;

void LineRenderer::RegisterClass()
{
    RegisterDerivedClass<LineRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<LineRenderer>(label, mode, __FILE__, __LINE__); });
}

void LineRenderer::InitializeClass()
{
    // Lets data that stores the flag as m_WorldSpace fill m_UseWorldSpace.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Visibility follows from the number of loaded points, so it is worked out again after each
    // load.
    Renderer::SetVisible(m_Positions.size() > 1);
    if ((mode & kAfterLoadFromDisk) == 0)
        Renderer::BoundsChanged();
}

void LineRenderer::Reset()
{
    Super::Reset();
    // Two points are the least that can be drawn, which is why the renderer can be made visible
    // below.
    m_Positions.assign({Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 1.0F)});
    m_UseWorldSpace = true;
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    Renderer::SetVisible(true);
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (IsBoundsDirty())
        Renderer::BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetInUpdateList(true);
    // The sign is tested first because the cast would turn -1 into a huge index. A bad index is
    // logged and changes no point, but the bounds are still reported as changed.
    if (index < 0 || size_t(index) >= m_Positions.size())
        LogMessageString("LineRenderer.SetPosition index out of bounds!", 0, kLineRendererLogFile,
                         kSetPositionOutOfBoundsLine, kLogEngineError, 0, 0);
    else
        m_Positions[size_t(index)] = position;
    Renderer::BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    // Script code passes any int: a negative count would resize the list to
    // billions of points.
    if (count < 0)
    {
        ErrorStringObject(Format("LineRenderer.SetVertexCount: the vertex count %d is negative; the line keeps its "
                                 "%d points.",
                                 count, int(m_Positions.size())),
                          GetInstanceID());
        return;
    }
    SetInUpdateList(true);
    // Growing from 2 to 4 keeps both points and adds two at the origin; shrinking drops points
    // from the end.
    m_Positions.resize(size_t(count), Vector3f(0.0F, 0.0F, 0.0F));
    Renderer::SetVisible(count > 1);
    Renderer::BoundsChanged();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    Renderer::BoundsChanged();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    // Packed to 8 bits per channel. Colours do not move the line, so the bounds stay as they are.
    m_Parameters.startColor = ColorRGBA32::FromColorRGBAf(start);
    m_Parameters.endColor = ColorRGBA32::FromColorRGBAf(end);
}

void LineRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* transform = GetTransformForRendering();
    // Placement and bounds have separate dirty flags: a moved transform is handled here even when
    // the boxes below need no work.
    if (m_TransformDirty)
        UpdatePlacementFromTransform(transform);
    if (!m_BoundsDirty)
        return;
    MinMaxAABB box;
    for (const Vector3f& position : m_Positions)
        box.Encapsulate(position);
    // No points: a zero box rather than an inverted one.
    const AABB points = box.IsValid() ? AABB(box) : AABB::zero;
    // Only the matrix of the direction the box goes: each walks the hierarchy.
    if (m_UseWorldSpace)
    {
        info.worldAABB = points;
        // The points are already in world space, so the local box is the derived one. Without a
        // transform an identity matrix stands in and the two boxes agree.
        const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f();
        TransformAABB(points, worldToLocal, info.localAABB);
    }
    else
    {
        info.localAABB = points;
        const Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f();
        TransformAABB(points, localToWorld, info.worldAABB);
    }
}

void LineRenderer::Render(int, const ChannelBinding* channels)
{
    const int count = int(m_Positions.size());
    // BuildLineStrip reads the second point and divides by count - 1, so fewer than two points
    // must not reach it.
    if (channels == nullptr || count < 2)
        return;
    StripPointScratch points(count);
    // A null transform means the points are copied unchanged, either because they are in world
    // space or because there is no transform. DrawLineStrip expects world space in both cases.
    Transform* transform = m_UseWorldSpace ? nullptr : GetTransformForRendering();
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& position = m_Positions[size_t(i)];
        points.Get()[i] = transform != nullptr ? transform->TransformPoint(position) : position;
    }
    // The line keeps no box of its own drawing.
    MinMaxAABB bounds;
    DrawLineStrip(m_Parameters, points.Get(), count, bounds, m_CustomProperties, *channels);
}

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)
