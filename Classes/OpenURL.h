#pragma once

// Hands a URL to the system. Only a well-formed http, https or mailto URL is
// opened; any other text opens nothing and leaves one log line. Nothing is
// reported back. The script binding Application.OpenURL calls it. Main thread.

#include <string>

void OpenURL(const std::string& url);
// Whether OpenURL would open the text.
bool IsOpenableURL(const std::string& url);
