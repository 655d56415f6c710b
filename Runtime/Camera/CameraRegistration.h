#pragma once

// Registers the scene of renderers.
void RegisterCameraClasses();
