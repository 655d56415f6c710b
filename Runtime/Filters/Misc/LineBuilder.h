#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

class ChannelBinding;
struct CustomPropertyBlock;
class MinMaxAABB;

// One vertex of a camera-facing strip: 24 bytes, the packed layout of the
// channels position, colour and first texture coordinate.
struct StripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(StripVertex) == 24, "strip vertices are packed");

// What BuildLineStrip reads and where it writes. The line and trail
// renderers own one each; only the widths and the two colours are stored.
struct LineParameters
{
    DECLARE_SERIALIZE(LineParameters)

    // Set just before each build: 2 × count vertices are written here.
    StripVertex* output = nullptr;
    // Set just before each build: grown by every untransformed point.
    MinMaxAABB* bounds = nullptr;
    // Five colours from the first point (0) to the last (4); null blends the
    // two colours below instead.
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    // Takes the points into the drawing camera's space.
    Matrix4x4f worldToCamera;
    // Ribbon widths at the first and the last point, in world units.
    float startWidth = 1.0F;
    float endWidth = 1.0F;
};

template <class TransferFunction> void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(startWidth, "startWidth", kDebugPropertyMask);
    transfer.Transfer(endWidth, "endWidth", kDebugPropertyMask);
    transfer.Transfer(startColor, "m_StartColor", kDebugPropertyMask);
    transfer.Transfer(endColor, "m_EndColor", kDebugPropertyMask);
}

// The camera-space offset, in the camera's x-y plane, from a ribbon's centre
// line to its edge at point: the x and y of point × direction, made unit
// length in two dimensions and scaled by halfWidth. Zero where direction has
// no length or runs along the viewing ray to point. Both vectors are in
// camera space.
Vector2f CalculateSideOffset(const Vector3f& point, const Vector3f& direction, float halfWidth);

// Writes 2 × count strip vertices for the polyline positions (world space)
// to parameters.output, facing the camera of parameters.worldToCamera:
// at point i, t = i / (count - 1), the edge vertex (centre - offset) with
// texture coordinate (t, 1) and then (centre + offset) with (t, 0); widths
// and colours run from the first point to the last. Grows
// *parameters.bounds by every position. count must be at least 2.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* positions, int count);

// Builds the strip of count world-space points (count >= 2) facing the
// render manager's current camera, straight into a chunk of the device's
// dynamic buffer, and draws it with DrawCameraSpaceChunk (2 × count - 2
// triangles). parameters' output and bounds point at the chunk and at bounds
// during the call only. False, with nothing drawn and nothing logged,
// without a current camera or when the chunk is refused.
bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, int count, MinMaxAABB& bounds,
                   const CustomPropertyBlock* properties, const ChannelBinding& channels);
// The end of every camera-space draw: the view matrix saved and set to the
// identity (which resets the world matrix too), the renderer's custom
// property block (when given) handed to the device, the released chunk drawn
// with the render loop's channels, the view matrix restored.
void DrawCameraSpaceChunk(const CustomPropertyBlock* properties, const ChannelBinding& channels, int triangleCount);

// A scratch copy of the points of one draw: on the stack below 2 KB, in
// temporary memory above that.
class StripPointScratch
{
public:
    explicit StripPointScratch(int count);
    ~StripPointScratch();
    StripPointScratch(const StripPointScratch&) = delete;
    StripPointScratch& operator=(const StripPointScratch&) = delete;

    Vector3f* Get() { return m_Points; }

private:
    static constexpr int kStackPoints = 2040 / int(sizeof(Vector3f));
    alignas(Vector3f) unsigned char m_Stack[kStackPoints * sizeof(Vector3f)];
    Vector3f* m_Points;
};
