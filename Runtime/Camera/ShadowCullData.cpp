/*
 * Derives from a camera the volumes that shadow culling tests against. The shadow distance comes
 * first, because the planes, the far plane scale and the sphere all depend on it. The clip
 * matrices are then settled, with a fallback projection when the frustum is irregular, and the
 * planes are cut from the final matrix. The spot light corners are a separate helper that uses
 * none of this data.
 */
#include "Runtime/Camera/ShadowCullData.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>
#include <cmath>

float GetShadowDistance(const Camera& camera)
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    // Missing quality settings count as a shadow distance of 0.
    const float setting = quality != nullptr ? quality->GetShadowDistance() : 0.0F;
    return std::min(setting, camera.GetFar());
}

bool CalculateShadowCullSphere(const Camera& camera, Vector3f& center, float& radius)
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    if (quality == nullptr || quality->GetCurrent().shadowProjection == 0)
        return false;
    // The sphere moves ahead as the view narrows, and its front always meets the shadow distance,
    // since c * d + (1 - c) * d = d. A field of view of 60 gives c = 0.267, so at distance 100 the
    // centre lies 26.7 ahead with radius 73.3.
    const float c = std::clamp(1.0F - camera.GetFov() / 180.0F, 0.0F, 1.0F) * 0.4F;
    const float distance = GetShadowDistance(camera);
    Vector3f ahead;
    camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0.0F, 0.0F, -c * distance), ahead);
    center = camera.GetPosition() + ahead;
    radius = distance * (1.0F - c);
    return true;
}

namespace
{
// False when the frustum of clipToWorld does not spread out from the eye
// (an oblique or custom projection).
bool IsRegularFrustum(const Matrix4x4f& clipToWorld, const Vector3f& eye, float nearClip, float farClip)
{
    Vector3f corners[8];
    for (int index = 0; index < 8; ++index)
    {
        // Bits 0 and 1 pick the x and y sides and the upper four indices the far plane, so corner
        // i + 4 lies behind corner i.
        const Vector3f clip((index & 1) != 0 ? 1.0F : -1.0F, (index & 2) != 0 ? 1.0F : -1.0F, index < 4 ? -1.0F : 1.0F);
        clipToWorld.PerspectiveMultiplyPoint3(clip, corners[index]);
    }
    const float k = farClip / nearClip;
    for (int edge = 0; edge < 4; ++edge)
    {
        const Vector3f& nearCorner = corners[edge];
        const Vector3f& farCorner = corners[edge + 4];
        // In a regular frustum, scaling a near corner away from the eye by far / near lands on its
        // far corner. The squared tolerance of 0.01 allows a miss of 10% of the edge's length.
        const Vector3f projected = eye + (nearCorner - eye) * k;
        if (SqrMagnitude(projected - farCorner) > 0.01F * SqrMagnitude(farCorner - nearCorner))
            return false;
    }
    return true;
}
} // namespace

void CalculateShadowCullData(const Camera& camera, const Vector3f& eyePos, ShadowCullData& out)
{
    const float shadowDistance = GetShadowDistance(camera);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    out.camera = &camera;
    out.eyePos = eyePos;
    out.shadowDistance = shadowDistance;
    out.viewDir = Vector3f(-cameraToWorld[8], -cameraToWorld[9], -cameraToWorld[10]);

    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    const Rectf pixels = camera.GetScreenViewportRect();
    out.viewWidth = pixels.width;
    out.viewHeight = pixels.height;
    out.farPlaneScale = shadowDistance / out.projectionFar;

    out.cameraWorldToClip = camera.GetWorldToClipMatrix();
    InvertMatrix4x4Full(out.cameraWorldToClip.GetPtr(), out.cameraClipToWorld.GetPtr());
    if (!IsRegularFrustum(out.cameraClipToWorld, eyePos, out.projectionNear, out.projectionFar))
    {
        const Matrix4x4f projection = camera.GetImplicitProjectionMatrix(camera.GetNear(), camera.GetFar());
        const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
        // Both matrices are replaced together, so they stay inverses of each other for the plane
        // extraction that follows.
        MultiplyMatrices4x4(&projection, &view, &out.cameraWorldToClip);
        InvertMatrix4x4Full(out.cameraWorldToClip.GetPtr(), out.cameraClipToWorld.GetPtr());
    }

    out.baseFarDistance =
        camera.CalculateFrustumPlanes(out.shadowCullPlanes, out.cameraWorldToClip, shadowDistance, true);
    std::copy(out.shadowCullPlanes, out.shadowCullPlanes + 6, out.cameraCullPlanes);
    // Both sets share their first five planes; only the far plane moves out to the camera's own
    // far distance.
    out.cameraCullPlanes[5].distance = out.baseFarDistance + camera.GetFar();

    out.shadowCullCenter = Vector3f(0.0F, 0.0F, 0.0F);
    // Kept when no sphere applies. Its square, 1e30, still fits in a float.
    float radius = 1e15F;
    out.useSphereCulling = CalculateShadowCullSphere(camera, out.shadowCullCenter, radius);
    out.shadowCullRadius = radius;
    out.shadowCullSquareRadius = radius * radius;

    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
}

void CalculateSpotLightCorners(const Light& light, const Matrix4x4f& localToWorld, Vector3f out[5])
{
    const float range = light.GetRange();
    // Range 10 and cotangent 2 give 5, so the corners are (±5, ±5, 10) before the transform.
    const float half = range / light.GetSpotCotangent();
    out[0] = localToWorld.GetPosition();
    out[1] = localToWorld.MultiplyPoint3(Vector3f(-half, -half, range));
    out[2] = localToWorld.MultiplyPoint3(Vector3f(half, -half, range));
    out[3] = localToWorld.MultiplyPoint3(Vector3f(half, half, range));
    out[4] = localToWorld.MultiplyPoint3(Vector3f(-half, half, range));
}
