// The physics manager's fixed step and its ray queries, each beside what a
// direct Bullet user does in the same run.
//
// FixedUpdate: 1000 unit boxes with rigid bodies in three-level hierarchies
// (a body, a child body 1.5 above it, a grandchild 1.5 above that) fall onto
// a static floor and pile up: 100 fixed steps of 0.02 s, every body in
// contact group 2 (every touching pair reported and dispatched), sleeping
// held off. Beside it, the same boxes in Bullet (10 solver iterations on both
// sides, the same friction, no damping, deactivation disabled), stepped, each
// awake body's pose copied to a plain array and the dispatcher's manifolds
// walked once per step. The step alone: the kit's simulate on the component
// scene (its reports included) beside stepSimulation.
//
// Rays: 1000 vertical rays over the settled pile through
// PhysicsManager::Raycast and RaycastAll beside Bullet's rayTest with its
// closest-hit and all-hits callbacks on the same world.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <btBulletDynamicsCommon.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
const int kBodyCount = 1000;
const int kChainGrid = 19;
const float kChainSpacing = 1.5F;
const float kLevelHeight = 1.5F;
const float kFixedStep = 0.02F;
const int kSteps = 100;
const int kRayCount = 1000;
const float kFloorFriction = 0.6F;

// The world position of body index (chains of three, parent first).
Vector3f ChainBodyPosition(int index)
{
    const int chain = index / 3;
    const int level = index % 3;
    return Vector3f((float(chain % kChainGrid) - 9.0F) * kChainSpacing + 0.05F * float(level),
                    1.0F + kLevelHeight * float(level), (float(chain / kChainGrid) - 9.0F) * kChainSpacing);
}

void StartPhysicsEngineOnce()
{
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

// The component scene in the main physics scene, with a manager in slot 10.
class ComponentScene
{
public:
    ComponentScene()
    {
        StartPhysicsEngineOnce();
        m_Manager = static_cast<PhysicsManager*>(
            Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetGameManager(ManagerContext::kPhysicsManager, m_Manager);
        m_Manager->AfterLoad(kAfterLoadDefault);
        m_Manager->SetSleepVelocity(0);
        m_Manager->SetSleepAngularVelocity(0);
        Orvex::GameObject& floor = CreateGameObject("Floor", {"Transform"});
        floor.QueryTransform()->SetPosition(Vector3f(0, -0.5F, 0));
        floor.QueryTransform()->SetLocalScale(Vector3f(100, 1, 100));
        AddComponentUnchecked(floor, kClassIDBoxCollider, nullptr, nullptr);
        m_Roots.push_back(&floor);
        Orvex::GameObject* parent = nullptr;
        for (int index = 0; index < kBodyCount; ++index)
        {
            Orvex::GameObject& box = CreateGameObject("Box", {"Transform"});
            if (index % 3 == 0)
                m_Roots.push_back(&box);
            else
                box.QueryTransform()->SetParent(parent->QueryTransform(), kNoSetParentOption);
            box.QueryTransform()->SetPosition(ChainBodyPosition(index));
            AddComponentUnchecked(box, kClassIDRigidbody, nullptr, nullptr);
            AddComponentUnchecked(box, kClassIDBoxCollider, nullptr, nullptr);
            GetPhysicsSDK()->setActorGroup(static_cast<Rigidbody*>(box.FindComponent(kClassIDRigidbody))->GetActor(),
                                           2);
            parent = &box;
        }
    }
    ~ComponentScene()
    {
        for (Orvex::GameObject* root : m_Roots)
            DestroyObjectImmediate(root, true);
        SetGameManager(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(m_Manager);
    }
    ComponentScene(const ComponentScene&) = delete;
    ComponentScene& operator=(const ComponentScene&) = delete;

    void FixedSteps(int steps)
    {
        for (int step = 0; step < steps; ++step)
            m_Manager->FixedUpdate();
    }
    // The kit's step alone; the records it leaves are dropped.
    void KitSteps(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            GetPhysicsSDK()->simulate(GetPhysicsScene(), kFixedStep);
            m_Manager->GetTriggerQueue().clear();
            m_Manager->GetCollisionQueue().clear();
            m_Manager->GetJointBreakQueue().clear();
        }
    }
    PhysicsManager& Manager() { return *m_Manager; }
    int ContactPoints() const { return BulletPhysicsSDK::CountContactPoints(GetPhysicsScene()); }

private:
    PhysicsManager* m_Manager = nullptr;
    std::vector<Orvex::GameObject*> m_Roots;
};

// The same boxes in Bullet as a direct user builds them.
class RawScene
{
public:
    RawScene()
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
          m_FloorShape(btVector3(50, 0.5F, 50)), m_BoxShape(btVector3(0.5F, 0.5F, 0.5F))
    {
        m_World.setGravity(btVector3(0, -9.81F, 0));
        const btScalar friction = std::sqrt(kFloorFriction);
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &m_FloorShape);
        floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5F, 0));
        floorInfo.m_friction = friction;
        m_Bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
        m_World.addRigidBody(m_Bodies.back().get());
        btVector3 inertia;
        m_BoxShape.calculateLocalInertia(1, inertia);
        for (int index = 0; index < kBodyCount; ++index)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &m_BoxShape, inertia);
            const Vector3f position = ChainBodyPosition(index);
            info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
            info.m_friction = friction;
            m_Bodies.push_back(std::make_unique<btRigidBody>(info));
            m_Bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            m_World.addRigidBody(m_Bodies.back().get());
        }
        m_Poses.resize(m_Bodies.size());
    }
    ~RawScene()
    {
        for (const std::unique_ptr<btRigidBody>& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }
    RawScene(const RawScene&) = delete;
    RawScene& operator=(const RawScene&) = delete;

    // Step, then each awake body's pose into the array and one walk over
    // the manifolds.
    float FullSteps(int steps)
    {
        float impulses = 0.0F;
        for (int step = 0; step < steps; ++step)
        {
            m_World.stepSimulation(kFixedStep, 0);
            for (std::size_t index = 0; index < m_Bodies.size(); ++index)
                if (m_Bodies[index]->isActive())
                    m_Poses[index] = m_Bodies[index]->getWorldTransform();
            for (int manifold = 0; manifold < m_Dispatcher.getNumManifolds(); ++manifold)
            {
                const btPersistentManifold& points = *m_Dispatcher.getManifoldByIndexInternal(manifold);
                for (int point = 0; point < points.getNumContacts(); ++point)
                    impulses += points.getContactPoint(point).getAppliedImpulse();
            }
        }
        return impulses;
    }
    int ContactPoints()
    {
        int count = 0;
        for (int index = 0; index < m_Dispatcher.getNumManifolds(); ++index)
            count += m_Dispatcher.getManifoldByIndexInternal(index)->getNumContacts();
        return count;
    }
    void StepsOnly(int steps)
    {
        for (int step = 0; step < steps; ++step)
            m_World.stepSimulation(kFixedStep, 0);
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
    std::vector<btTransform> m_Poses;
};

template <class Scene, class Run> void RunSteps(benchmark::State& state, Run run)
{
    NovodexAllocator::Install();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        run(*scene);
        state.PauseTiming();
        state.counters["contacts"] = double(scene->ContactPoints());
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_FixedUpdate1000InHierarchies(benchmark::State& state)
{
    RunSteps<ComponentScene>(state, [](ComponentScene& scene) { scene.FixedSteps(kSteps); });
}
BENCHMARK(BM_FixedUpdate1000InHierarchies)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline_BulletStepPosesAndManifolds1000(benchmark::State& state)
{
    RunSteps<RawScene>(state, [](RawScene& scene) { benchmark::DoNotOptimize(scene.FullSteps(kSteps)); });
}
BENCHMARK(BM_Baseline_BulletStepPosesAndManifolds1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KitSimulate1000InHierarchies(benchmark::State& state)
{
    RunSteps<ComponentScene>(state, [](ComponentScene& scene) { scene.KitSteps(kSteps); });
}
BENCHMARK(BM_KitSimulate1000InHierarchies)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline_BulletStepSimulation1000(benchmark::State& state)
{
    RunSteps<RawScene>(state, [](RawScene& scene) { scene.StepsOnly(kSteps); });
}
BENCHMARK(BM_Baseline_BulletStepSimulation1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Rays straight down through the pile, spread over it.
Ray DownRay(int index)
{
    const float x = (float(index % 40) - 20.0F) * 0.7F + 0.13F;
    const float z = (float(index / 40) - 12.5F) * 1.1F + 0.07F;
    return Ray(Vector3f(x, 30, z), Vector3f(0, -1, 0));
}

// The component scene after its fall, shared by the ray benchmarks.
ComponentScene& SettledScene()
{
    static ComponentScene* scene = []
    {
        NovodexAllocator::Install();
        ComponentScene* made = new ComponentScene();
        made->FixedSteps(300);
        return made;
    }();
    return *scene;
}

void BM_RaycastClosest(benchmark::State& state)
{
    PhysicsManager& manager = SettledScene().Manager();
    int hits = 0;
    for (auto _ : state)
        for (int index = 0; index < kRayCount; ++index)
        {
            RaycastHit hit;
            hits += manager.Raycast(DownRay(index), std::numeric_limits<float>::infinity(), hit, -1) ? 1 : 0;
        }
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRayCount);
}
BENCHMARK(BM_RaycastClosest)->Unit(benchmark::kMillisecond);

void BM_Baseline_BulletRayTestClosest(benchmark::State& state)
{
    SettledScene();
    btCollisionWorld& world = *BulletPhysicsSDK::GetWorld(GetPhysicsScene());
    int hits = 0;
    for (auto _ : state)
        for (int index = 0; index < kRayCount; ++index)
        {
            const Ray ray = DownRay(index);
            const btVector3 from(ray.GetOrigin().x, ray.GetOrigin().y, ray.GetOrigin().z);
            const btVector3 to = from + btVector3(0, -100, 0);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRayCount);
}
BENCHMARK(BM_Baseline_BulletRayTestClosest)->Unit(benchmark::kMillisecond);

void BM_RaycastAll(benchmark::State& state)
{
    PhysicsManager& manager = SettledScene().Manager();
    std::size_t hits = 0;
    for (auto _ : state)
        for (int index = 0; index < kRayCount; ++index)
            hits += manager.RaycastAll(DownRay(index), std::numeric_limits<float>::infinity(), -1).size();
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRayCount);
}
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMillisecond);

void BM_Baseline_BulletRayTestAll(benchmark::State& state)
{
    SettledScene();
    btCollisionWorld& world = *BulletPhysicsSDK::GetWorld(GetPhysicsScene());
    std::size_t hits = 0;
    for (auto _ : state)
        for (int index = 0; index < kRayCount; ++index)
        {
            const Ray ray = DownRay(index);
            const btVector3 from(ray.GetOrigin().x, ray.GetOrigin().y, ray.GetOrigin().z);
            const btVector3 to = from + btVector3(0, -100, 0);
            btCollisionWorld::AllHitsRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += std::size_t(result.m_collisionObjects.size());
        }
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRayCount);
}
BENCHMARK(BM_Baseline_BulletRayTestAll)->Unit(benchmark::kMillisecond);
} // namespace
