#pragma once

#include <functional>
#include <string>

// Runs body in a fresh child process; the test fails when an assertion inside
// body fails (the failures are shown with the child's output), when the
// child dies or, under LeakSanitizer, when body leaves a leak. For engine
// state that exists once per process (the instance-ID table, the managers,
// the managed runtime). With ORVEX_PLAYER_TEST_IN_PROCESS set in the
// environment the body runs in the test process itself, for a debugger.
void RunInFreshProcess(const std::function<void()>& body);

// The messages of the failures that RunInFreshProcess(body) gives, one after
// the other (empty when it passed), instead of failing the calling test.
std::string FailuresInFreshProcess(const std::function<void()>& body);

// Under LeakSanitizer, for the engine's caches and pools: runs a fresh
// process that makes a block with make, marks it as a record owned by a
// managed object (MarkOwnedByManagedObject), gives it back with release, then
// makes one more block with make and loses it. The calling test fails unless
// the loss is reported with the line that made the lost block in its stack.
void ExpectABlockLostAfterAMarkedRecordReportedWhereItWasMade(const std::function<void*()>& make,
                                                              const std::function<void(void*)>& release);
// What a fresh process adds to its failures when it leaks.
extern const char kLeakReportMarker[];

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
