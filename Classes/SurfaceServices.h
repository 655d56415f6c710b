#pragma once

// Connects the surface, window, orientation and input services to the shell
// and the engine: fills the shell's slots, the surface's host entries and the
// engine's platform-input hooks. The player calls it before it runs; the GL
// tests call it to run the shell on a real surface.
void InstallSurfaceServices();

// Sets the main screen's scale for the player's run: 1 without a window (a
// headless run, or no display); with one, the scale ORVEX_SCREEN_SCALE names
// (1 or 2; any other value but an empty one is reported on standard error;
// neither is used) or else 2 where the desktop holds the window at twice the
// screen's points. The player calls it before it runs; tests inject their
// screens instead.
void ChooseDesktopScreenScale(bool headless);
