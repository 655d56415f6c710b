#pragma once

// The system's URL opening stand-in: records every URL it is asked to open.
// With a window it also hands the URL to the desktop's opener program as its
// one argument (posix_spawn, no shell); the open never waits for the program,
// and a helper thread reaps it. Headless runs and tests only record. Main
// thread only, except WaitForOpenerPrograms.

#include <string>
#include <vector>

struct UrlOpenerSettings
{
    // The desktop's opener program (looked up on PATH when it has no slash).
    std::string program = "xdg-open";
    // Hands URLs to the program; off in headless runs and tests.
    bool launchProgram = false;
};

UrlOpenerSettings& GetUrlOpenerSettings();

// Opens a URL the caller checked; false when the program could not start.
bool OpenUrlWithSystem(const std::string& url);
const std::vector<std::string>& GetOpenedUrls();
void ClearOpenedUrls();
// Waits until every started opener program has ended and was reaped.
void WaitForOpenerPrograms();
