/*
 * Decides whether one scene node survives culling, running the cheap mask and pointer tests ahead
 * of the layer's distance test.
 */
#include "Runtime/Camera/SceneCulling.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"

bool IsLayerDistanceCulled(int layer, const AABB& box, const CullingParameters& params)
{
    const float distance = params.layerFarCullDistances[layer & (CullingParameters::kLayerCount - 1)];
    if (params.layerCull == kLayerCullPlanar)
    {
        const Plane plane(params.cullingPlanes[CullingParameters::kFarPlane].normal, distance);
        return !IntersectAABBPlanes(box, &plane, 1);
    }
    if (params.layerCull == kLayerCullSpherical)
    {
        if (distance == 0.0F)
            return false;
        const Vector3f offset = box.GetCenter() - params.position;
        // Comparing squares avoids a root: with distance 10, an offset of (6, 8, 1) gives 101 >
        // 100 and is culled.
        return Dot(offset, offset) > distance * distance;
    }
    return false;
}

bool IsSceneNodeVisible(const SceneNode& node, const AABB& box, const CullingParameters& params)
{
    // Masking keeps the shift below 32 bits.
    if ((params.cullingMask & (1u << (unsigned(node.layer) & 31u))) == 0)
        return false;
    if (node.renderer == nullptr || node.removedWhileLocked != 0)
        return false;
    // Without LOD masks, a node in a LOD group is hidden.
    if (node.lodIndexMask != 0 &&
        (params.lodMasks == nullptr || (node.lodIndexMask & params.lodMasks[node.lodGroupIndex]) == 0))
        return false;
    return !IsLayerDistanceCulled(node.layer, box, params);
}
