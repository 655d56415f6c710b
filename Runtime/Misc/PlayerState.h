#pragma once

// The small process-wide state of the player that the application shell and
// the scripts change from outside a frame: whether the player is paused,
// whether it keeps running in the background, the frame rate the player loop
// paces to, and the orderly quit. Main thread only, between frames (the
// shell's callbacks) or inside one (script calls).

// The pause states. Paused is 2, not 1.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// The pause state, read by the shell before each frame: it runs a frame only
// while the state is kPlayerRunning.
int GetPlayerPause();
// Pauses (kPlayerPaused) or resumes (kPlayerRunning). A request for the
// current state does nothing; so does one made before the engine started (no
// build settings yet): it is dropped, not remembered. Pausing pauses audio,
// clears the cursor state and sends "OnApplicationPause" (true) to every
// active game object; resuming resumes audio and the platform input and
// sends "OnApplicationPause" (false). Either way the next time update takes
// the default step, so the time spent paused does not enter game time. Other
// values are refused with an assertion.
void SetPlayerPause(int state);

// The player settings' "runInBackground"; false before they are loaded.
bool GetRunInBackground();
// Stores the value in the player settings (nothing before they are loaded);
// turning it on resumes a paused player, turning it off never pauses.
void SetRunInBackground(bool run);

// The script setting Application.targetFrameRate; 0 or less: no target.
// Starts at -1.
int GetTargetFrameRate();
// Stores the rate and lets the shell re-derive its display pacing.
void SetTargetFrameRate(int frameRate);
// The frames per second the player loop waits for: the target rate, or with
// vertical sync the screen's refresh rate divided by the current quality
// level's "vSyncCount"; at most 1000, and 1000 when there is no rate at all.
int GetEffectiveTargetFrameRate();
// The rule of GetEffectiveTargetFrameRate on explicit inputs: vSyncCount of
// the current quality level (0 or less: no vertical sync), refreshRate in
// hertz (0 or less counts as 60).
int CalculateEffectiveTargetFrameRate(int targetFrameRate, int vSyncCount, int refreshRate);

// Tells everything that the player is quitting: sets the input manager's
// quit-requested flag, sends "OnApplicationQuit" to every active game object,
// stops video, shuts networking down, releases the cursor and stops the
// loading thread. Before the engine started (no player settings) it does
// none of that. Always true.
bool SendApplicationQuit();

// The whole shutdown, for good: pauses the player, SendApplicationQuit,
// deletes the preload manager, writes the player preferences to disk, cleans
// the engine up, shuts the managed runtime and the platform input down and
// deletes the persistent manager. The shell ends the process afterwards.
// Always true.
bool PlayerCleanup();
