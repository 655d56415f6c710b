#pragma once

// The kit's clock and randomness.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>

// Milliseconds of the system's monotonic clock: processes on one machine
// agree on it. Timestamps travel as the sender wrote them.
UInt64 GetNetKitTime();
// Sleeps the calling thread.
void NetKitSleep(unsigned milliseconds);
// Cryptographically random bytes.
void NetKitRandomBytes(void* data, size_t byteCount);
