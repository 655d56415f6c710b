#include "Runtime/Misc/Player.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

namespace
{
const char* const kMainDataFile = "mainData";
} // namespace

std::string PreloadSettingsManagers(const std::string& /*path*/)
{
    // The settings managers are read through the persistent manager, which is
    // not part of the engine yet: the first slot, the player settings, cannot
    // be loaded.
    return Format("Could not preload global game manager #%i", 0);
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& /*applicationFolder*/)
{
    if (!IsFileCreated(PathJoin(dataFolder, kMainDataFile)))
    {
        PrintConsole("No mainData file was found, quitting player!\n");
        return false;
    }

    SetCurrentDirectory(dataFolder);

    const std::string error = PreloadSettingsManagers(kMainDataFile);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}
