#pragma once

// Start-up of the networking layer: installs its clean-up steps.
void RegisterNetworkClasses();
