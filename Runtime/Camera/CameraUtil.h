#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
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
