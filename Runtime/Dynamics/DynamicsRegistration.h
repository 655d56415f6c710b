#pragma once

// Start-up of the physics area: the physics manager, whose class callbacks
// start and stop the physics kit.
void RegisterDynamicsClasses();
