#pragma once

// Start-up of the deformation area: the skinned-mesh update's player-loop
// slot and its clean-up at exit. The skinned mesh renderer class itself is
// not put in the class registry.
void RegisterDeformationClasses();
