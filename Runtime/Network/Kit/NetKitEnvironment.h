#pragma once

// The transport library's process-wide set-up: once per process, its
// allocations routed to the memory manager under the network label.

// Idempotent and thread-safe; false when the library refuses to start.
bool InitializeNetKit();
// At engine clean-up, after every peer is destroyed.
void CleanupNetKit();
