#pragma once

// Several bodies at once, each in a fresh child process of the test binary
// (beside RunInFreshProcess, which runs one): for stand-ins and peers that
// must not share a process. The child runs the current test again from its
// start up to this call and then only its own body, so the call comes first
// in the test. Each body's failed assertions fail the test with the child's
// output; a child still running after the time limit is killed and fails it.

#include <functional>
#include <string>
#include <vector>

void RunInFreshProcesses(const std::vector<std::function<void()>>& bodies, double timeLimitSeconds);

// Small values the bodies hand each other (a chosen port, say), through
// files of the run. Publish in one body, wait in another; the wait gives
// false when nothing came within the time.
void PublishToFreshProcesses(const std::string& key, const std::string& value);
bool WaitForFreshProcessValue(const std::string& key, std::string& value, double seconds = 10.0);
