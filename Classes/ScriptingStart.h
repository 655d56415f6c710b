#pragma once

// Puts the managed runtime behind the shell's scripting seams: start-up
// step 2 starts it, and threads other than the main one attach to its domain.
// The engine takes the direct-call flag RegisterAotModules set.
// The player calls this before it runs the application; shell tests that run
// without a runtime leave the seams empty.
void InstallScriptingRuntime();
