#pragma once

// Connects the device services (on-screen keyboard, URL opening, ...) to the
// shell's and the engine's seams. The player calls it at start-up.
void InstallDeviceServices();
