#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>

class Matrix4x4f;
struct Plane;
struct Vector3f;

// Opaque objects of the kit.
struct OcclusionData;
struct OcclusionQuery;

// The occlusion-culling kit: precomputed visibility of the static renderers,
// stored in the scene as a blob whose layout only the kit knows. Main thread
// only.
class OcclusionKit
{
public:
    virtual ~OcclusionKit() = default;

    // Occlusion data made from a stored blob; null when the bytes are not
    // usable.
    virtual OcclusionData* CreateData(const UInt8* bytes, size_t size) = 0;
    virtual void ReleaseData(OcclusionData* data) = 0;
    // The stored form: its size, and the bytes into out (that many).
    virtual size_t GetDataSize(const OcclusionData& data) = 0;
    virtual void GetDataBytes(const OcclusionData& data, UInt8* out) = 0;

    // Static objects and gates, each with the index its user gave it.
    virtual int GetStaticObjectCount(const OcclusionData& data) = 0;
    virtual int GetStaticObjectUserIndex(const OcclusionData& data, int object) = 0;
    virtual int GetGateCount(const OcclusionData& data) = 0;
    virtual int GetGateUserIndex(const OcclusionData& data, int gate) = 0;
    virtual size_t GetGateBlockSize(const OcclusionData& data) = 0;

    virtual OcclusionQuery* CreateQuery(OcclusionData& data) = 0;
    virtual void DestroyQuery(OcclusionQuery* query) = 0;
    // Attaches a gate-state block to the query (null detaches).
    virtual void AttachGateBlock(OcclusionQuery& query, void* block) = 0;
    virtual void SetGateState(void* block, int gate, bool open) = 0;

    // One visibility query: the camera (planes beyond the frustum's six,
    // world-to-clip matrix, position), a working block (null detaches), then
    // the visible static objects into results (at most capacity); returns
    // their count and says whether they still need a frustum test.
    virtual void SetCamera(OcclusionQuery& query, const Plane* extraPlanes, int extraPlaneCount,
                           const Matrix4x4f& worldToClip, const Vector3f& position) = 0;
    virtual void AttachWorkingBlock(OcclusionQuery& query, void* block, size_t size) = 0;
    virtual int QueryVisibleStaticObjects(OcclusionQuery& query, UInt32 mode, int* results, int capacity,
                                          bool& needsFrustumTest) = 0;
    // Whether a box (minimum, maximum) can be seen from the current view.
    virtual bool IsAABBVisible(OcclusionQuery& query, const Vector3f& minimum, const Vector3f& maximum) = 0;
};

// The kit the scene uses: the platform's unless one was installed. Null
// restores the platform's.
OcclusionKit& GetOcclusionKit();
void SetOcclusionKit(OcclusionKit* kit);
