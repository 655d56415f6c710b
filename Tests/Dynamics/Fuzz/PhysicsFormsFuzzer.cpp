// Reads arbitrary bytes as the stored form of a physics manager (settings,
// gravity, solver count, a layer matrix of any length), wakes it as loading
// does and steps the main scene ten times with a floor and falling boxes in
// it, so that every stored value reaches the physics kit; or as the stored
// form of a rigid body, a box, sphere, capsule or mesh collider, a constant
// force, a hinge joint or a character controller, woken on a small
// hierarchy with a body and stepped ten times (character controllers placed
// each step). The mesh collider's sample names a cube mesh; damaged, its
// reference resolves to nothing or to an object of another class. A crash,
// hang or sanitizer report is a fault, and so is a form that does not write
// back what it read again.
//
// Layout of an input: byte 0 picks the feeding (bit 0 clear: the rest is the
// record; set: the rest, after two bytes giving a position, is laid over a
// sample record there, so that the damage lands inside a well-formed record)
// and, in bits 1 to 4, the class (1 to 8 the components, any other value
// the manager); bit 5 puts the component on the child, bits 6 and 7 choose
// the wake-up mode.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Tests/Support/CubeMeshes.h"
#include "Tests/Support/StoredForms.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
PhysicsManager* Make()
{
    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

std::vector<UInt8> gSample;
std::vector<NxActor*> gBoxes;

// The component classes, each with a sample stored form (links to the game
// object left out, as a clone has them).
const ClassID kComponentClasses[] = {kClassIDRigidbody,       kClassIDBoxCollider,   kClassIDSphereCollider,
                                     kClassIDCapsuleCollider, kClassIDConstantForce, kClassIDHingeJoint,
                                     kClassIDMeshCollider,    kClassIDCharacterController};
std::vector<UInt8> gComponentSamples[std::size(kComponentClasses)];
const AfterLoadMode kModes[] = {kAfterLoadDefault, kAfterLoadFromDisk, kAfterLoadInstantiateOrCode, kAfterLoadActivate};

// A unit cube, the mesh collider sample's mesh (kept for the whole run).
void MakeComponentSamples()
{
    Orvex::GameObject& holder = CreateGameObject("Sample", {"Transform", "Rigidbody"});
    Mesh* cube = MakeCollisionCubeMesh();
    for (std::size_t index = 0; index < std::size(kComponentClasses); ++index)
    {
        Orvex::Component* component = AddComponentUnchecked(holder, kComponentClasses[index], nullptr, nullptr);
        if (kComponentClasses[index] == kClassIDMeshCollider)
            static_cast<MeshCollider*>(component)->SetSharedMesh(cube->GetInstanceID());
        gComponentSamples[index] = WriteStoredForm(*component, kIsCloningObject);
    }
    DestroyObjectImmediate(&holder, true);
}

// A body with a box and a child below it; the fuzzed component joins one of
// them, is read, woken and stepped with them.
int FuzzComponent(std::size_t classIndex, const std::uint8_t* data, std::size_t size)
{
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, (data[0] & 1) != 0, gComponentSamples[classIndex], record))
        return 0;
    Orvex::GameObject& root = CreateGameObject("Root", {"Transform", "Rigidbody", "BoxCollider"});
    Orvex::GameObject& child = CreateGameObject("Child", {"Transform"});
    child.QueryTransform()->SetParent(root.QueryTransform(), kNoSetParentOption);
    child.QueryTransform()->SetLocalPosition(Vector3f(0, 1, 0));
    Orvex::GameObject& holder = (data[0] & 32) != 0 ? child : root;
    Orvex::Component* component = holder.FindComponentExactClassID(kComponentClasses[classIndex]);
    if (component == nullptr)
        component = AddComponentUnchecked(holder, kComponentClasses[classIndex], nullptr, nullptr);
    if (component != nullptr)
    {
        ReadStoredForm(*component, record, kIsCloningObject);
        component->AfterLoad(kModes[(data[0] >> 6) & 3]);
        for (int step = 0; step < 10; ++step)
        {
            GetFixedBehaviourManager().Update();
            GetPhysicsSDK()->simulate(GetPhysicsScene(), 0.02F);
            GetPhysicsSDK()->updateControllers(GetControllerManager());
        }
        const std::vector<UInt8> first = WriteStoredForm(*component, kIsCloningObject);
        Object* again = Object::Produce(kComponentClasses[classIndex], 0, kMemBaseObject, kCreateObjectDefault);
        ReadStoredForm(*again, first, kIsCloningObject);
        const bool same = WriteStoredForm(*again, kIsCloningObject) == first;
        DestroySingleObject(again);
        if (!same)
            __builtin_trap();
    }
    DestroyObjectImmediate(&root, true);
    return 0;
}

void MakeScene()
{
    PhysicsSDK& kit = *GetPhysicsSDK();
    NxBoxShapeDesc floor;
    floor.dimensions = Vector3f(20, 0.5F, 20);
    NxActorDesc ground;
    ground.shapes.push_back(&floor);
    kit.createActor(GetPhysicsScene(), ground);
    for (UInt16 layer = 0; layer < 4; ++layer)
    {
        NxBoxShapeDesc box;
        box.dimensions = Vector3f(0.5F, 0.5F, 0.5F);
        box.group = UInt16(layer * 8);
        NxBodyDesc body;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        gBoxes.push_back(kit.createActor(GetPhysicsScene(), actor));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    // What the player's class initialisation does for these classes.
    InitializePhysics();
    CreateBehaviourManagers();
    Collider::InitializeClass();
    MeshCollider::InitializeClass();
    Rigidbody::InitializeClass();
    BuildMessageHandlerTables();
    MakeScene();
    PhysicsManager* sample = Make();
    sample->SetLayerCollisionMatrix(std::vector<UInt32>(32, 0xF0F0F0F0u));
    gSample = WriteStoredForm(*sample);
    DestroySingleObject(sample);
    MakeComponentSamples();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t kind = size > 0 ? std::size_t((data[0] >> 1) & 15) : 0;
    if (kind >= 1 && kind <= std::size(kComponentClasses))
        return FuzzComponent(kind - 1, data, size);
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, size > 0 && (data[0] & 1) != 0, gSample, record))
        return 0;

    PhysicsManager* manager = Make();
    SetGameManager(ManagerContext::kPhysicsManager, manager);
    ReadStoredForm(*manager, record);
    manager->AfterLoad(kAfterLoadFromDisk);
    PhysicsSDK& kit = *GetPhysicsSDK();
    for (std::size_t index = 0; index < gBoxes.size(); ++index)
    {
        kit.setGlobalPose(gBoxes[index], Vector3f(float(index) * 0.3F, 1.5F + float(index), 0), Quaternionf::identity);
        kit.setLinearVelocity(gBoxes[index], Vector3f(0, 0, 0));
    }
    for (int step = 0; step < 10; ++step)
        kit.simulate(GetPhysicsScene(), 0.02F);

    const std::vector<UInt8> first = WriteStoredForm(*manager);
    PhysicsManager* again = Make();
    ReadStoredForm(*again, first);
    const bool same = WriteStoredForm(*again) == first;
    DestroySingleObject(again);
    SetGameManager(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(manager);
    if (!same)
        __builtin_trap();
    return 0;
}
