#pragma once

// The immediate-mode GUI's part of start-up: fills the engine, player-loop,
// scripting-host and reload slots the GUI manager and the clip stack serve.
// Idempotent.
void RegisterGUIClasses();
