#pragma once

// The platform's clock.

// Seconds since the first call of this function, from the system's monotonic
// clock: the first call answers (about) 0 and later calls never go backwards,
// whatever happens to the wall clock. Thread-safe.
double GetTimeSinceStartup();
