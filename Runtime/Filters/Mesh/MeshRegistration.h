#pragma once

// Registers the classes of the mesh area with the class registry.
void RegisterMeshClasses();
