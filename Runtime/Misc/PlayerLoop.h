#pragma once

// The per-frame player loop. The application shell calls PlayerLoop once per
// display tick on the main thread while the player is not paused; tests call
// it N times. Everything that happens once per frame in the engine is ordered
// by PlayerLoop; the subsystems own what each step does.
//
// A frame is presented one frame late: the picture drawn at the end of frame
// N is presented at the start of frame N + 1. The very first frame presents
// its own picture at its end and draws a second one for the next frame to
// present.
//
// The managers of the manager context's input, time and delayed-call slots,
// the behaviour managers, the screen manager and the graphics device must
// exist; a missing physics, network or master-server manager only skips its
// hooks, an empty seam (PlayerLoopSeams.h) only its step.

// Runs one frame. A call made while a frame runs (from a script or a platform
// callback) is refused: it logs "PlayerLoop called recursively!" as an error
// and changes nothing. Always true.
bool PlayerLoop();

// Presents the frame drawn by the previous PlayerLoop, then zeroes the
// device's per-frame draw statistics.
void PresentLastFrame();

// Tells the screen manager whether the input manager's mouse position lies
// inside the screen, both bounds inclusive.
void UpdateCursorInsideWindow();

// Draws the scene once outside the frame's own drawing, inside a device frame
// of its own, and presents it when asked. Afterwards the next PlayerLoop does
// not present at its start, and presents and draws twice at its end, like the
// first frame.
void RenderExtraFrame(bool present);

// Runs the delayed calls that wait for the end of the frame (coroutines
// waiting for the end of the frame).
void CallDelayedEndOfFrame();

// Frames completed since start-up; caches that age entries by frames (the
// font glyph cache) stamp with it. Wraps around after 2^31 - 1.
int GetRenderedFrameCount();

// Back to the state of a fresh process: no frame running, the next frame is a
// first frame, the rendered frame count 0. For an engine that starts again in
// the same process (tests).
void ResetPlayerLoop();
