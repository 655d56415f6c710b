// Process entry of the Linux player: parses the command line, points the
// platform layer at its folders and hands over to the application shell.

#include "Classes/AppController.h"
#include "Classes/PlayerOptions.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "%s\n%s", error.c_str(), PlayerUsageText());
        return 2;
    }
    if (options.showHelp)
    {
        std::fputs(PlayerUsageText(), stdout);
        return 0;
    }
    return RunApplication(options);
}
