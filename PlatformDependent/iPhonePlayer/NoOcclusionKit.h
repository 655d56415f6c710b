#pragma once

#include "Runtime/Camera/OcclusionKit.h"

// The occlusion kit of this platform: there is none, so no blob ever makes
// occlusion data and the scene culls by frustum only. The query operations
// are never reached without data; they answer "nothing occluded".
class NoOcclusionKit : public OcclusionKit
{
public:
    OcclusionData* CreateData(const UInt8* bytes, size_t size) override;
    void ReleaseData(OcclusionData* data) override;
    size_t GetDataSize(const OcclusionData& data) override;
    void GetDataBytes(const OcclusionData& data, UInt8* out) override;
    int GetStaticObjectCount(const OcclusionData& data) override;
    int GetStaticObjectUserIndex(const OcclusionData& data, int object) override;
    int GetGateCount(const OcclusionData& data) override;
    int GetGateUserIndex(const OcclusionData& data, int gate) override;
    size_t GetGateBlockSize(const OcclusionData& data) override;
    OcclusionQuery* CreateQuery(OcclusionData& data) override;
    void DestroyQuery(OcclusionQuery* query) override;
    void AttachGateBlock(OcclusionQuery& query, void* block) override;
    void SetGateState(void* block, int gate, bool open) override;
    void SetCamera(OcclusionQuery& query, const Plane* extraPlanes, int extraPlaneCount, const Matrix4x4f& worldToClip,
                   const Vector3f& position) override;
    void AttachWorkingBlock(OcclusionQuery& query, void* block, size_t size) override;
    int QueryVisibleStaticObjects(OcclusionQuery& query, UInt32 mode, int* results, int capacity,
                                  bool& needsFrustumTest) override;
    bool IsAABBVisible(OcclusionQuery& query, const Vector3f& minimum, const Vector3f& maximum) override;
};

// The process-wide instance.
NoOcclusionKit& GetPlatformOcclusionKit();
