// The physics manager's fixed step and its ray queries, each beside what a
// direct Bullet user does, configured as the kit configures its scene
// (KitConfiguredBulletWorld.h).
//
// FixedUpdate: 1000 and 5000 unit boxes with rigid bodies in three-level
// hierarchies (a body, a child body 1.5 above it, a grandchild 1.5 above
// that) fall onto a static floor and pile up: 100 fixed steps of 0.02 s,
// every body in contact group 2 (every touching pair reported and
// dispatched), sleeping held off (sleeping thresholds 0 on both sides).
// Alternately in the same benchmark, the same boxes in Bullet are stepped,
// each awake body's pose copied to a plain array and the dispatcher's
// manifolds walked once per step; in a second pair, the Bullet side also
// does the rest of the manager's work (poses local to the parent body,
// records of the touching pairs). The step alone: the kit's simulate on
// the component scene (its reports included) beside stepSimulation, also
// alternately; and the FixedUpdate with no pair reported beside a step and
// the pose copy. Counters: kit_ns and bullet_ns per body and step (medians),
// ratio_to_baseline (the median of the per-iteration ratios).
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
#include "Benchmarks/Dynamics/KitConfiguredBulletWorld.h"
#include "Benchmarks/Support/AlternatingBaseline.h"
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
const float kChainSpacing = 1.5F;
const float kLevelHeight = 1.5F;
const float kFixedStep = 0.02F;
const int kSteps = 100;
const int kRayCount = 1000;
const int kRayBodyCount = 1000;

// The world position of body index of count (chains of three, parent first,
// on a square grid of chains).
Vector3f ChainBodyPosition(int index, int count)
{
    const int grid = int(std::ceil(std::sqrt(double((count + 2) / 3))));
    const int chain = index / 3;
    const int level = index % 3;
    const float middle = 0.5F * float(grid - 1);
    return Vector3f((float(chain % grid) - middle) * kChainSpacing + 0.05F * float(level),
                    1.0F + kLevelHeight * float(level), (float(chain / grid) - middle) * kChainSpacing);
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
    // group: the contact group of every box (2: every touching pair
    // reported; 0: none).
    explicit ComponentScene(int count, int group = 2)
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
        for (int index = 0; index < count; ++index)
        {
            Orvex::GameObject& box = CreateGameObject("Box", {"Transform"});
            if (index % 3 == 0)
                m_Roots.push_back(&box);
            else
                box.QueryTransform()->SetParent(parent->QueryTransform(), kNoSetParentOption);
            box.QueryTransform()->SetPosition(ChainBodyPosition(index, count));
            AddComponentUnchecked(box, kClassIDRigidbody, nullptr, nullptr);
            AddComponentUnchecked(box, kClassIDBoxCollider, nullptr, nullptr);
            GetPhysicsSDK()->setActorGroup(static_cast<Rigidbody*>(box.FindComponent(kClassIDRigidbody))->GetActor(),
                                           group);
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
    explicit RawScene(int count) : m_World(KitConfiguration::KeptAwake())
    {
        m_World.AddStaticBox(btVector3(50, 0.5F, 50), btVector3(0, -0.5F, 0));
        for (int index = 0; index < count; ++index)
        {
            const Vector3f position = ChainBodyPosition(index, count);
            m_World.AddBox(btVector3(0.5F, 0.5F, 0.5F), btVector3(position.x, position.y, position.z));
        }
        m_Poses.resize(m_World.Bodies().size());
        m_LocalPoses.resize(m_World.Bodies().size());
    }

    // Step, then each awake body's pose into the array and one walk over
    // the manifolds.
    float FullSteps(int steps)
    {
        float impulses = 0.0F;
        btCollisionDispatcher& dispatcher = m_World.Dispatcher();
        for (int step = 0; step < steps; ++step)
        {
            m_World.Step(kFixedStep, 1);
            CopyPoses();
            for (int manifold = 0; manifold < dispatcher.getNumManifolds(); ++manifold)
            {
                const btPersistentManifold& points = *dispatcher.getManifoldByIndexInternal(manifold);
                for (int point = 0; point < points.getNumContacts(); ++point)
                    impulses += points.getContactPoint(point).getAppliedImpulse();
            }
        }
        return impulses;
    }
    // Step, then each awake body's pose into the array.
    void PoseSteps(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            m_World.Step(kFixedStep, 1);
            CopyPoses();
        }
    }
    // Step, then what the manager does besides with the same bodies: each
    // awake body's pose into the hierarchy (position and rotation local to
    // its parent body), and for each touching pair a record of the two
    // bodies, the summed normal and friction forces, the relative velocity
    // and its points (position and normal), the records' storage kept
    // between steps.
    std::size_t SameWorkSteps(int steps)
    {
        const std::vector<std::unique_ptr<btRigidBody>>& bodies = m_World.Bodies();
        btCollisionDispatcher& dispatcher = m_World.Dispatcher();
        std::size_t recorded = 0;
        for (int step = 0; step < steps; ++step)
        {
            m_World.Step(kFixedStep, 1);
            // bodies[0] is the floor; box i is bodies[i + 1], its parent box
            // (i % 3 != 0) bodies[i].
            for (std::size_t index = 1; index < bodies.size(); ++index)
            {
                const btRigidBody& body = *bodies[index];
                if (!body.isActive())
                    continue;
                const btTransform local = (index - 1) % 3 == 0
                                              ? body.getWorldTransform()
                                              : bodies[index - 1]->getWorldTransform().inverseTimes(
                                                    body.getWorldTransform());
                m_LocalPoses[index] = LocalPose{local.getOrigin(), local.getRotation()};
            }
            m_Records.clear();
            m_Points.clear();
            for (int manifold = 0; manifold < dispatcher.getNumManifolds(); ++manifold)
            {
                const btPersistentManifold& points = *dispatcher.getManifoldByIndexInternal(manifold);
                ContactRecord record{points.getBody0(), points.getBody1(), btVector3(0, 0, 0), btVector3(0, 0, 0),
                                     btVector3(0, 0, 0), m_Points.size()};
                for (int point = 0; point < points.getNumContacts(); ++point)
                {
                    const btManifoldPoint& contact = points.getContactPoint(point);
                    if (contact.getDistance() > btScalar(0.01))
                        continue;
                    record.normalForce += contact.m_normalWorldOnB * (contact.m_appliedImpulse / kFixedStep);
                    record.frictionForce += (contact.m_lateralFrictionDir1 * contact.m_appliedImpulseLateral1 +
                                             contact.m_lateralFrictionDir2 * contact.m_appliedImpulseLateral2) /
                                            kFixedStep;
                    m_Points.push_back(ContactPointRecord{contact.getPositionWorldOnB(), contact.m_normalWorldOnB});
                }
                if (m_Points.size() == record.firstPoint)
                    continue;
                const btRigidBody* first = btRigidBody::upcast(record.bodies[0]);
                const btRigidBody* second = btRigidBody::upcast(record.bodies[1]);
                record.relativeVelocity = (first != nullptr ? first->getLinearVelocity() : btVector3(0, 0, 0)) -
                                          (second != nullptr ? second->getLinearVelocity() : btVector3(0, 0, 0));
                m_Records.push_back(record);
            }
            recorded += m_Records.size();
        }
        return recorded;
    }
    int ContactPoints() { return m_World.ContactPoints(); }
    void StepsOnly(int steps) { m_World.Step(kFixedStep, steps); }

private:
    void CopyPoses()
    {
        const std::vector<std::unique_ptr<btRigidBody>>& bodies = m_World.Bodies();
        for (std::size_t index = 0; index < bodies.size(); ++index)
            if (bodies[index]->isActive())
                m_Poses[index] = bodies[index]->getWorldTransform();
    }

    struct LocalPose
    {
        btVector3 position;
        btQuaternion rotation;
    };
    struct ContactRecord
    {
        const btCollisionObject* bodies[2];
        btVector3 normalForce;
        btVector3 frictionForce;
        btVector3 relativeVelocity;
        std::size_t firstPoint;
    };
    struct ContactPointRecord
    {
        btVector3 point;
        btVector3 normal;
    };

    KitConfiguredBulletWorld m_World;
    std::vector<btTransform> m_Poses;
    std::vector<LocalPose> m_LocalPoses;
    std::vector<ContactRecord> m_Records;
    std::vector<ContactPointRecord> m_Points;
};

// The sizes of the hierarchy pairs: three iterations of 100 steps each.
void InHierarchySizes(benchmark::internal::Benchmark* pair)
{
    pair->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Fresh scenes each iteration (outside the timed passes); the kit's pass
// and Bullet's alternate.
template <class KitRun, class RawRun>
void RunBesideBullet(benchmark::State& state, KitRun kitRun, RawRun rawRun, int group = 2)
{
    NovodexAllocator::Install();
    const int count = int(state.range(0));
    AlternatingBaseline timing;
    int kitContacts = 0;
    int rawContacts = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<ComponentScene>(count, group);
        auto raw = std::make_unique<RawScene>(count);
        state.ResumeTiming();
        timing.Run([&] { kitRun(*kit); }, [&] { rawRun(*raw); });
        state.PauseTiming();
        kitContacts = kit->ContactPoints();
        rawContacts = raw->ContactPoints();
        kit.reset();
        raw.reset();
        state.ResumeTiming();
    }
    timing.Report(state, count * kSteps, "kit_ns", "bullet_ns");
    state.counters["kit_contacts"] = double(kitContacts);
    state.counters["bullet_contacts"] = double(rawContacts);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_FixedUpdateInHierarchiesBesideBulletStepPosesAndManifolds(benchmark::State& state)
{
    RunBesideBullet(
        state, [](ComponentScene& scene) { scene.FixedSteps(kSteps); },
        [](RawScene& scene) { benchmark::DoNotOptimize(scene.FullSteps(kSteps)); });
}
BENCHMARK(BM_FixedUpdateInHierarchiesBesideBulletStepPosesAndManifolds)->Apply(InHierarchySizes);

// The same FixedUpdate beside a raw side that also does the rest of the
// manager's work: poses local to their parent bodies instead of a copy, and
// a record with forces, velocity and points for each touching pair instead
// of a sum of impulses (the dispatch to receivers, of which the scene has
// none, is the kit's alone).
void BM_FixedUpdateInHierarchiesBesideBulletStepLocalPosesAndContactRecords(benchmark::State& state)
{
    RunBesideBullet(
        state, [](ComponentScene& scene) { scene.FixedSteps(kSteps); },
        [](RawScene& scene) { benchmark::DoNotOptimize(scene.SameWorkSteps(kSteps)); });
}
BENCHMARK(BM_FixedUpdateInHierarchiesBesideBulletStepLocalPosesAndContactRecords)->Apply(InHierarchySizes);

// The same FixedUpdate with no pair reported (contact group 0; the kit
// still keeps which actors touch) beside a step and the pose copy: what
// the write-back of the poses into the hierarchies and the telling of
// the written ones cost.
void BM_FixedUpdateInHierarchiesUnreportedBesideBulletStepAndPoses(benchmark::State& state)
{
    RunBesideBullet(
        state, [](ComponentScene& scene) { scene.FixedSteps(kSteps); }, [](RawScene& scene) { scene.PoseSteps(kSteps); },
        0);
}
BENCHMARK(BM_FixedUpdateInHierarchiesUnreportedBesideBulletStepAndPoses)->Apply(InHierarchySizes);

void BM_KitSimulateInHierarchiesBesideBulletStep(benchmark::State& state)
{
    RunBesideBullet(
        state, [](ComponentScene& scene) { scene.KitSteps(kSteps); }, [](RawScene& scene) { scene.StepsOnly(kSteps); });
}
BENCHMARK(BM_KitSimulateInHierarchiesBesideBulletStep)->Apply(InHierarchySizes);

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
        ComponentScene* made = new ComponentScene(kRayBodyCount);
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
