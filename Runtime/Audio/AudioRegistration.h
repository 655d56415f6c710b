#pragma once

// Registers the audio area's classes (manager, behaviour base, clip) with
// their start-up and clean-up hooks.
void RegisterAudioClasses();
