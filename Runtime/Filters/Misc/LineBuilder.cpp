/*
 * Turns a polyline into a camera-facing triangle strip and draws it. DrawLineStrip gets a chunk of
 * the device's dynamic buffer, lets BuildLineStrip fill it with camera-space vertices, releases it
 * and then calls DrawCameraSpaceChunk, in that order. The caller's LineParameters carries the
 * write pointer, the bounds and the camera matrix into the build. StripPointScratch gives callers
 * room for the points they pass in.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/BaseRenderer.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/AABB.h"

#include <cstring>

namespace
{
// 4 × 65536 - 1: t in 0...1 becomes a gradient segment (bits 16-17) and a
// blend factor (bits 8-15).
constexpr float kGradientScale = 262143.0F;

ColorRGBA32 StripColor(const LineParameters& parameters, float t)
{
    if (parameters.gradient != nullptr)
    {
        // The scale stops one short of 4 × 65536 so that t = 1 gives 262143, segment 3 with blend
        // 255, and segment + 1 stays on the fifth colour. t = 0.5 gives 131071, segment 1 with
        // blend 255.
        const unsigned int scaled = static_cast<unsigned int>(t * kGradientScale);
        const unsigned int segment = scaled >> 16;
        const int blend = int((scaled >> 8) & 0xFF);
        return LerpColorRGBA32(parameters.gradient[segment], parameters.gradient[segment + 1], blend);
    }
    const ColorRGBAf start(parameters.startColor);
    const ColorRGBAf end(parameters.endColor);
    return ColorRGBA32::FromColorRGBAf(Lerp(start, end, t));
}
} // namespace

Vector2f CalculateSideOffset(const Vector3f& point, const Vector3f& direction, float halfWidth)
{
    // The cross product's z is dropped, so both edges keep the centre's depth. Point (0, 0, -10)
    // and direction (-1, 0, 0) give side (0, 10), which a halfWidth of 0.5 turns into about (0,
    // 0.5).
    const Vector2f side(point.y * direction.z - point.z * direction.y, point.z * direction.x - point.x * direction.z);
    const float inverseLength = FastInvSqrt(side.x * side.x + side.y * side.y);
    return Vector2f(side.x * inverseLength * halfWidth, side.y * inverseLength * halfWidth);
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* positions, int count)
{
    const Matrix4x4f& worldToCamera = parameters.worldToCamera;
    StripVertex* vertex = parameters.output;
    MinMaxAABB& bounds = *parameters.bounds;
    const float last = float(count - 1);

    Vector3f next = worldToCamera.MultiplyPoint3(positions[0]);
    Vector3f direction = next - worldToCamera.MultiplyPoint3(positions[1]);
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / last;
        const Vector3f center = next;
        // The last point has no segment after it and keeps the direction of the one before.
        if (i + 1 < count)
        {
            next = worldToCamera.MultiplyPoint3(positions[i + 1]);
            direction = center - next;
        }
        // Halved because the offset goes to both sides: widths 1 and 3 give 1 at t = 0.5.
        const float halfWidth = (t * parameters.endWidth + (1.0F - t) * parameters.startWidth) * 0.5F;
        const Vector2f offset = CalculateSideOffset(center, direction, halfWidth);
        const ColorRGBA32 color = StripColor(parameters, t);

        vertex->position = Vector3f(center.x - offset.x, center.y - offset.y, center.z);
        vertex->color = color;
        vertex->uv = Vector2f(t, 1.0F);
        ++vertex;
        vertex->position = Vector3f(center.x + offset.x, center.y + offset.y, center.z);
        vertex->color = color;
        vertex->uv = Vector2f(t, 0.0F);
        ++vertex;

        bounds.Encapsulate(positions[i]);
    }
    bounds.Encapsulate(positions[count - 1]);
}

bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, int count, MinMaxAABB& bounds,
                   const CustomPropertyBlock* properties, const ChannelBinding& channels)
{
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    const UInt32 vertexCount = UInt32(count) * 2;
    const UInt32 channelMask =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!buffer.GetChunk(channelMask, vertexCount, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return false;
    parameters.output = static_cast<StripVertex*>(vertices);
    parameters.bounds = &bounds;
    parameters.worldToCamera = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points, count);
    // The parameters outlive the call, so they must not keep pointing into the chunk or at the
    // caller's bounds.
    parameters.output = nullptr;
    parameters.bounds = nullptr;
    buffer.ReleaseChunk(vertexCount, 0);
    // Four points make 8 vertices and 6 triangles.
    DrawCameraSpaceChunk(properties, channels, count * 2 - 2);
    return true;
}

void DrawCameraSpaceChunk(const CustomPropertyBlock* properties, const ChannelBinding& channels, int triangleCount)
{
    GfxDevice& device = GetGfxDevice();
    float savedView[16];
    // Copying the values keeps the restore independent of the device's own storage. The vertices
    // are already in camera space, so the camera's view matrix would transform them a second time.
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    device.SetViewMatrix(Matrix4x4f().GetPtr());
    if (properties != nullptr)
        device.SetMaterialProperties(MakePropertyLists(*properties));
    device.GetDynamicVBO().DrawChunk(channels, triangleCount);
    device.SetViewMatrix(savedView);
}

StripPointScratch::StripPointScratch(int count)
{
    // With a 12-byte Vector3f the stack holds 170 points; 171 go to the allocator. The caller must
    // fill them before reading.
    if (count <= kStackPoints)
        m_Points = reinterpret_cast<Vector3f*>(m_Stack);
    else
        m_Points = static_cast<Vector3f*>(AllocateWithLabel(sizeof(Vector3f) * size_t(count), alignof(Vector3f),
                                                            kMemRendererTemp, 0, __FILE__, __LINE__));
}

StripPointScratch::~StripPointScratch()
{
    // Only the allocated case may be freed, and the pointer itself tells the two apart.
    if (m_Points != reinterpret_cast<Vector3f*>(m_Stack))
        FreeWithLabel(m_Points, kMemRendererTemp);
}
