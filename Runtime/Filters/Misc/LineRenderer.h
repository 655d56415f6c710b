#pragma once

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class ChannelBinding;

// Draws a polyline through its points as one ribbon that faces the drawing
// camera, its width and colour blended from the first point to the last.
// The vertices are rebuilt for every camera, straight into the device's
// dynamic buffer. Points are world coordinates, or the game object's local
// coordinates when m_UseWorldSpace is off. A line is drawn only while it has
// at least two points; the ribbon's width is not part of its bounds. Main
// thread only.
class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, kClassIDLineRenderer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Invisible until it has two points.
    LineRenderer(MemLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    // Object
    // The base's; then visible exactly with two points or more; then the
    // bounds marked unless mode includes kAfterLoadFromDisk.
    void AfterLoad(AfterLoadMode mode) override;
    // Points (0, 0, 0) and (0, 0, 1) in world space, both colours opaque
    // white, visible; the widths stay.
    void Reset() override;

    // BaseRenderer
    // Nothing without channels, with fewer than two points, without a
    // current camera or when the dynamic buffer refuses a chunk.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    // The placement from the transform when it is dirty; the box of the
    // points when the bounds are dirty, taken to the other space by the
    // transform's matrices.
    void UpdateTransformInfo() override;

    // Renderer
    // The base's, then the bounds marked again while they are still dirty.
    void UpdateRenderer() override;

    // Queues the renderer for the update pass and stores the point; an index
    // outside the list logs an error and stores nothing. The bounds are
    // marked either way.
    void SetPosition(int index, const Vector3f& position);
    // Queues the renderer, resizes the list (new points are zero), shows it
    // exactly with two points or more and marks the bounds. A negative count
    // logs an error and changes nothing.
    void SetVertexCount(int count);
    // Stores both widths and marks the bounds (which ignore the widths).
    void SetWidth(float start, float end);
    // Stores both colours as bytes; the bounds stay as they are.
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool useWorldSpace) { m_UseWorldSpace = useWorldSpace; }

    static void RegisterClass();
    // Registers the stored field's older name.
    static void InitializeClass();

private:
    std::vector<Vector3f> m_Positions;
    LineParameters m_Parameters;
    bool m_UseWorldSpace = true;
};

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kDebugPropertyMask);
    transfer.Transfer(m_Parameters, "m_Parameters", kDebugPropertyMask);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}
