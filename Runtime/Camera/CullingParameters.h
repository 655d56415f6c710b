#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

// How layers are culled by distance.
enum LayerCullMode
{
    kLayerCullNone = 0,
    // One plane with the far plane's normal at the layer's distance.
    kLayerCullPlanar = 1,
    // A sphere of the layer's distance around the camera; 0 never culls.
    kLayerCullSpherical = 2,
};

// One camera's culling volume and filters, built on the stack per cull.
struct CullingParameters
{
    enum
    {
        kMaxPlanes = 10,
        kLayerCount = 32,
        // Frustum planes are ordered left, right, bottom, top, near, far.
        kFarPlane = 5,
    };

    Vector3f lodPosition;
    float lodFieldOfView = 60.0F;
    float orthoSize = 5.0F;
    int cameraPixelHeight = 0;
    // A point is inside when normal . p + distance >= 0.
    Plane cullingPlanes[kMaxPlanes];
    int cullingPlaneCount = 0;
    UInt32 cullingMask = 0xFFFFFFFFu;
    float layerFarCullDistances[kLayerCount] = {};
    int layerCull = kLayerCullNone;
    bool isOrthographic = false;
    bool useOcclusionCulling = false;
    // Set by the scene during a cull (one mask per LOD group), else null.
    const UInt8* lodMasks = nullptr;
    // The occlusion kit's working block during a cull, else null.
    void* occlusionBuffer = nullptr;
    Matrix4x4f worldToClip;
    Vector3f position;
};
