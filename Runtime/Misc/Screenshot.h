#pragma once

#include <string>

// Screenshots: a script asks for the next presented frame to be written to a
// file in the Documents folder (the request side); the shell's present asks
// whether one waits and, with the finished frame bound for reading, captures
// it (the capture side). A size factor of 2 or more renders the frame f x f
// times more with sub-pixel camera offsets and interleaves the passes into an
// image f times larger each way. The PNG encoding and the file write run on
// one writer thread, reused for every shot: a new write first waits for the
// previous one, so at most one is in flight. Main thread only, except the
// writer's own work.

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

// Takes the waiting request (nothing when none) and reads the render
// manager's window rectangle from the frame bound for reading: bottom row
// first, as the device reads it. Below factor 2 the frame as drawn; a failed
// read logs "Failed to capture screen shot" and writes nothing. From factor 2
// the supersampling passes (every on-screen camera jittered by a sub-pixel
// offset of its current projection, automatic or set by a script; the
// cameras, every texture's mip bias and the anisotropic limits are given
// back afterwards). The image is then handed to the writer thread, after the
// previous write finished. Needs the graphics device and the render manager.
void CaptureScreenshotIfRequested();
// Joins the writer thread (engine clean-up); nothing when it is idle.
void WaitForScreenshotThread();

// What the screenshot code reports to an observer: a write starting and
// ending (on the writer thread) and the main thread about to wait for the
// writer before it starts the next write.
enum ScreenshotEvent
{
    kScreenshotWriteBegins,
    kScreenshotWriteEnds,
    kScreenshotWaitsForWriter,
};
// For tests: observer (null for none) is called at each event with the path
// of the write concerned (the next write's for the wait). It may block the
// writer thread to hold a write in flight.
void SetScreenshotObserverForTests(void (*observer)(ScreenshotEvent event, const std::string& path));
