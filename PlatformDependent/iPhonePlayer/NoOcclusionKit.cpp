/*
 * Answers each occlusion request with a fixed, stateless result: no data, no query, zero counts
 * and sizes. Since creation yields null, the release and setup operations have nothing to do.
 */
#include "PlatformDependent/iPhonePlayer/NoOcclusionKit.h"

OcclusionData* NoOcclusionKit::CreateData(const UInt8*, size_t)
{
    return nullptr;
}

void NoOcclusionKit::ReleaseData(OcclusionData*)
{
}

size_t NoOcclusionKit::GetDataSize(const OcclusionData&)
{
    return 0;
}

void NoOcclusionKit::GetDataBytes(const OcclusionData&, UInt8*)
{
}

int NoOcclusionKit::GetStaticObjectCount(const OcclusionData&)
{
    return 0;
}

int NoOcclusionKit::GetStaticObjectUserIndex(const OcclusionData&, int)
{
    // Unlike 0, -1 cannot be mistaken for the first index.
    return -1;
}

int NoOcclusionKit::GetGateCount(const OcclusionData&)
{
    return 0;
}

int NoOcclusionKit::GetGateUserIndex(const OcclusionData&, int)
{
    return -1;
}

size_t NoOcclusionKit::GetGateBlockSize(const OcclusionData&)
{
    return 0;
}

OcclusionQuery* NoOcclusionKit::CreateQuery(OcclusionData&)
{
    return nullptr;
}

void NoOcclusionKit::DestroyQuery(OcclusionQuery*)
{
}

void NoOcclusionKit::AttachGateBlock(OcclusionQuery&, void*)
{
}

void NoOcclusionKit::SetGateState(void*, int, bool)
{
}

void NoOcclusionKit::SetCamera(OcclusionQuery&, const Plane*, int, const Matrix4x4f&, const Vector3f&)
{
}

void NoOcclusionKit::AttachWorkingBlock(OcclusionQuery&, void*, size_t)
{
}

int NoOcclusionKit::QueryVisibleStaticObjects(OcclusionQuery&, UInt32, int*, int, bool& needsFrustumTest)
{
    // Zero results alone would read as "nothing visible"; the flag tells the caller to decide by
    // frustum instead.
    needsFrustumTest = true;
    return 0;
}

bool NoOcclusionKit::IsAABBVisible(OcclusionQuery&, const Vector3f&, const Vector3f&)
{
    // Visible is the harmless answer: a box may be drawn needlessly but never goes missing.
    return true;
}

NoOcclusionKit& GetPlatformOcclusionKit()
{
    static NoOcclusionKit kit;
    return kit;
}
