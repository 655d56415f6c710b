#pragma once

// The process-wide options and the ahead-of-time module registration that
// run first, before the application framework starts.

// The ten managed modules, in registration order.
extern const char* const kAotModuleNames[10];

// Sets the gyroscope-at-start option false, leaves the runtime's
// ahead-of-time-only mode off (the JIT compiles the managed code here), sets
// the direct-call flag to 1 and hands each module name, in order, to the
// module registrar.
void RegisterAotModules();

// Hands one module to the managed runtime's ahead-of-time registration. The
// JIT runtime needs none: the empty registrar (the default) does nothing.
typedef void (*AotModuleRegistrar)(const char* moduleName);
void SetAotModuleRegistrar(AotModuleRegistrar registrar);

// Whether the shell starts the gyroscope with the engine (false).
bool GetGyroscopeAtStart();
// Whether script methods are called through their native entry points where
// one exists (1 after RegisterAotModules; the runtime's unmanaged thunks serve
// it).
int GetDirectAotCallFlag();
// Whether the runtime may compile nothing at run time (false here).
bool GetAotOnlyMode();
