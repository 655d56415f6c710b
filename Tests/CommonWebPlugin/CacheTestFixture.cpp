/*
 * Defines the test clock's shared atomic time, starting at kNow.
 */
#include "Tests/CommonWebPlugin/CacheTestFixture.h"

std::atomic<SInt64> CacheTestFixture::s_Now{CacheTestFixture::kNow};
