#include "Classes/PlayerOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
const char kUsage[] = "usage: orvex-player [--data DIR] [--frames N] [--headless] [--root DIR]\n";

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
    return kUsage;
}

const char* PlayerHelpText()
{
    static const std::string help =
        std::string(kUsage) +
        "  --data DIR   the data folder (\"mainData\", \"level%d\", \"sharedassets%d.assets\", \"Managed\"); "
        "default: the data the build makes\n"
        "  --frames N   run N frames (two more when the screen turns to the data's orientation), then end as the "
        "system ends an application (exit code 0)\n"
        "  --headless   run without a window, on Mesa's surfaceless platform\n"
        "  --root DIR   the folder for the application folders (Caches, Documents, Library); also ORVEX_ROOT; "
        "default: $XDG_DATA_HOME/orvex\n"
        "  --help       print this text\n";
    return help.c_str();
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
