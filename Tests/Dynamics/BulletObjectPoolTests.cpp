#include "Runtime/Dynamics/BulletObjectPool.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Tests/Support/PoisonChecks.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
// The pools of a scene's bodies and primitive shapes, at their edges: every
// block handed out over several batches holds the pool's block size (it is
// written whole, which AddressSanitizer checks) at a 16-byte boundary, and
// the released blocks are the next ones handed out. In the build that
// poisons the pools a released block is poisoned until it goes out again.
TEST(BulletObjectPool, EveryBlockHoldsTheBlockSizeOverSeveralBatches)
{
    const std::size_t blockSizes[] = {sizeof(btRigidBody),
                                      std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)})};
    constexpr std::size_t kBlocksPerBatch = 3;
    constexpr int kBlocks = 2 * kBlocksPerBatch + 1;
    for (const std::size_t blockSize : blockSizes)
    {
        SCOPED_TRACE(blockSize);
        BulletObjectPool pool(blockSize, kBlocksPerBatch);
        std::vector<void*> blocks;
        for (int index = 0; index < kBlocks; ++index)
        {
            void* block = pool.Allocate();
            blocks.push_back(block);
            EXPECT_GE(NovodexAllocator::GetBlockSize(block), blockSize);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
            std::memset(block, 0xAB, blockSize);
        }
        for (void* block : blocks)
        {
            pool.Free(block);
            if (kPoolsPoisoned)
            {
                EXPECT_TRUE(IsAllPoisoned(block, blockSize));
            }
        }
        std::vector<void*> again;
        for (int index = 0; index < kBlocks; ++index)
        {
            again.push_back(pool.Allocate());
            if (kPoolsPoisoned)
            {
                EXPECT_TRUE(IsNonePoisoned(again.back(), blockSize));
            }
        }
        // Under the leak checker every block is one of its own (LeakCheck.h).
        if (!kPoolsBypassed)
        {
            EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()), std::set<void*>(again.begin(), again.end()));
        }
        for (void* block : again)
            pool.Free(block);
    }
}
} // namespace
