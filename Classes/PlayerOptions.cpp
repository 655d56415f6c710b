#include "Classes/PlayerOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// A whole number from 0 to INT_MAX.
bool ParseCount(const char* text, int& count)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}
} // namespace

const char* PlayerUsageText()
{
    return "usage: orvex-player [--data DIR] [--frames N] [--headless] [--root DIR]\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            options.showHelp = true;
        else if (std::strcmp(argument, "--data") == 0 || std::strcmp(argument, "--root") == 0)
        {
            if (!hasValue)
            {
                error = std::string("The option ") + argument + " needs a folder.";
                return false;
            }
            (std::strcmp(argument, "--data") == 0 ? options.dataFolder : options.rootFolder) = argv[++i];
        }
        else if (std::strcmp(argument, "--frames") == 0)
        {
            if (!hasValue || !ParseCount(argv[i + 1], options.frames))
            {
                error = "The option --frames needs a whole number of frames, 0 or more.";
                return false;
            }
            ++i;
        }
        else
        {
            error = std::string("Unknown option '") + argument + "'.";
            return false;
        }
    }
    return true;
}
