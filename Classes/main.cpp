// Process entry of the player: parses the command line, registers the managed
// modules and hands over to the application framework with the shell's
// delegate.

#include "Classes/AppController.h"
#include "Classes/DeviceServices.h"
#include "Classes/PlayerOptions.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ScriptingStart.h"
#include "Classes/SurfaceServices.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"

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
        std::fputs(PlayerHelpText(), stdout);
        return 0;
    }
    // A headless run has no sound card: OpenAL Soft's null device, chosen
    // before any thread starts. A windowed run keeps the device OpenAL Soft
    // chooses; when it cannot be opened, the audio manager says so in one
    // line and the run goes on without sound.
    if (options.headless)
        AudioKitEnvironment::UseNullDeviceUnlessSet();
    else
        AudioKitEnvironment::QuietLogUnlessSet();

    RegisterAotModules();
    // The address of the registration data: a debugging aid.
    std::printf("-> registered mono modules %p\n", static_cast<const void*>(kAotModuleNames));
    std::fflush(stdout);

    // The shader library behind the device and the engine start-up.
    Glimmer::RegisterGlimmer();
    InstallScriptingRuntime();
    InstallSurfaceServices();
    ChooseDesktopScreenScale(options.headless);
    InstallDeviceServices();
    RunApplication(options);
    return 0;
}
