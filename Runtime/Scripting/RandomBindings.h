#pragma once

#include "Runtime/Math/Rand.h"

#include <ctime>

// The scripts' own generator: one process-wide Rand that nothing but the
// OrvexEngine.Random bindings draws from. The bindings unit seeds it once at
// process start with the calendar time in whole seconds; no level load
// seeds it again. Main thread only.
Rand& GetScriptRand();

// Seeds the scripts' generator from the clock's calendar time (start-up uses
// the C library's time); tests pass a fixed clock.
void SeedScriptRand(std::time_t (*calendarClock)(std::time_t*));
