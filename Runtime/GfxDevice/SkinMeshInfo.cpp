/*
 * Allocates and frees a job's matrix block, with cachedPose as the link between both calls.
 */
#include "Runtime/GfxDevice/SkinMeshInfo.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/Matrix4x4.h"

static_assert(sizeof(Matrix4x4f) == 64, "skinning matrices are 64 bytes");

void SkinMeshInfo::AllocateBuffer(SkinMeshInfo& job, int boneCount)
{
    job.boneCount = boneCount;
    // Cleared first, so a count of zero or below leaves null and a later release does nothing.
    job.cachedPose = nullptr;
    if (boneCount > 0)
        job.cachedPose = static_cast<Matrix4x4f*>(
            ORVEX_MALLOC_ALIGNED(kMemSkinning, std::size_t(boneCount) * sizeof(Matrix4x4f), 64));
}

void SkinMeshInfo::ReleaseTempBuffer(SkinMeshInfo& job)
{
    if (job.cachedPose == nullptr)
        return;
    ORVEX_FREE(kMemSkinning, job.cachedPose);
    job.cachedPose = nullptr;
}
