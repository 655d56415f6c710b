#pragma once

// The application shell: starts the engine from the data folder and runs it.

struct PlayerOptions;

// Runs the player; returns the process exit code.
int RunApplication(const PlayerOptions& options);
