#pragma once

// The navigation classes: the layers (a global manager) and the settings (a
// level manager, whose class callbacks make the crowd manager).
void RegisterNavMeshClasses();
