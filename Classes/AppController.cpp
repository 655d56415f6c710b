#include "Classes/AppController.h"

#include "Classes/PlayerOptions.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <string>

#ifndef ORVEX_DEFAULT_DATA_DIR
#define ORVEX_DEFAULT_DATA_DIR "Data"
#endif

namespace
{
// Start-up as the shell runs it; failures print the shell's line and give
// exit code 1.
bool ShellInitEngine(const std::string& dataFolder, const std::string& bundlePath)
{
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
    {
        PrintConsole("   engine intialization failed\n");
        return false;
    }
    return true;
}
} // namespace

int RunApplication(const PlayerOptions& options)
{
    if (!options.rootFolder.empty())
        SetPlatformRoot(options.rootFolder);

    const std::string dataFolder = options.dataFolder.empty() ? ORVEX_DEFAULT_DATA_DIR : options.dataFolder;
    if (!ShellInitEngine(dataFolder, GetBundlePath()))
        return 1;
    return 0;
}
