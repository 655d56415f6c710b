#pragma once

// Folders for what a test writes, removed without the test's help.

#include <string>

// A new empty folder "orvex-<purpose>-XXXXXX"; empty when it cannot be made.
// In a test program it lies inside the test process's own temporary root
// (TemporaryRoot below), so it goes when the test process ends, whatever the
// test did: a failed assertion, a child process that died. A program without
// the test main (benchmarks, fuzz targets) makes such a root on its first
// call, and it goes when that program exits.
std::string MakeTemporaryFolder(const std::string& purpose = "player-test");

// The temporary root of a test process, made by the test main for the whole
// run: a folder "orvex-tests-XXXXXX" in the system's temporary folder, named
// to child processes in the environment, so that the folders they make lie
// inside it too. The process that made it removes it with everything in it
// when the object ends; a child process (which inherits the name) keeps it.
class TemporaryRoot
{
public:
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

private:
    std::string m_Owned;
};
