#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

// A pixel rectangle.
struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const RectInt& other) const = default;
};

// Float to int truncation that saturates at the int range (NaN gives 0), as
// the processor's conversion does; stored viewports can hold any float.
int SaturatingTruncate(float value);

// Whether the current device can render to its default HDR format; false
// without a device.
bool IsDefaultHDRFormatSupported();

// x and y rounded half up (floor(v + 0.5)); width and height by unsigned
// truncation of v + 0.5.
RectInt RectfToRectInt(const Rectf& rect);

// The six planes of a world-to-clip matrix: left, right, bottom, top, near,
// far; all four components divided by the normal's length.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes);

// Row k of a column-major matrix as (x, y, z, w).
struct MatrixRow
{
    float x, y, z, w;
};
MatrixRow GetMatrixRow(const Matrix4x4f& matrix, int row);

// World point to screen point through a camera: pixels over the viewport,
// z the distance in front of the camera. False (and zero) when the
// projection's w vanishes.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out);
// Screen point (z the distance in front of the camera) back to the world.
// False (and zero) for a point on the camera plane or a vanishing w.
bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out);

class GfxDevice;

// Turns a rect measured from the bottom-left into the device's convention:
// the vertical extent [y, y + height) becomes [H - y - height, H - y), the
// lower edge raised to 0. Nothing while a render texture is active.
// screenHeight is H; the first form takes it from the screen manager.
void FlipRectForDevice(const GfxDevice& device, RectInt& rect);
void FlipRectForDevice(const GfxDevice& device, RectInt& rect, int screenHeight);
// Snapped, flipped and set as the device viewport.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);

// The pixel-centre shift of devices with the half-texel offset: (0.5, 0.5)
// while a render texture is active, (0.5, -0.5) for the back buffer; (0, 0)
// on other devices.
void GetHalfTexelOffset(const GfxDevice& device, float& x, float& y);
// Element 12 -= element 0 * x; element 13 -= element 5 * y (y negated when
// flip is set).
void ApplyHalfTexelOffset(const GfxDevice& device, bool flip, Matrix4x4f& matrix);
// A pixel-exact orthographic projection over rect (depth -1..100), and the
// identity view when asked.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flip);
// A projection over the unit square shifted by half a texel of the current
// viewport (unless suppressed), and the identity view.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane, bool suppressOffset);

// Saves the device's world, view and projection matrices; restores the view,
// then the world, then the projection when it ends (setting the view resets
// the world, so the world must follow it).
class DeviceMatricesScope
{
public:
    explicit DeviceMatricesScope(GfxDevice& device);
    ~DeviceMatricesScope();
    DeviceMatricesScope(const DeviceMatricesScope&) = delete;
    DeviceMatricesScope& operator=(const DeviceMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// A vertex of the dynamic buffer with position, colour and one UV set: the
// layout of channel mask kColoredTexturedChannelMask, which flares and halos
// draw with.
struct ColoredTexturedVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u;
    float v;
};
constexpr UInt32 kColoredTexturedChannelMask = 13;
static_assert(sizeof(ColoredTexturedVertex) == 24, "the chunk's stride for mask 13");

// Vertices given in camera space: saves the device's view and world
// matrices and sets the view to identity (which resets the world too); at
// the end restores the view, then the world. The projection is left alone.
class CameraSpaceDrawScope
{
public:
    explicit CameraSpaceDrawScope(GfxDevice& device);
    ~CameraSpaceDrawScope();
    CameraSpaceDrawScope(const CameraSpaceDrawScope&) = delete;
    CameraSpaceDrawScope& operator=(const CameraSpaceDrawScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
};
