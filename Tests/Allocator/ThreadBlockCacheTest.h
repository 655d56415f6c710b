#pragma once

#include "Runtime/Allocator/ThreadBlockCache.h"

#include <gtest/gtest.h>

// Starts each test with nothing cached on the calling thread. The leak
// checker's build caches nothing (LeakCheck.h).
class ThreadBlockCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (kPoolsBypassed)
            GTEST_SKIP() << "under the leak checker the cache keeps nothing";
        ThreadBlockCache::Flush();
    }
    void TearDown() override { ThreadBlockCache::Flush(); }
};
