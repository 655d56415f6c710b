#pragma once

// Start-up of the networking layer: installs its clean-up steps and the
// hook that registers the names of scripts' remote calls.
void RegisterNetworkClasses();
