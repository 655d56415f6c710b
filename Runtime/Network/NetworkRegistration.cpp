#include "Runtime/Network/NetworkRegistration.h"

#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Network/Kit/NetKitEnvironment.h"

void RegisterNetworkClasses()
{
    GetEngineSeams().cleanupNetworkKit = &CleanupNetKit;
}
