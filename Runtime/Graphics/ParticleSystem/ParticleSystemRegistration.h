#pragma once

// The particle system and its renderer: class IDs 198 and 199 with their
// factories, and the system's mesh messages and shutdown.
void RegisterParticleSystemClasses();
