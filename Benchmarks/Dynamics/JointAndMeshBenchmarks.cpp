// A chain of 50 boxes, each hinged to the one before (the first to the
// world) about a horizontal axis, swinging under gravity: the manager's
// FixedUpdate beside the same Bullet bodies and six-degree constraints
// stepped directly in the same run. And 100 mesh colliders on one shared
// cube mesh made through AfterLoad (each added to a game object whose mesh
// filter names the mesh), beside 100 Bullet objects sharing one triangle
// shape made directly. Making and destroying the game objects is outside
// the timed region.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Support/CubeMeshes.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Two pairs of benchmarks, each doing the same work once through the engine and once in Bullet
// alone, so that the gap within a pair is the engine's own share. The engine side depends on
// process-wide state: the classes are initialised once, then each benchmark installs a physics
// manager before it makes game objects and removes it after they are destroyed. The Bullet side
// keeps its world on the stack and repeats the engine side's sizes, positions, iteration count and
// sleep settings by hand, so a change to one side has to be carried to the other.
const int kChainLength = 50;
const int kMeshColliders = 100;

// Both engine benchmarks call this, and the library may enter a benchmark function several times
// while it looks for an iteration count; the once flag keeps the initialisation to a single run
// per process.
void StartJointEngineOnce()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       InitializeObjectModelForBenchmarks();
                       InitializePhysics();
                       CreateBehaviourManagers();
                       Collider::InitializeClass();
                       MeshCollider::InitializeClass();
                       Rigidbody::InitializeClass();
                       BuildMessageHandlerTables();
                   });
}

// The manager is registered before AfterLoad, so a lookup made while it loads already finds this
// one. The caller hands it back to RemoveManager when its game objects are gone.
PhysicsManager& InstallManager()
{
    PhysicsManager* manager = static_cast<PhysicsManager*>(
        Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetGameManager(ManagerContext::kPhysicsManager, manager);
    manager->AfterLoad(kAfterLoadDefault);
    // With thresholds of 0 no speed counts as slow enough to sleep, so a chain that settles still
    // costs a full step. This is set before the caller makes its first body.
    manager->SetSleepVelocity(0);
    manager->SetSleepAngularVelocity(0);
    return *manager;
}

// The registration is cleared first, so that the global slot does not point at a destroyed
// manager.
void RemoveManager(PhysicsManager& manager)
{
    SetGameManager(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(&manager);
}

// Link i sits at x = i + 0.5 and hangs from the point x = i.
Vector3f LinkPosition(int index)
{
    // Link 3 has its centre at 3.5 and, being 1 long, spans 3.0 to 4.0; its right end is the pivot
    // of link 4.
    return Vector3f(float(index) + 0.5F, 10.0F, 0.0F);
}

// The chain is built once per call and keeps swinging from one iteration to the next, so each
// iteration times the following step of one motion, not the same step again.
void BM_HingeChainFixedUpdate(benchmark::State& state)
{
    StartJointEngineOnce();
    PhysicsManager& manager = InstallManager();
    std::vector<Orvex::GameObject*> links;
    for (int index = 0; index < kChainLength; ++index)
    {
        Orvex::GameObject& link = CreateGameObject("Link", {"Transform"});
        link.QueryTransform()->SetPosition(LinkPosition(index));
        // Position and scale are final before the components are added. The scale gives the 1 by
        // 0.2 by 0.2 link that the Bullet side writes as half extents.
        link.QueryTransform()->SetLocalScale(Vector3f(1.0F, 0.2F, 0.2F));
        AddComponentUnchecked(link, kClassIDRigidbody, nullptr, nullptr);
        AddComponentUnchecked(link, kClassIDBoxCollider, nullptr, nullptr);
        Orvex::HingeJoint& hinge =
            *static_cast<Orvex::HingeJoint*>(AddComponentUnchecked(link, kClassIDHingeJoint, nullptr, nullptr));
        // links still ends with the previous link here, because this one is appended at the end of
        // the pass. The first link gets no connected body, which leaves it hinged to the world.
        if (!links.empty())
            hinge.SetConnectedBody(PPtr<Rigidbody>(static_cast<Rigidbody*>(links.back()->FindComponent(kClassIDRigidbody))));
        hinge.SetAxis(Vector3f(0, 0, 1));
        // The anchor is in the link's own space: for link 3 it lies at 3.5 - 0.5 = 3.0, the right
        // end of link 2.
        hinge.SetAnchor(Vector3f(-0.5F, 0, 0));
        links.push_back(&link);
    }
    // One joint per link, the one to the world included. A missing joint would make the step
    // cheaper and the result misleading, so the run is reported as an error instead.
    if (GetPhysicsSDK()->getNbJoints(GetPhysicsScene()) != kChainLength)
        state.SkipWithError("the chain is not whole");
    for (auto _ : state)
        manager.FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kChainLength);
    // Destroyed from the free end back, so that no hinge outlives the body it is connected to.
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    RemoveManager(manager);
}

void BM_HingeChainInBulletDirectly(benchmark::State& state)
{
    // The world keeps pointers to these four objects, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81F, 0));
    world.getSolverInfo().m_numIterations = 6;
    btBoxShape box(btVector3(0.5F, 0.1F, 0.1F));
    btVector3 inertia;
    box.calculateLocalInertia(1.0F, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> constraints;
    // The hinge axis (Z) as the frames' X axis.
    const btMatrix3x3 basis(0, 1, 0, 0, 0, 1, 1, 0, 0);
    for (int index = 0; index < kChainLength; ++index)
    {
        const Vector3f p = LinkPosition(index);
        btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, &box, inertia);
        // There is no motion state, so the start position has to come through the construction
        // info.
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        // The counterpart of the manager's zero sleep velocities.
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
        // The pivot is the link's left end. The first column of basis is (0, 0, 1), which is how
        // the frame's X axis comes to lie along Z.
        const btTransform own(basis, btVector3(-0.5F, 0, 0));
        std::unique_ptr<btGeneric6DofSpring2Constraint> hinge;
        // The fixed body sits at the origin, so its frame is in world coordinates: for link 0, x =
        // 0.5 - 0.5 = 0. For the others the frame is the right end of the previous link; for link
        // 3 that is 2.5 + 0.5 = 3.0, the same point as its own 3.5 - 0.5.
        if (index == 0)
            hinge = std::make_unique<btGeneric6DofSpring2Constraint>(
                *bodies.back(), btTypedConstraint::getFixedBody(), own,
                btTransform(basis, btVector3(p.x - 0.5F, p.y, p.z)), RO_XYZ);
        else
            hinge = std::make_unique<btGeneric6DofSpring2Constraint>(
                *bodies.back(), *bodies[std::size_t(index) - 1], own, btTransform(basis, btVector3(0.5F, 0, 0)),
                RO_XYZ);
        // Equal lower and upper limits lock an axis, so the two pivots cannot drift apart.
        hinge->setLinearLowerLimit(btVector3(0, 0, 0));
        hinge->setLinearUpperLimit(btVector3(0, 0, 0));
        // Bullet treats an axis whose lower limit is above its upper one as free: 1 above -1 frees
        // rotation about X, the hinge axis, while 0 to 0 locks the other two.
        hinge->setAngularLowerLimit(btVector3(1, 0, 0));
        hinge->setAngularUpperLimit(btVector3(-1, 0, 0));
        // The flag turns off collision between the two linked bodies, whose ends touch at the
        // pivot.
        world.addConstraint(hinge.get(), true);
        constraints.push_back(std::move(hinge));
    }
    // With 0 substeps Bullet advances once by the whole 0.02 s instead of cutting the time into
    // fixed steps.
    for (auto _ : state)
        world.stepSimulation(0.02F, 0);
    state.SetItemsProcessed(state.iterations() * kChainLength);
    // Constraints refer to bodies, so they leave the world first. The world owns neither; the
    // vectors free them afterwards.
    for (auto& hinge : constraints)
        world.removeConstraint(hinge.get());
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
}

void BM_MeshCollidersThroughAfterLoad(benchmark::State& state)
{
    StartJointEngineOnce();
    PhysicsManager& manager = InstallManager();
    Mesh* cube = MakeCollisionCubeMesh();
    // The shared kit mesh is cooked once, before the first iteration.
    cube->GetTriangleCollisionMesh();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Orvex::GameObject*> holders;
        for (int index = 0; index < kMeshColliders; ++index)
        {
            Orvex::GameObject& holder = CreateGameObject("Mesh", {"Transform", "MeshFilter"});
            holder.QueryTransform()->SetPosition(Vector3f(float(index) * 2.0F, 0, 0));
            // The mesh is set before the collider is added, because the collider is never given
            // one directly.
            static_cast<MeshFilter*>(holder.FindComponent(kClassIDMeshFilter))->SetSharedMesh(PPtr<Mesh>(cube));
            holders.push_back(&holder);
        }
        state.ResumeTiming();
        // The only timed work of an iteration: adding the colliders.
        for (Orvex::GameObject* holder : holders)
            AddComponentUnchecked(*holder, kClassIDMeshCollider, nullptr, nullptr);
        state.PauseTiming();
        // A collider without a shape would be quick to add and time nothing useful. The holders
        // are all built alike, so the first one stands for the rest.
        if (static_cast<MeshCollider*>(holders[0]->FindComponent(kClassIDMeshCollider))->GetShape() == nullptr)
            state.SkipWithError("the collider has no shape");
        // Each iteration has to start from a scene without the previous one's colliders.
        for (Orvex::GameObject* holder : holders)
            DestroyObjectImmediate(holder, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMeshColliders);
    // The mesh goes only after the colliders that share it.
    DestroySingleObject(cube);
    RemoveManager(manager);
}

void BM_SharedTriangleShapesInBulletDirectly(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btTriangleMesh triangles;
    // The cube the mesh colliders cook.
    const UInt32* indices = kCollisionCubeTriangles;
    // Three indices make a triangle, so t = 3 reads entries 3, 4 and 5.
    for (std::size_t t = 0; t < std::size(kCollisionCubeTriangles); t += 3)
    {
        const Vector3f a = CollisionCubeCorner(int(indices[t]));
        const Vector3f b = CollisionCubeCorner(int(indices[t + 1]));
        const Vector3f c = CollisionCubeCorner(int(indices[t + 2]));
        triangles.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
    }
    // The tree over the triangles is built once, outside the timing, as the engine side cooks its
    // mesh. The shape reads the triangles in place, so they must outlive it.
    btBvhTriangleMeshShape shared(&triangles, true);
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<btScaledBvhTriangleMeshShape>> wrappers;
        std::vector<std::unique_ptr<btRigidBody>> objects;
        for (int index = 0; index < kMeshColliders; ++index)
        {
            // Each object gets a light wrapper of its own at scale 1, while the tree behind it is
            // shared.
            wrappers.push_back(std::make_unique<btScaledBvhTriangleMeshShape>(&shared, btVector3(1, 1, 1)));
            // Mass 0 makes the body static, so no inertia is calculated.
            btRigidBody::btRigidBodyConstructionInfo info(0.0F, nullptr, wrappers.back().get());
            info.m_startWorldTransform =
                btTransform(btQuaternion::getIdentity(), btVector3(float(index) * 2.0F, 0, 0));
            objects.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(objects.back().get());
        }
        state.PauseTiming();
        // The world holds plain pointers, so bodies are removed before they are freed, and freed
        // before the wrappers they point to.
        for (auto& object : objects)
            world.removeRigidBody(object.get());
        objects.clear();
        wrappers.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMeshColliders);
}
} // namespace

BENCHMARK(BM_HingeChainFixedUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HingeChainInBulletDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshCollidersThroughAfterLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SharedTriangleShapesInBulletDirectly)->Unit(benchmark::kMicrosecond);
