#pragma once

// The player's window through SDL2: an OpenGL ES context on a window of the
// main view's size in pixels (its bounds in points times its content scale
// factor, so a surface made at the screen's scale is shown one to one). A
// size the window manager gives it (fullscreen, maximised) shows the surface
// fitted and centred, black around it (SurfacePlacement). Its events drive
// the application's lifecycle (focus gained and lost, minimised and
// restored, closed), the left mouse button and SDL's fingers become touches,
// and the screen manager's idle-timer flag becomes SDL's screen saver. Main
// thread only.

#include <string>

class GlesContext;

// Whether a video driver is there to use: SDL_VIDEODRIVER names one, or a
// display is set (DISPLAY: "x11", WAYLAND_DISPLAY: "wayland"; the variable is
// then set, since SDL left to probe prints an error on the way). False: run
// on the surfaceless platform.
bool ChooseSdlVideoDriver();
// A window and its context for api (2 or 1); null when SDL cannot make them.
GlesContext* CreateSdlWindowContext(int api);
// SDL's reason (SDL_GetError) for the last window or context that
// CreateSdlWindowContext could not make; empty while none failed.
const std::string& GetSdlWindowFailure();
// The desktop's size in pixels (SDL's desktop mode of the first display);
// false, leaving both as they are, when the video driver cannot tell.
bool GetSdlDesktopSize(int& width, int& height);
// Handles the window's pending events; nothing without a window. Mouse and
// finger positions reach the touch layer in the view's points; a press on the
// border around the surface is no touch, nor are its moves and release, and a
// touch dragged from the surface onto the border stays at the surface's edge.
void PumpSdlEvents();
// The window's size in pixels, 0 x 0 without a window.
void GetSdlWindowSize(int& width, int& height);
