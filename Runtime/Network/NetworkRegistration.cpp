/*
 * Connects the networking classes to the engine at start-up by storing callbacks: class
 * registration, the script name hook, network clean-up, and the calls through which the network
 * manager reaches the master server, the connection tester and the ping queue.
 */
#include "Runtime/Network/NetworkRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/Kit/NetKitEnvironment.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"

void RegisterNetworkClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDNetworkManager, &NetworkManager::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDNetworkView, &NetworkView::RegisterClass, nullptr, nullptr);
    // Before any script binds: the global managers bind scripts before the
    // class init callbacks run.
    InstallRPCNameHook();
    // Only the function's address is stored; no clean-up runs at this point.
    GetEngineSeams().cleanupNetworkKit = &CleanupNetKit;
    Object::RegisterClassIDCallbacks(kClassIDMasterServerInterface, &MasterServerInterface::RegisterClass, nullptr,
                                     nullptr);
    GetNetworkManagerSeams().routeToMasterServer = &MasterServerInterface::RouteFromNetworkManager;
    GetNetworkManagerSeams().disconnectMasterServer = &MasterServerInterface::DisconnectFromNetworkManager;
    // These lambdas wrap member functions of the manager as plain calls that take it as an
    // argument.
    GetNetworkManagerSeams().updateConnectionTester = [](NetworkManager& manager) { manager.UpdateConnectionTester(); };
    GetNetworkManagerSeams().updatePingQueue = [](NetworkManager& manager) { manager.UpdatePingQueue(); };
}
