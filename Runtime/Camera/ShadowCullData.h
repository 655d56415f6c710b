#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

class Camera;

// A camera's view made safe for light and shadow culling: clip matrices
// (the implicit projection in place of an oblique or custom one), the view
// direction, planes ending at the far plane and at the shadow distance, the
// optional bounding sphere of the shadowed region and the layer distances.
struct ShadowCullData
{
    const Camera* camera = nullptr;
    Matrix4x4f cameraClipToWorld;
    Matrix4x4f cameraWorldToClip;
    Vector3f eyePos;
    Vector3f viewDir;
    float viewWidth = 0.0F;
    float viewHeight = 0.0F;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float baseFarDistance = 0.0F;
    // Left, right, bottom, top, near, far.
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f shadowCullCenter;
    float shadowCullRadius = 0.0F;
    float shadowCullSquareRadius = 0.0F;
    bool useSphereCulling = false;
    float shadowDistance = 0.0F;
    float projectionNear = 0.0F;
    float projectionFar = 0.0F;
    float farPlaneScale = 0.0F;
};

void CalculateShadowCullData(const Camera& camera, const Vector3f& eyePos, ShadowCullData& out);
// The smaller of the quality level's shadow distance and the far plane.
float GetShadowDistance(const Camera& camera);
// False (nothing written) when the quality level has no shadow projection.
bool CalculateShadowCullSphere(const Camera& camera, Vector3f& center, float& radius);

class Light;
// The apex of a spot light's cone (the translation of localToWorld), then the
// four corners of its far square (±h, ±h, range) through localToWorld, with
// h = range / the light's spot cotangent.
void CalculateSpotLightCorners(const Light& light, const Matrix4x4f& localToWorld, Vector3f out[5]);
