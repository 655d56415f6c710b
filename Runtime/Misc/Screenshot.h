#pragma once

#include <string>

// The pending screenshot request: a script asks for the next presented frame
// to be written to a file in the Documents folder; the shell's present asks
// whether one waits and the capture takes it. Main thread only.

// Queues fileName (a relative name inside the Documents folder) with the
// size factor clamped to [0, 16], replacing a request that waits. A name that
// could leave the folder (empty, absolute, "..", a backslash, a control
// byte), or no Documents folder, is refused with a logged error naming it;
// nothing is queued then. True when queued.
bool QueueScreenshot(const std::string& fileName, int superSize);
// Whether a request waits.
bool IsScreenshotRequested();
// Hands the waiting request to the capture and clears it: its full path and
// size factor. False, with nothing changed, when none waits.
bool TakeScreenshotRequest(std::string& path, int& superSize);
