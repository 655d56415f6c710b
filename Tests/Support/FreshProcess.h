#pragma once

#include <functional>

// Runs body in a fresh child process; the test fails when an assertion inside
// body fails (the failures are shown with the child's output), when the
// child dies or, under LeakSanitizer, when body leaves a leak. For engine
// state that exists once per process (the instance-ID table, the managers,
// the managed runtime). With ORVEX_PLAYER_TEST_IN_PROCESS set in the
// environment the body runs in the test process itself, for a debugger.
void RunInFreshProcess(const std::function<void()>& body);

// Runs body with every assertion result captured, prints the failures to
// standard error and ends the process (ExitAfterLeakCheck): 0 when nothing
// failed. What a child process runs (here and in RunInFreshProcesses).
[[noreturn]] void RunAndExitWithResult(const std::function<void()>& body);

// Ends a child process at once with code, as std::_Exit does: no exit
// handlers, no static destructors. Under LeakSanitizer the leak check that a
// normal exit would run comes first; when it reports a leak the process ends
// with 23 (the checker's own exit code for leaks) whatever code was, so that
// the parent sees the leak as a failure.
[[noreturn]] void ExitAfterLeakCheck(int code);

// Whether LeakSanitizer checks for leaks in this build and run (it can be
// turned off in the sanitizer's options).
bool LeaksAreChecked();
