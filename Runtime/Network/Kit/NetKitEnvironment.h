#pragma once

// The transport library's process-wide set-up: once per process, its
// allocations routed to the peers' block pools (NetKitBlockPool) and the
// memory manager's thread-cached heap (the new/delete label's), which takes
// no lock.

// Idempotent and thread-safe; false when the library refuses to start.
bool InitializeNetKit();
// At engine clean-up, after every peer is destroyed.
void CleanupNetKit();
