#pragma once

// The platform's own log (standard error on this host), where the phone's
// framework lines go; separate from the engine's console and log.

#include <string>

// Writes the text as one line (a trailing newline is not doubled).
void PlatformLog(const std::string& text);
// A date as the platform describes it: "YYYY-MM-DD HH:MM:SS +0000", UTC, from
// seconds since 1970.
std::string DescribePlatformDate(double seconds);
