/*
 * Records each URL asked for and, when the settings allow it, starts the opener program with it.
 * Each started program gets a thread that waits for its exit, so the caller is not held up and no
 * zombie stays behind. The threads collect in a mutex-guarded list that WaitForOpenerPrograms
 * empties and joins.
 */
#include "PlatformDependent/iPhonePlayer/UrlOpener.h"

#include <cerrno>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
std::vector<std::string>& OpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}

// Reapers of started programs; joined by WaitForOpenerPrograms.
std::mutex gReapersMutex;
std::vector<std::thread>& Reapers()
{
    // Never deleted: destroying a vector of still joinable threads at exit would call
    // std::terminate.
    static std::vector<std::thread>* reapers = new std::vector<std::thread>();
    return *reapers;
}
} // namespace

UrlOpenerSettings& GetUrlOpenerSettings()
{
    static UrlOpenerSettings settings;
    return settings;
}

bool OpenUrlWithSystem(const std::string& url)
{
    OpenedUrls().push_back(url);
    const UrlOpenerSettings& settings = GetUrlOpenerSettings();
    if (!settings.launchProgram || settings.program.empty())
        return true;

    std::string program = settings.program;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    std::lock_guard<std::mutex> lock(gReapersMutex);
    Reapers().emplace_back(
        [pid]
        {
            int status = 0;
            // A signal can interrupt the wait, so EINTR tries again.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        });
    return true;
}

const std::vector<std::string>& GetOpenedUrls()
{
    return OpenedUrls();
}

void ClearOpenedUrls()
{
    OpenedUrls().clear();
}

void WaitForOpenerPrograms()
{
    std::vector<std::thread> reapers;
    {
        std::lock_guard<std::mutex> lock(gReapersMutex);
        // Swapped out under the lock and joined outside it, so a new open need not wait for old
        // programs.
        reapers.swap(Reapers());
    }
    for (std::thread& reaper : reapers)
        reaper.join();
}
