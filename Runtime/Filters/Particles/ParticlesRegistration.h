#pragma once

// Registers the legacy particle classes, seeds the four generators of the
// legacy particle units and installs their re-seeding for level loads, the
// emitter pass of the player loop and the mesh filter's hand-over to mesh
// emitters.
void RegisterFiltersParticlesClasses();
