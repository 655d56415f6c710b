#pragma once

// What the engine asks the platform about the machine it runs on.

// Number of processors the system reports as online, or the override when one
// is set; at least 1. The job scheduler starts one worker fewer than this.
int GetProcessorCount();
// Makes GetProcessorCount answer the given count, so that code sized by the
// processor count can be run with several workers on a small machine (tests,
// profiling). A count of 0 or less clears the override. Safe from any thread.
void SetProcessorCountOverride(int count);
