#pragma once

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"

class AABB;

// Whether the layer's cull distance removes the box: planar mode tests one
// plane with the far plane's normal at the layer's distance, spherical mode
// the distance of the box centre from the camera (a distance of 0 never
// culls); other modes cull nothing.
bool IsLayerDistanceCulled(int layer, const AABB& box, const CullingParameters& params);

// The per-node filters after the volume test: layer in the culling mask, a
// renderer, no removal pending, an active LOD level (or no LOD group), and
// not culled by the layer's distance.
bool IsSceneNodeVisible(const SceneNode& node, const AABB& box, const CullingParameters& params);
