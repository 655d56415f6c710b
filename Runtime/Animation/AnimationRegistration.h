#pragma once

// The animation area's start-up: fills the script component's curve-field
// seams with the engine curve's transfers. Called once by RegisterAllClasses.
void RegisterAnimationClasses();
