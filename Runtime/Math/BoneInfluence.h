#pragma once

// The skin of one vertex: up to four bone weights, then the indices of those
// bones. 32 bytes without padding.
struct BoneInfluence
{
    float weight[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    int boneIndex[4] = {0, 0, 0, 0};
};
