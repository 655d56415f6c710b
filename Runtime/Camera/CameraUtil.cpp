/*
 * Converts between world space, screen pixels and the device's viewport and projection
 * conventions. Float rects become whole pixels through saturating rounding and are flipped for the
 * back buffer before they are set as the viewport. Matrices are column-major, so an entry sits at
 * row + 4 * column. Flips and half-texel shifts follow the render texture active at the time of
 * the call, so it must be bound first.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/ScreenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

int SaturatingTruncate(float value)
{
    // NaN must go first: both range tests below are false for it, and converting it to int is
    // undefined.
    if (!(value == value))
        return 0;
    // As a float the constant rounds up to 2147483648, so the test catches what int cannot hold;
    // the next float below, 2147483520, still fits.
    if (value >= 2147483647.0F)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0F)
        return std::numeric_limits<int>::min();
    return int(value);
}

namespace
{
int RoundToInt(float value)
{
    const float shifted = value + 0.5F;
    // Truncation rounds toward zero: below zero it is moved one step down
    // first so the result is the floor.
    if (shifted < 0.0F)
        return SaturatingTruncate(shifted - 0.99999994F);
    return SaturatingTruncate(shifted);
}

// The unsigned truncation of a size: negative sizes give 0.
int SizeToInt(float value)
{
    return std::max(SaturatingTruncate(value + 0.5F), 0);
}

Vector3f Column(const Matrix4x4f& matrix, int column)
{
    return Vector3f(matrix[column * 4], matrix[column * 4 + 1], matrix[column * 4 + 2]);
}
} // namespace

RectInt RectfToRectInt(const Rectf& rect)
{
    RectInt result;
    result.x = RoundToInt(rect.x);
    result.y = RoundToInt(rect.y);
    result.width = SizeToInt(rect.width);
    result.height = SizeToInt(rect.height);
    return result;
}

MatrixRow GetMatrixRow(const Matrix4x4f& matrix, int row)
{
    return MatrixRow{matrix[row], matrix[row + 4], matrix[row + 8], matrix[row + 12]};
}

// Inside the clip volume -w <= x <= w, so row 3 plus row 0 and row 3 minus row 0 both give at
// least 0: the planes face inward. planes needs room for six.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes)
{
    const MatrixRow r3 = GetMatrixRow(matrix, 3);
    for (int axis = 0; axis < 3; ++axis)
    {
        const MatrixRow r = GetMatrixRow(matrix, axis);
        const MatrixRow sums[2] = {{r3.x + r.x, r3.y + r.y, r3.z + r.z, r3.w + r.w},
                                   {r3.x - r.x, r3.y - r.y, r3.z - r.z, r3.w - r.w}};
        for (int side = 0; side < 2; ++side)
        {
            const MatrixRow& sum = sums[side];
            const Vector3f normal(sum.x, sum.y, sum.z);
            const float length = Magnitude(normal);
            // Axis 1 fills slots 2 and 3, sum first. Scaling w along with the normal makes the
            // plane's value a distance.
            planes[axis * 2 + side] = Plane(normal / length, sum.w / length);
        }
    }
}

bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out)
{
    Vector3f clip;
    if (!worldToClip.PerspectiveMultiplyPoint3(point, clip))
    {
        out = Vector3f(0.0F, 0.0F, 0.0F);
        return false;
    }
    // Maps -1..1 onto the viewport: with x 100 and width 800, a clip x of 0 gives 500. out must
    // not be the same object as point, which is still read for z.
    out.x = float(viewport.x) + (clip.x + 1.0F) * float(viewport.width) * 0.5F;
    out.y = float(viewport.y) + (clip.y + 1.0F) * float(viewport.height) * 0.5F;
    // The camera looks along its negative z axis, hence the minus. Column 2 is the z axis, which
    // needs unit length for a true distance, and column 3 the position.
    out.z = -Dot(Column(cameraToWorld, 2), point - Column(cameraToWorld, 3));
    return true;
}

bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out)
{
    // The fixed depth only picks some point on the pixel's ray; the steps below slide it to the
    // wanted distance.
    const Vector3f normalized((point.x - float(viewport.x)) * 2.0F / float(viewport.width) - 1.0F,
                              (point.y - float(viewport.y)) * 2.0F / float(viewport.height) - 1.0F, 0.95F);
    Vector3f world;
    out = Vector3f(0.0F, 0.0F, 0.0F);
    if (!clipToWorld.PerspectiveMultiplyPoint3(normalized, world))
        return false;
    const Vector3f eye = Column(cameraToWorld, 3);
    const Vector3f direction = Column(cameraToWorld, 2);
    const float t = -Dot(direction, world - eye);
    if (std::fabs(t) < 0.000001F)
        return false;
    const bool projective =
        clipToWorld[3] != 0.0F || clipToWorld[7] != 0.0F || clipToWorld[11] != 0.0F || clipToWorld[15] != 1.0F;
    // Perspective rays meet at the eye, so the offset from it is scaled: t 20 and point.z 5 keep a
    // quarter. Parallel rays are followed along the camera's axis instead, here 15 units back.
    if (projective)
        out = eye + (world - eye) * (point.z / t);
    else
        out = world + direction * (t - point.z);
    return true;
}

void FlipRectForDevice(const GfxDevice& device, RectInt& rect)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    FlipRectForDevice(device, rect, screen != nullptr ? screen->GetHeight() : 0);
}

void FlipRectForDevice(const GfxDevice& device, RectInt& rect, int screenHeight)
{
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    const int top = screenHeight - rect.y;
    // With a screen height of 600, y 100 and height 200 become y 300 and height 200. For y 500 the
    // lower edge would be -100, so it is raised to 0 and the height shrinks to 100.
    const int bottom = std::max(top - rect.height, 0);
    rect.y = bottom;
    rect.height = top - bottom;
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    RectInt pixels = RectfToRectInt(rect);
    FlipRectForDevice(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}

bool IsDefaultHDRFormatSupported()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    const int format = device->GetDefaultHDRRTFormat();
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount &&
           GetGraphicsCaps().supportsRenderTextureFormat[format];
}

void GetHalfTexelOffset(const GfxDevice& device, float& x, float& y)
{
    if (!device.UsesHalfTexelOffset())
    {
        x = y = 0.0F;
        return;
    }
    x = 0.5F;
    y = device.GetActiveRenderTexture() != nullptr ? 0.5F : -0.5F;
}

void ApplyHalfTexelOffset(const GfxDevice& device, bool flip, Matrix4x4f& matrix)
{
    float x = 0.0F;
    float y = 0.0F;
    GetHalfTexelOffset(device, x, y);
    if (flip)
        y = -y;
    // Scale times offset is the shift in clip space: for an orthographic width of 800, element 0
    // is 0.0025, so x 0.5 lowers element 12 by 0.00125, half a unit.
    matrix[12] -= matrix[0] * x;
    matrix[13] -= matrix[5] * y;
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flip)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0F, 100.0F);
    ApplyHalfTexelOffset(device, flip, projection);
    device.SetProjectionMatrix(projection.GetPtr(), true);
    if (setViewIdentity)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity.GetPtr());
    }
}

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane, bool suppressOffset)
{
    float dx = 0.0F;
    float dy = 0.0F;
    if (device.UsesHalfTexelOffset() && !suppressOffset)
    {
        float halfX = 0.0F;
        float halfY = 0.0F;
        GetHalfTexelOffset(device, halfX, halfY);
        int viewport[4] = {};
        device.GetViewport(viewport);
        // The projection spans one unit over the viewport, so half a pixel is 0.5 / 800 = 0.000625
        // at width 800. A zero size gives no shift.
        dx = viewport[2] != 0 ? halfX / float(viewport[2]) : 0.0F;
        dy = viewport[3] != 0 ? halfY / float(viewport[3]) : 0.0F;
    }
    Matrix4x4f projection;
    projection.SetOrtho(dx, dx + 1.0F, dy, dy + 1.0F, nearPlane, farPlane);
    device.SetProjectionMatrix(projection.GetPtr(), true);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
}

DeviceMatricesScope::DeviceMatricesScope(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatricesScope::~DeviceMatricesScope()
{
    m_Device.SetViewMatrix(m_View.GetPtr());
    m_Device.SetWorldMatrix(m_World.GetPtr());
    // A projection without a perspective row is orthographic.
    const bool orthographic =
        m_Projection[3] == 0.0F && m_Projection[7] == 0.0F && m_Projection[11] == 0.0F && m_Projection[15] == 1.0F;
    // The flag is worked out from the matrix because none was saved with it.
    m_Device.SetProjectionMatrix(m_Projection.GetPtr(), orthographic);
}

// Both matrices are saved in the initialiser list, before the identity view replaces them.
CameraSpaceDrawScope::CameraSpaceDrawScope(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_World(device.GetWorldMatrix())
{
    m_Device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

CameraSpaceDrawScope::~CameraSpaceDrawScope()
{
    m_Device.SetViewMatrix(m_View.GetPtr());
    m_Device.SetWorldMatrix(m_World.GetPtr());
}
