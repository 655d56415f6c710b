#pragma once

// Folders for what a test writes, removed without the test's help.

#include <string>

// A new empty folder "orvex-<purpose>-..."; empty when it cannot be made.
// In a test program it lies inside the test process's own temporary root
// (TemporaryRoot below), so it goes when the test process ends, whatever the
// test did: a failed assertion, a child process that died. A program without
// the test main (benchmarks, fuzz targets) makes such a root on its first
// call, and it goes when that program exits.
//
// While a test runs (NameTemporaryFoldersAfterTests), its folders are named by
// the test and their place in its sequence, so that a child that executes
// the test program anew to run one of the test's fresh processes (which runs
// the test from its start again, up to that process) gets the very folders
// the test made before starting it, with what the test and earlier children
// wrote there: a restarted player finds what the one before it stored.
// Elsewhere, and in a fresh process's own body, every call gives a folder
// of a new random name.
std::string MakeTemporaryFolder(const std::string& purpose = "player-test");

// Installed by the test main: names MakeTemporaryFolder's folders after the
// running test (runningTest gives its full name, empty between tests) and
// their order in it. The process that owns the temporary root makes each
// folder anew (emptying one left by an earlier repetition of the test); a
// process that inherited the root (the test program executed anew by its
// test) takes the folder as the test left it.
void NameTemporaryFoldersAfterTests(std::string (*runningTest)());

// The test main calls this as each test starts: its folders are counted from
// the first again, also when the same test runs once more.
void RestartTemporaryFolderSequence();

// New random names for the rest of this process: a fresh process calls this
// before its body runs (the body's folders are its own).
void NameTemporaryFoldersAtRandom();

// The folder of the test process's temporary root (TemporaryRoot below), the
// same in the child processes it starts; empty when there is none.
std::string TemporaryRootFolder();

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

    // Names a folder inside this root to the platform layer (ORVEX_ROOT) as
    // the root of the player's own folders (Caches, Documents, Library): a
    // player that a test starts without setting a root of its own, in the
    // test process or in a child, keeps them there and never reaches the
    // user's data folder. A process that inherited the temporary root keeps
    // the platform root its parent named, so that both find the same
    // preferences. Call before any thread starts: it sets the environment.
    void NamePlatformRootInside();

private:
    std::string m_Owned;
    bool m_NamedPlatformRoot = false;
};
