#pragma once

// A game test's body in a process of its own: the engine and the managed
// runtime exist once per process, so each test starts the bench afresh in a
// child process (a fork when the test runs alone, as under ctest).

#include "Tests/Game/Support/GameBench.h"

#include <functional>

// Runs body in a fresh child process on a started bench; the log guard's
// check follows the body. The test fails when start-up fails, an assertion in
// body fails or the log holds an unexpected entry.
void RunInGameBench(const std::function<void(GameBench&)>& body, const GameBenchOptions& options = GameBenchOptions());
// RunInGameBench on the bench's own data with its audio on the loopback
// output, never mixed: every sound started plays on (and its one-shot stays)
// until it is stopped, so a test that looks at playing sounds does not depend
// on the real clock.
void RunWithUnmixedAudio(const std::function<void(GameBench&)>& body);
