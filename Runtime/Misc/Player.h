#pragma once

// Engine start-up and shutdown as the application shell drives it.

#include <string>

// First start-up phase, before the graphics device exists: memory, class
// registry and the settings managers read from the data folder's "mainData".
// Prints its own failure text and answers false on failure.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);

// Reads the five settings managers from the main data file. Returns an error
// text, empty on success.
std::string PreloadSettingsManagers(const std::string& path);
