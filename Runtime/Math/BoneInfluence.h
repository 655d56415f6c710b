#pragma once

// The skin of one vertex: up to four bone weights, then the indices of those
// bones. 32 bytes without padding.
struct BoneInfluence
{
    float weight[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    int boneIndex[4] = {0, 0, 0, 0};

    // Stored as its memory: the four weights, then the four indices.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeightNames[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndexNames[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeightNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndexNames[i]);
    }
    static const char* GetTypeString() { return "BoneInfluence"; }
};
