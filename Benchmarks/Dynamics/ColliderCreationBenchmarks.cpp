// 1000 box colliders made under 100 rigid bodies (10 children each, one
// metre apart): each collider added to its child game object, which runs its
// AfterLoad (the body search, the kit shape, the body's mass from its
// shapes), beside building the same 100 Bullet compounds of 10 boxes with
// their principal axes and bodies directly in the same run. Making and
// destroying the game objects and bodies is outside the timed region.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Compares attaching box colliders through the engine with assembling equivalent compounds in bare
// Bullet, both counted as 1000 items per iteration. The engine side builds its hierarchy with the
// timer paused, times only the attaching, then checks and destroys the objects untimed. The Bullet
// side times the whole assembly, including adding the bodies to a local world, and pauses only for
// teardown.
const int kBodies = 100;
const int kCollidersPerBody = 10;

void StartEngineOnce()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so the process-wide setup is guarded to run once.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       InitializeObjectModelForBenchmarks();
                       InitializePhysics();
                       CreateBehaviourManagers();
                       Collider::InitializeClass();
                       Rigidbody::InitializeClass();
                       BuildMessageHandlerTables();
                   });
}

void BM_BoxCollidersThroughAfterLoad(benchmark::State& state)
{
    StartEngineOnce();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Orvex::GameObject*> roots;
        std::vector<Orvex::GameObject*> children;
        for (int body = 0; body < kBodies; ++body)
        {
            Orvex::GameObject& root = CreateGameObject("Body", {"Transform", "Rigidbody"});
            root.QueryTransform()->SetPosition(Vector3f(float(body) * 20.0F, 0, 0));
            roots.push_back(&root);
            for (int index = 0; index < kCollidersPerBody; ++index)
            {
                Orvex::GameObject& child = CreateGameObject("Box", {"Transform"});
                // The parent is set first so that the local position counts from the body: child 4
                // of body 3 ends up at x = 60 + 4 = 64.
                child.QueryTransform()->SetParent(root.QueryTransform(), kNoSetParentOption);
                child.QueryTransform()->SetLocalPosition(Vector3f(float(index), 0, 0));
                children.push_back(&child);
            }
        }
        state.ResumeTiming();
        for (Orvex::GameObject* child : children)
            AddComponentUnchecked(*child, kClassIDBoxCollider, nullptr, nullptr);
        state.PauseTiming();
        // Checked on the first body only, untimed: colliders that missed their body would make the
        // timing meaningless.
        if (GetPhysicsSDK()->getNbShapes(
                static_cast<Rigidbody*>(roots[0]->FindComponent(kClassIDRigidbody))->GetActor()) != kCollidersPerBody)
            state.SkipWithError("the colliders did not join their body");
        // The children hang under the roots, so only these are destroyed; left alive, they would
        // make the scene grow with each iteration.
        for (Orvex::GameObject* root : roots)
            DestroyObjectImmediate(root, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBodies * kCollidersPerBody);
}

void BM_BoxCompoundsInBulletDirectly(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Declared last and so destroyed first, because the world keeps pointers to the four objects
    // above.
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<btCollisionShape>> boxes;
        std::vector<std::unique_ptr<btCompoundShape>> compounds;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int body = 0; body < kBodies; ++body)
        {
            auto compound = std::make_unique<btCompoundShape>(true, kCollidersPerBody);
            btScalar masses[kCollidersPerBody];
            for (int index = 0; index < kCollidersPerBody; ++index)
            {
                boxes.push_back(std::make_unique<btBoxShape>(btVector3(0.5F, 0.5F, 0.5F)));
                compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(float(index), 0, 0)),
                                        boxes.back().get());
                // The ten masses of 0.1 sum to the 1.0 given to the body below.
                masses[index] = 1.0F / kCollidersPerBody;
            }
            btTransform principal;
            btVector3 inertia;
            // Bullet takes a body's origin as its centre of mass. Equal boxes at x = 0 to 9 have
            // theirs at 4.5, so the loop below moves the children to -4.5 to 4.5.
            compound->calculatePrincipalAxisTransform(masses, principal, inertia);
            for (int index = 0; index < kCollidersPerBody; ++index)
                compound->updateChildTransform(index, principal.inverse() * compound->getChildTransform(index),
                                               index == kCollidersPerBody - 1);
            btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, compound.get(), inertia);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            // Multiplying by the principal transform undoes the children's shift: body 2 sits at
            // 40 + 4.5 = 44.5, which puts its first box back at 40.
            bodies.back()->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(float(body) * 20.0F, 0, 0)) * principal);
            world.addRigidBody(bodies.back().get());
            compounds.push_back(std::move(compound));
        }
        state.PauseTiming();
        // The world holds plain pointers, so bodies leave it before they are freed. Then users go
        // before what they use: bodies, compounds, boxes. Clearing explicitly keeps the freeing
        // inside the pause; the vectors' destructors would run with the timer on.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        bodies.clear();
        compounds.clear();
        boxes.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBodies * kCollidersPerBody);
}
} // namespace

BENCHMARK(BM_BoxCollidersThroughAfterLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxCompoundsInBulletDirectly)->Unit(benchmark::kMillisecond);
