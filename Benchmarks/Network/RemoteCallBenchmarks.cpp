// One remote call with three arguments (int, float, NetworkPlayer) taken by
// the call handler from its payload bits as the kit hands them over, looked
// up on the view's game object, unpacked and invoked on the script, beside
// its raw baseline in the same run: a bare mono_runtime_invoke of the same
// method on the same instance with the same values.

#include "Benchmarks/EngineApi/EngineApiBenchmarkRuntime.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <mono/metadata/object.h>

namespace
{
// Loopback address, port 10. The injected join and every benchmarked call carry it, so the handler
// sees a sender that has already joined.
const SystemAddress kPlayer(0x7F000001, 10);
NetworkManager* gNetwork = nullptr;
MonoBehaviour* gBehaviour = nullptr;
MonoMethod* gMethod = nullptr;
// Filled once by SetUp and then only read, so each iteration unpacks the same bits.
NetBitStream gPayload;

void Quiet(std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

// Each step needs the ones before it: the script class is looked up only once the runtime is
// started, and the payload takes its view ID from the finished view. On false, main exits before
// any benchmark runs.
bool SetUp()
{
    InitializeObjectModelForTests();
    NetworkManager::SetBindAddress("127.0.0.1");
    gNetwork = static_cast<NetworkManager*>(
        ConstructObjectWithLabel<NetworkManager>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    SetGameManager(ManagerContext::kNetworkManager, gNetwork);
    if (!StartEngineApiBenchmarkRuntime(ORVEX_RPC_BENCH_DATA_DIR, "RpcScripts.dll"))
        return false;
    // A server with one joined player, the sender of the calls.
    if (gNetwork->InitializeServer(8, 0, "") != 0)
        return false;
    const UInt8 join[] = {kMsgJoinRequest, 0, 0, 0, 1};
    SetLogPreprocessCallback(&Quiet);
    // The join is put straight into the peer's hands, so no second peer is needed. The update
    // after it handles the packet, and the player count shows whether it was accepted.
    gNetwork->GetPeer().InjectPacket(join, sizeof(join), kPlayer, 7);
    gNetwork->NetworkUpdate();
    if (gNetwork->GetPlayers().size() != 1)
        return false;

    Orvex::GameObject& target = CreateGameObject("Target", {"Transform", "NetworkView"});
    NetworkView& view = *static_cast<NetworkView*>(target.FindComponent(kClassIDNetworkView));
    view.SetStateSynchronization(kStateSyncOff);
    view.SetViewID(NetworkViewID::Scene(1, 0));
    MonoClass* klass = GetMonoManager().FindClassInAssembly("RpcScripts.dll", "", "BenchReceiver");
    std::string error;
    gBehaviour = static_cast<MonoBehaviour*>(
        AddComponent(target, kClassIDMonoBehaviour, CreateMonoScriptForClass(klass), &error));
    // Both benchmarks need a live managed instance, not just the native component.
    if (gBehaviour == nullptr || gBehaviour->GetInstance() == nullptr)
        return false;
    gMethod = gBehaviour->FindMethod("Three");

    // The order is view ID, a 3-bit mode, then the arguments 3, 0.5 and player 1. After the ID
    // that makes 3 + 3 * 32 = 99 bits, so fields need not start on byte boundaries.
    WriteViewID(gPayload, view.GetViewID());
    gPayload.WriteBitsOf(UInt8(kRPCServer), 3);
    gPayload.Write32(3);
    gPayload.WriteFloat(0.5F);
    gPayload.Write32(1);
    return gMethod != nullptr;
}

void BM_BareRuntimeInvoke(benchmark::State& run)
{
    // Fetched outside the loop, so that only the invoke is timed.
    MonoObject* instance = gBehaviour->GetInstance();
    for (auto _ : run)
    {
        SInt32 a = 3;
        float b = 0.5F;
        SInt32 player = 1;
        // Mono takes value-type arguments as pointers to their raw data; the player is passed as
        // its bare integer.
        void* arguments[] = {&a, &b, &player};
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(gMethod, instance, arguments, &exception));
        benchmark::DoNotOptimize(exception);
    }
    run.SetItemsProcessed(run.iterations());
}

void BM_ReceiveRemoteCall(benchmark::State& run)
{
    NetKitRpcParameters call;
    call.input = gPayload.GetData();
    // Counted in bits, because the payload need not fill its last byte.
    call.bitCount = UInt32(gPayload.GetNumberOfBitsUsed());
    call.sender = kPlayer;
    call.remoteTimestamp = 1000;
    call.hasTimestamp = true;
    // The name travels beside the payload, not in it, and selects the method the bare invoke calls
    // directly.
    call.functionName = "Three";
    call.recipient = &gNetwork->GetPeer();
    for (auto _ : run)
        ReceiveRPC(call);
    // One call per iteration, so items per second are calls per second in both benchmarks.
    run.SetItemsProcessed(run.iterations());
}
} // namespace

BENCHMARK(BM_BareRuntimeInvoke);
BENCHMARK(BM_ReceiveRemoteCall);

int main(int argc, char** argv)
{
    if (!SetUp())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
