// Physics from C# in a started player over a scene of 200 colliders:
// Physics.CastRayAll beside the native PhysicsManager::RaycastAll and beside
// an empty internal call with the same arguments from the same C# loop; one
// OnCollisionEnter(Collision) delivery to a script beside a native receiver
// of the same record.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Compares scripted physics queries and collision messages with their native counterparts. For
// raycasts, RunLoop passes one shared origin and direction to a C# loop, while the native
// benchmark casts the same ray directly. For messages, Deliver sends one prepared collision record
// to either a script behaviour or a native component, so only the receiver differs. main registers
// the native handler, builds the message tables, creates the colliders and receivers and fills the
// record before any benchmark starts.
const int kCallsPerLoop = 1000;
const char kScripts[] = "PhysicsScripts.dll";
Vector3f gOrigin(0, 0, -5);
Vector3f gDirection(0, 0, 1);
// Messages carry a pointer to this record, so it lives at namespace scope and outlasts every
// delivery. It is filled by hand in main and not by a simulation step, which gives both receivers
// the same input.
Collision gRecord;
Object* gScriptReceiver = nullptr;
Object* gNativeReceiver = nullptr;
int gNativeContacts = 0;

// Mirrors the parameter list of the scripted raycast, with both vectors passed by pointer.
// Returning null means that no result array is built, which leaves only the cost of the call.
MonoArray* EmptyRaycastAll(const Vector3f*, const Vector3f*, float, int)
{
    return nullptr;
}

// Reads what the script reads: the other collider and the contacts.
void NativeReceiver(Object*, int, MessageData& data)
{
    const Collision& collision = *data.GetPointer<Collision>();
    const CollisionSideView side = GetCollisionSideView(collision);
    // Without another collider on this side the contacts are skipped; otherwise each one is
    // fetched through the side view, as four contacts per delivery with the record that main
    // builds.
    if (side.collider != nullptr)
        for (std::size_t index = 0; index < collision.contacts.size(); ++index)
            gNativeContacts += side.GetContact(collision, index).colliderA != nullptr;
}

// Invokes a three-parameter method of PhysicsLoops once per iteration and counts 1000 calls for
// it. A missing class or method ends the benchmark with an error before anything is timed.
void RunLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", "PhysicsLoops");
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 3) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // All three parameters are value types, so each is passed by address, the vectors straight
    // from the globals.
    void* arguments[] = {&gOrigin, &gDirection, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCallWithRaycastArguments(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}

void BM_CastRayAllFromScript(benchmark::State& state)
{
    RunLoop(state, "CastRayAllCalls");
}

void BM_RaycastAllNative(benchmark::State& state)
{
    // Built once outside the timed loop, so the loop measures the query alone. The largest finite
    // float as distance leaves the ray without a practical end, and consuming the size of the
    // result keeps the query from being dropped.
    const Ray ray(gOrigin, gDirection);
    for (auto _ : state)
        for (int i = 0; i < kCallsPerLoop; ++i)
            benchmark::DoNotOptimize(
                GetPhysicsManager().RaycastAll(ray, std::numeric_limits<float>::max(), -1).size());
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

// Sends one message per iteration, so items equal iterations here, unlike in the raycast
// benchmarks with their 1000 calls per iteration.
void Deliver(benchmark::State& state, Object* receiver)
{
    for (auto _ : state)
        SendMessageToObject(*receiver, kOnCollisionEnter, MessageData::FromPointer(kCollisionParameter, &gRecord));
    state.SetItemsProcessed(state.iterations());
}

void BM_OnCollisionEnterNativeReceiver(benchmark::State& state)
{
    Deliver(state, gNativeReceiver);
}

void BM_OnCollisionEnterScript(benchmark::State& state)
{
    Deliver(state, gScriptReceiver);
}
} // namespace

BENCHMARK(BM_EmptyInternalCallWithRaycastArguments);
BENCHMARK(BM_CastRayAllFromScript);
BENCHMARK(BM_RaycastAllNative);
BENCHMARK(BM_OnCollisionEnterNativeReceiver);
BENCHMARK(BM_OnCollisionEnterScript);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_PHYSICS_TEST_DATA_DIR))
        return 1;
    mono_add_internal_call("PhysicsLoops::EmptyRaycastAll", reinterpret_cast<const void*>(&EmptyRaycastAll));
    // ConstantForce serves as the component that carries the native handler. The registration
    // comes before the tables are built, so that they can take it in.
    RegisterMessageCallback(ConstantForce::GetClassIDStatic(), kOnCollisionEnter, &NativeReceiver,
                            kOnCollisionEnter.parameterType);
    BuildMessageHandlerTables();

    // 200 boxes in a 10 x 20 grid across the ray's plane; the ray meets the
    // 20 of its row.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 20; ++column)
        {
            Orvex::GameObject& box = CreateGameObject("Box", {"Transform"});
            // Boxes stand 3 units apart: row 2, column 5 lands at (6, 0, 15). The ray runs along z
            // at x = 0, so of the grid only row 0 lies in its path.
            box.QueryTransform()->SetPosition(Vector3f(float(row) * 3.0F, 0, float(column) * 3.0F));
            AddComponentByName(box, "BoxCollider", nullptr);
        }

    // Two receivers of one record: a script and a native handler.
    Orvex::GameObject& receiver = CreateGameObject("Receiver", {"Transform", "BoxCollider"});
    Orvex::GameObject& other = CreateGameObject("Other", {"Transform", "BoxCollider"});
    // Well away from the grid, whose x positions end at 27, and off the ray.
    other.QueryTransform()->SetPosition(Vector3f(100, 0, 0));
    MonoClass* sink = GetMonoManager().FindClassInAssembly(kScripts, "", "CollisionSink");
    std::string error;
    if (sink == nullptr)
        return 1;
    gScriptReceiver = AddComponent(receiver, kClassIDMonoBehaviour, CreateMonoScriptForClass(sink), &error);
    // Both receivers sit on the same game object; Deliver addresses one component at a time, so
    // each benchmark picks its own.
    gNativeReceiver = AddComponentUnchecked(receiver, ConstantForce::GetClassIDStatic(), nullptr, nullptr);
    if (gScriptReceiver == nullptr || gNativeReceiver == nullptr)
        return 1;
    // Index 0 is the receiver's collider and index 1 the other one. The contacts below keep the
    // same order in colliderA and colliderB.
    gRecord.collider[0] = static_cast<Collider*>(receiver.FindComponent(kClassIDBoxCollider));
    gRecord.collider[1] = static_cast<Collider*>(other.FindComponent(kClassIDBoxCollider));
    gRecord.relativeVelocity = Vector3f(0, -3, 0);
    // Four contacts in a row at x = 0, 1, 2 and 3, all with the same upward normal.
    for (int index = 0; index < 4; ++index)
    {
        ContactPoint contact;
        contact.colliderA = gRecord.collider[0];
        contact.colliderB = gRecord.collider[1];
        contact.point = Vector3f(float(index), 0.5F, 0);
        contact.normal = Vector3f(0, 1, 0);
        gRecord.contacts.push_back(contact);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
