#pragma once

// Connects the surface, window, orientation and input services to the shell
// and the engine: fills the shell's slots, the surface's host entries and the
// engine's platform-input hooks. The player calls it before it runs; the GL
// tests call it to run the shell on a real surface.
void InstallSurfaceServices();
