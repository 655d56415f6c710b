// 1000 unit boxes in a 10 x 10 x 10 grid fall onto a static floor box: the
// first 100 steps of 0.02 s (falling and piling, sleeping held off) and 100
// steps once the pile is at rest (sleeping allowed), stepped through the
// physics kit's seam (BulletPhysicsSDK::simulate), each beside the same scene
// built in Bullet as a direct user builds it and stepped raw in the same run.
//
// Both worlds: the same box sizes and poses, Bullet's 10 solver iterations,
// the same sleeping thresholds (0 while falling, where the raw world disables
// deactivation; 0.8 and 1.0 at rest) and Bullet's deactivation time, no
// damping, restitution 0, and a combined friction of 0.6 (the kit's default
// material; the raw bodies have sqrt(0.6) each, which Bullet's product makes
// 0.6). The adapter's falling benchmark first checks that both worlds hold
// the same number of contact points at step 100 (within 5%).

#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
const int kGrid = 10;
const float kSpacing = 1.5F;
const float kStep = 0.02F;
const int kWindowSteps = 100;
const int kSettleSteps = 600;
const float kFriction = 0.6F;
const float kRestLinear = 0.8F;
const float kRestAngular = 1.0F;

Vector3f BoxPosition(int index)
{
    const int x = index % kGrid;
    const int z = (index / kGrid) % kGrid;
    const int y = index / (kGrid * kGrid);
    // Rows a little apart sideways so that the columns do not stack exactly.
    return Vector3f((float(x) - 4.5F) * kSpacing + 0.05F * float(y % 2), 1.0F + float(y) * kSpacing,
                    (float(z) - 4.5F) * kSpacing);
}

// The scene through the kit's seam.
class AdapterWorld
{
public:
    explicit AdapterWorld(bool sleeping)
    {
        static std::once_flag once;
        std::call_once(once, [] { InitializeObjectModelForBenchmarks(); });
        m_Kit = BulletPhysicsSDK::Create(0x02080300, NxPhysicsSDKDesc());
        m_Kit->setParameter(kNxParamSleepVelocitySquared, sleeping ? kRestLinear * kRestLinear : 0.0F);
        m_Kit->setParameter(kNxParamSleepAngularVelocitySquared, sleeping ? kRestAngular * kRestAngular : 0.0F);
        NxSceneDesc sceneDesc;
        sceneDesc.flags = 0;
        m_Scene = m_Kit->createScene(sceneDesc);
        m_Kit->setGravity(m_Scene, Vector3f(0, -9.81F, 0));
        m_Kit->setTiming(m_Scene, 1.0F, 8, kNxTimingVariable);
        NxMaterialDesc material;
        material.dynamicFriction = kFriction;
        material.staticFriction = kFriction;
        m_Kit->setMaterialDesc(m_Scene, 0, material);

        NxBoxShapeDesc floor;
        floor.dimensions = Vector3f(50, 0.5F, 50);
        NxActorDesc ground;
        ground.shapes.push_back(&floor);
        ground.globalPosition = Vector3f(0, -0.5F, 0);
        m_Kit->createActor(m_Scene, ground);

        NxBoxShapeDesc box;
        box.dimensions = Vector3f(0.5F, 0.5F, 0.5F);
        NxBodyDesc body;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        for (int index = 0; index < kGrid * kGrid * kGrid; ++index)
        {
            actor.globalPosition = BoxPosition(index);
            m_Kit->createActor(m_Scene, actor);
        }
    }
    ~AdapterWorld() { m_Kit->release(); }
    AdapterWorld(const AdapterWorld&) = delete;
    AdapterWorld& operator=(const AdapterWorld&) = delete;

    void Step(int steps)
    {
        for (int index = 0; index < steps; ++index)
        {
            m_Kit->simulate(m_Scene, kStep);
            m_Kit->flushStream(m_Scene);
            m_Kit->fetchResults(m_Scene, true);
        }
    }
    int ContactPoints() const { return BulletPhysicsSDK::CountContactPoints(m_Scene); }

private:
    PhysicsSDK* m_Kit = nullptr;
    NxScene* m_Scene = nullptr;
};

// The same scene in Bullet, as a direct user builds it.
class RawWorld
{
public:
    explicit RawWorld(bool sleeping)
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
          m_FloorShape(btVector3(50, 0.5F, 50)), m_BoxShape(btVector3(0.5F, 0.5F, 0.5F))
    {
        m_World.setGravity(btVector3(0, -9.81F, 0));
        const btScalar friction = std::sqrt(kFriction);
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &m_FloorShape);
        floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5F, 0));
        floorInfo.m_friction = friction;
        m_Bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
        m_World.addRigidBody(m_Bodies.back().get());

        btVector3 inertia;
        m_BoxShape.calculateLocalInertia(1, inertia);
        for (int index = 0; index < kGrid * kGrid * kGrid; ++index)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &m_BoxShape, inertia);
            const Vector3f position = BoxPosition(index);
            info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
            info.m_friction = friction;
            info.m_linearSleepingThreshold = kRestLinear;
            info.m_angularSleepingThreshold = kRestAngular;
            m_Bodies.push_back(std::make_unique<btRigidBody>(info));
            if (!sleeping)
                m_Bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            m_World.addRigidBody(m_Bodies.back().get());
        }
    }
    ~RawWorld()
    {
        for (const std::unique_ptr<btRigidBody>& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }
    RawWorld(const RawWorld&) = delete;
    RawWorld& operator=(const RawWorld&) = delete;

    void Step(int steps)
    {
        for (int index = 0; index < steps; ++index)
            m_World.stepSimulation(kStep, 0);
    }
    int ContactPoints()
    {
        int count = 0;
        for (int index = 0; index < m_Dispatcher.getNumManifolds(); ++index)
            count += m_Dispatcher.getManifoldByIndexInternal(index)->getNumContacts();
        return count;
    }

private:
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    btBoxShape m_FloorShape;
    btBoxShape m_BoxShape;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

template <class World> void RunWindow(benchmark::State& state, bool atRest)
{
    NovodexAllocator::Install();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<World>(atRest);
        if (atRest)
            world->Step(kSettleSteps);
        state.ResumeTiming();
        world->Step(kWindowSteps);
        state.PauseTiming();
        state.counters["contacts"] = double(world->ContactPoints());
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWindowSteps);
}

void BM_KitFalling1000(benchmark::State& state)
{
    NovodexAllocator::Install();
    {
        AdapterWorld adapter(false);
        RawWorld raw(false);
        adapter.Step(kWindowSteps);
        raw.Step(kWindowSteps);
        const double adapterPoints = adapter.ContactPoints();
        const double rawPoints = raw.ContactPoints();
        if (std::fabs(adapterPoints - rawPoints) > 0.05 * rawPoints)
        {
            state.SkipWithError("the two worlds hold different numbers of contact points at step 100");
            return;
        }
    }
    RunWindow<AdapterWorld>(state, false);
}
BENCHMARK(BM_KitFalling1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_BulletFalling1000(benchmark::State& state)
{
    RunWindow<RawWorld>(state, false);
}
BENCHMARK(BM_Baseline_BulletFalling1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KitAtRest1000(benchmark::State& state)
{
    RunWindow<AdapterWorld>(state, true);
}
BENCHMARK(BM_KitAtRest1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_BulletAtRest1000(benchmark::State& state)
{
    RunWindow<RawWorld>(state, true);
}
BENCHMARK(BM_Baseline_BulletAtRest1000)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
